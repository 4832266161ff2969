// SPDX-License-Identifier: MIT
// The RTC's UTC conversion against the C library's own answer, mktime under
// the zone "UTC 0": the same seconds for every field combination, and the
// process zone left alone wherever the fields are a real date.
#include "misc_rtc_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

struct tm fields(int year, int mon, int mday, int hour, int min, int sec)
{
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = year;
    tm.tm_mon = mon;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    tm.tm_isdst = -1;
    return tm;
}

// The C library's conversion of the same fields; the zone is the caller's
// to set.
time_t oracle(struct tm tm)
{
    return mktime(&tm);
}

std::string text(const struct tm &tm)
{
    return std::to_string(tm.tm_year) + "-" + std::to_string(tm.tm_mon) + "-" +
           std::to_string(tm.tm_mday) + " " + std::to_string(tm.tm_hour) + ":" +
           std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
}

class RtcUtcTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("TZ", "UTC 0", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }

    void expect_as_oracle(const std::vector<struct tm> &cases)
    {
        for (const struct tm &tm : cases) {
            const time_t want = oracle(tm);
            ASSERT_EQ(misc_rtc_utc_seconds(&tm), want) << text(tm);
        }
    }
};

int month_days(long long year, int mon)
{
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return DAYS[mon] + (mon == 1 && leap ? 1 : 0);
}

// Every month's first and last days and the day around February's end, at
// the ends of the day and in it, in every year from 1900 to 2500 and in the
// years at the ends of what tm_year and time_t hold.
TEST_F(RtcUtcTest, RealDatesAsTheCLibrary)
{
    std::vector<int> years;
    for (int y = 0; y <= 600; ++y)
        years.push_back(y);
    for (int y : {INT_MIN, INT_MIN + 1, -1900, -1901, -100000, 1000, 8099, 100000, INT_MAX - 1900,
                  INT_MAX - 1, INT_MAX})
        years.push_back(y);
    const int times[][3] = {{0, 0, 0}, {23, 59, 59}, {12, 34, 56}};
    std::vector<struct tm> cases;
    for (int year : years) {
        for (int mon = 0; mon < 12; ++mon) {
            const int last = month_days(1900LL + year, mon);
            for (int mday : {1, 28, last - 1, last}) {
                for (const auto &t : times)
                    cases.push_back(fields(year, mon, mday, t[0], t[1], t[2]));
            }
        }
    }
    expect_as_oracle(cases);
}

// Around the ends of a 32-bit time_t and the epoch, second by second.
TEST_F(RtcUtcTest, EdgesOfTheTimeType)
{
    std::vector<struct tm> cases;
    for (int sec = 0; sec < 60; ++sec) {
        cases.push_back(fields(138, 0, 19, 3, 14, sec));  // 2038-01-19 03:14
        cases.push_back(fields(1, 11, 13, 20, 45, sec));  // 1901-12-13 20:45
        cases.push_back(fields(69, 11, 31, 23, 59, sec)); // 1969-12-31 23:59
        cases.push_back(fields(70, 0, 1, 0, 0, sec));     // 1970-01-01 00:00
        cases.push_back(fields(119, 6, 2, 23, 59, sec));  // the day before the minimum
    }
    expect_as_oracle(cases);
}

// Fields no driver hands out: mktime's own normalisation decides.
TEST_F(RtcUtcTest, OtherFieldsAsTheCLibrary)
{
    std::vector<struct tm> cases;
    for (int mon : {-13, -1, 12, 40, INT_MIN, INT_MAX}) {
        cases.push_back(fields(119, mon, 1, 0, 0, 0));
    }
    for (int mday : {-400, -1, 0, 29, 31, 32, 367, INT_MIN, INT_MAX}) {
        cases.push_back(fields(119, 1, mday, 0, 0, 0));
    }
    for (int v : {-1, 24, 60, 61, 3600, INT_MIN, INT_MAX}) {
        cases.push_back(fields(125, 6, 1, v, 0, 0));
        cases.push_back(fields(125, 6, 1, 0, v, 0));
        cases.push_back(fields(125, 6, 1, 0, 0, v));
    }
    cases.push_back(fields(INT_MAX, 11, 31, 23, 59, 60));
    cases.push_back(fields(INT_MIN, 0, 1, 0, 0, -1));
    expect_as_oracle(cases);
}

// A real date is counted without the zone: TZ is neither read nor set, and
// no tzset runs (the zone names stay those of the last tzset even though TZ
// has changed since). Other fields go through mktime under UTC, and the
// zone is restored exactly, set or unset.
TEST_F(RtcUtcTest, ZoneLeftAloneForARealDate)
{
    const struct tm real = fields(125, 6, 1, 12, 0, 0);
    const struct tm odd = fields(125, 6, 1, 12, 0, 60);
    for (const char *zone : {"JST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        const std::string name = tzname[0];
        setenv("TZ", "GMT-5:30:00", 1);
        EXPECT_EQ(misc_rtc_utc_seconds(&real), 1751371200);
        EXPECT_EQ(tzname[0], name);
        EXPECT_STREQ(std::getenv("TZ"), "GMT-5:30:00");

        EXPECT_EQ(misc_rtc_utc_seconds(&odd), 1751371260);
        EXPECT_STREQ(std::getenv("TZ"), "GMT-5:30:00");
    }
    unsetenv("TZ");
    EXPECT_EQ(misc_rtc_utc_seconds(&odd), 1751371260);
    EXPECT_EQ(std::getenv("TZ"), nullptr);
}

} // namespace
