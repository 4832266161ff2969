// SPDX-License-Identifier: MIT
// Broken-down times to seconds: the zone-free day count against timegm, and
// the routines that go through the process zone against glibc's own answers.
#include "glibc_calendar.h"
#include "tw_calendar.h"
#include "tw_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

namespace
{

TEST(ToSecondsUtc, MatchesTimegmOnEveryDayOfThe32BitRange)
{
    const int64_t last_day = INT32_MAX / 86400; // 2038-01-19
    for (int64_t day = 0; day <= last_day; ++day) {
        struct tm t;
        // A different time of day on every day. On the last day the later
        // times pass 03:14:07 and wrap: compared as 32-bit counts both agree.
        glibc_gmtime(day * 86400 + (day * 7919) % 86400, &t);
        // Fields the formula must ignore.
        t.tm_wday = 9;
        t.tm_yday = -5;
        t.tm_isdst = 1;
        ASSERT_EQ(static_cast<int32_t>(tw_time_to_seconds_utc(&t)),
                  static_cast<int32_t>(glibc_timegm(&t)))
            << tm_text(t);
    }
}

TEST(ToSecondsUtc, WrapsAsA32BitCount)
{
    struct Case {
        struct tm t;
        int64_t seconds;
    };
    const Case cases[] = {
        {glibc_utc(1970, 1, 1), 0},
        {glibc_utc(2038, 1, 19, 3, 14, 7), INT32_MAX},
        {glibc_utc(2038, 1, 19, 3, 14, 8), INT32_MIN},
        {glibc_utc(1969, 12, 31, 23, 59, 59), -1},
        {glibc_utc(2106, 2, 7, 6, 28, 16), 0}, // 2^32 seconds: a full turn
    };
    for (const Case &c : cases)
        EXPECT_EQ(tw_time_to_seconds_utc(&c.t), c.seconds) << tm_text(c.t);
}

TEST(ToSecondsUtc, FieldsOutsideTheirRangesCountLinearly)
{
    struct Fields {
        int year, mon, mday, hour, min, sec;
    };
    const Fields cases[] = {
        {124, 2, 0, 0, 0, 0},     // day 0: the last day of February
        {124, 0, 0, 12, 0, 0},    // day 0 of January: 31 December before it
        {124, 1, 31, 0, 0, 0},    // 31 February 2024: 2 March
        {124, 5, 15, 25, 61, 61}, // one past each limit
        {124, 5, 15, -1, -1, -1}, // one before each
        {100, 11, 400, 0, 0, 0},  // days carry across the year
        {70, 0, 1, 0, 0, 86399},  // all in the seconds
        {124, 1, 29, 23, 59, 60}, // a leap second is the next day's first
    };
    for (const Fields &f : cases) {
        struct tm t = {};
        t.tm_year = f.year;
        t.tm_mon = f.mon;
        t.tm_mday = f.mday;
        t.tm_hour = f.hour;
        t.tm_min = f.min;
        t.tm_sec = f.sec;
        EXPECT_EQ(tw_time_to_seconds_utc(&t), glibc_timegm(&t)) << tm_text(t);
    }
}

// The device's formula written out as it counts, unsigned 32-bit with
// unsigned divisions, apart from the product's calendar: beyond timegm's
// agreement (years from 1970, months 0-11) only this says what a year before
// 1, a month out of its range or a field near the limits of int gives.
int32_t device_seconds(const struct tm &t)
{
    uint32_t y, m;
    if (t.tm_mon >= 2) {
        y = static_cast<uint32_t>(t.tm_year) + 1900U;
        m = static_cast<uint32_t>(t.tm_mon) - 1U;
    } else {
        y = static_cast<uint32_t>(t.tm_year) + 1899U;
        m = static_cast<uint32_t>(t.tm_mon) + 11U;
    }
    const uint32_t days = 365U * y + y / 4U - y / 100U + y / 400U + (367U * m) / 12U +
                          static_cast<uint32_t>(t.tm_mday) - 719499U;
    const uint32_t s =
        ((days * 24U + static_cast<uint32_t>(t.tm_hour)) * 60U + static_cast<uint32_t>(t.tm_min)) *
            60U +
        static_cast<uint32_t>(t.tm_sec);
    return static_cast<int32_t>(s);
}

TEST(ToSecondsUtc, CountsAsTheDeviceOnAnyFields)
{
    std::mt19937 next(12345); // the same draws on every platform
    // Each field drawn from all of int, from near its range or from within it:
    // years before 1 and far past 2038, months outside 0-11 included.
    auto field = [&](int low, int high) {
        const uint32_t r = next();
        switch (r >> 30) {
        case 0:
            return static_cast<int>(next());
        case 1:
            return low - 40 + static_cast<int>(next() % static_cast<uint32_t>(high - low + 81));
        default:
            return low + static_cast<int>(next() % static_cast<uint32_t>(high - low + 1));
        }
    };
    for (int i = 0; i < 200000; ++i) {
        struct tm t = {};
        t.tm_year = field(-3000, 300);
        t.tm_mon = field(0, 11);
        t.tm_mday = field(1, 31);
        t.tm_hour = field(0, 23);
        t.tm_min = field(0, 59);
        t.tm_sec = field(0, 60);
        ASSERT_EQ(static_cast<int32_t>(tw_time_to_seconds_utc(&t)), device_seconds(t))
            << tm_text(t);
    }
}

TEST(ToSeconds, IsMktimeOfACopyInTheProcessZone)
{
    use_zone(US_EASTERN_TZ);
    struct tm t = {};
    t.tm_year = 124;
    t.tm_mon = 5;
    t.tm_mday = 31; // unnormalised: 1 July
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const struct tm before = t;

    struct tm copy = t;
    EXPECT_EQ(tw_time_to_seconds(&t), mktime(&copy));
    EXPECT_EQ(tw_time_to_seconds(&t), 1719849600); // 16:00 UTC, daylight saving
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

// The device's answers in every build, a wider time_t included: what a
// signed 32-bit count cannot hold fails as a 32-bit mktime fails.
TEST(ToSeconds, HasTheRangeOfA32BitTimeT)
{
    use_zone("GMT+0:00:00");
    const struct {
        struct tm utc;
        long long seconds;
    } cases[] = {
        {glibc_utc(2038, 1, 19, 3, 14, 7), INT32_MAX},
        {glibc_utc(2038, 1, 19, 3, 14, 8), -1},
        {glibc_utc(2040, 1, 1), -1},
        {glibc_utc(1901, 12, 13, 20, 45, 52), INT32_MIN},
        {glibc_utc(1901, 12, 13, 20, 45, 51), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(static_cast<long long>(tw_time_to_seconds(&c.utc)), c.seconds);
    }
    const struct tm late = glibc_utc(2040, 1, 1);
    const struct tm early = glibc_utc(2037, 12, 31);
    EXPECT_EQ(tw_time_diff(&early, &late), TW_TIME_DIFF_FAILED);
    EXPECT_EQ(tw_time_diff(&late, &early), TW_TIME_DIFF_FAILED);
}

TEST(LocalSeconds, AddsTheZoneOffsetInEffectAtThatInstant)
{
    use_zone(US_EASTERN_TZ);
    // Every ~61 hours across two years, both transitions of each included.
    for (time_t t = 1672531200; t < 1735689600; t += 219613) {
        struct tm local;
        localtime_r(&t, &local);
        ASSERT_EQ(tw_local_seconds(t), t + local.tm_gmtoff) << static_cast<long>(t);
    }
    use_zone("GMT-8:00:00");
    EXPECT_EQ(tw_local_seconds(0), 28800);
}

} // namespace
