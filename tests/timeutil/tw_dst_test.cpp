// SPDX-License-Identifier: MIT
// Local time to UTC by the zone record, against glibc's reading of the TZ
// string that tw_tz_set writes for the same zone.
#include "glibc_calendar.h"
#include "tw_calendar.h"
#include "tw_dst.h"
#include "tw_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace
{

struct Civil {
    int year, month, day, hour, min, sec;
};

// A local time as the routine takes it: full year, month 1-12.
struct tm local_input(const Civil &c, int isdst)
{
    struct tm t = glibc_utc(c.year, c.month, c.day, c.hour, c.min, c.sec);
    t.tm_year += 1900;
    t.tm_mon += 1;
    t.tm_isdst = isdst;
    return t;
}

// Second Sunday of March to first Sunday of November, at 02:00 local.
const tw_tz_info NORTH = {18000, {1, 1, 3, 2, 0, 2, 0, 0, 11, 1, 0, 2, 0, 0}};
// First Sunday of October to first Sunday of April, across the turn of the year.
const tw_tz_info SOUTH = {-36000, {1, 1, 10, 1, 0, 2, 0, 0, 4, 1, 0, 3, 0, 0}};
// Every rule field set, but the rule is off.
const tw_tz_info DISABLED = {18000, {0, 1, 3, 2, 0, 2, 0, 0, 11, 1, 0, 2, 0, 0}};
// Weeks 5 and 4 both fall on 27 October 2024, the last of four Sundays.
const tw_tz_info SAME_DAY = {18000, {1, 1, 10, 5, 0, 1, 0, 0, 10, 4, 0, 5, 0, 0}};

struct ZoneCase {
    const char *name;
    const tw_tz_info *zone;
    Civil local;
    int isdst;
    Civil utc;
};

void PrintTo(const ZoneCase &c, std::ostream *os)
{
    *os << c.name;
}

const ZoneCase ZONE_CASES[] = {
    {"north_summer", &NORTH, {2024, 7, 1, 12, 0, 0}, 0, {2024, 7, 1, 16, 0, 0}},
    {"north_winter", &NORTH, {2024, 1, 1, 12, 0, 0}, 0, {2024, 1, 1, 17, 0, 0}},
    {"north_before_start", &NORTH, {2024, 3, 10, 1, 59, 59}, 0, {2024, 3, 10, 6, 59, 59}},
    {"north_start_instant", &NORTH, {2024, 3, 10, 2, 0, 0}, 0, {2024, 3, 10, 6, 0, 0}},
    {"north_end_instant", &NORTH, {2024, 11, 3, 2, 0, 0}, 0, {2024, 11, 3, 6, 0, 0}},
    {"north_after_end", &NORTH, {2024, 11, 3, 2, 0, 1}, 0, {2024, 11, 3, 7, 0, 1}},
    {"north_flag_unknown", &NORTH, {2024, 7, 1, 12, 0, 0}, -1, {2024, 7, 1, 17, 0, 0}},
    {"north_flag_set", &NORTH, {2024, 7, 1, 12, 0, 0}, 1, {2024, 7, 1, 16, 0, 0}},
    {"north_flag_two", &NORTH, {2024, 7, 1, 12, 0, 0}, 2, {2024, 7, 1, 17, 0, 0}},
    {"south_summer", &SOUTH, {2024, 1, 15, 12, 0, 0}, 0, {2024, 1, 15, 1, 0, 0}},
    {"south_winter", &SOUTH, {2024, 6, 15, 12, 0, 0}, 0, {2024, 6, 15, 2, 0, 0}},
    {"south_start_instant", &SOUTH, {2024, 10, 6, 2, 0, 0}, 0, {2024, 10, 5, 15, 0, 0}},
    {"south_end_instant", &SOUTH, {2024, 4, 7, 3, 0, 0}, 0, {2024, 4, 6, 16, 0, 0}},
    {"south_after_end", &SOUTH, {2024, 4, 7, 3, 0, 1}, 0, {2024, 4, 6, 17, 0, 1}},
    {"south_new_year", &SOUTH, {2025, 1, 1, 0, 0, 0}, 1, {2024, 12, 31, 13, 0, 0}},
    {"disabled", &DISABLED, {2024, 7, 1, 12, 0, 0}, 0, {2024, 7, 1, 17, 0, 0}},
    {"same_computed_day", &SAME_DAY, {2024, 10, 27, 3, 0, 0}, 0, {2024, 10, 27, 8, 0, 0}},
};

class ApplyZoneTest : public testing::TestWithParam<ZoneCase>
{
};

TEST_P(ApplyZoneTest, GivesUtcAndRewritesTheInput)
{
    const ZoneCase &c = GetParam();
    struct tm local = local_input(c.local, c.isdst);
    struct tm out;
    std::memset(&out, 0x5a, sizeof out);
    ASSERT_EQ(tw_time_apply_zone(&local, &out, c.zone), 0);

    struct tm want =
        glibc_utc(c.utc.year, c.utc.month, c.utc.day, c.utc.hour, c.utc.min, c.utc.sec);
    want.tm_isdst = c.isdst;
    EXPECT_EQ(tm_text(out), tm_text(want));
    EXPECT_EQ(local.tm_year, c.local.year - 1900);
    EXPECT_EQ(local.tm_mon, c.local.month - 1);
    EXPECT_EQ(local.tm_mday, c.local.day);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyZoneTest, testing::ValuesIn(ZONE_CASES),
                         [](const testing::TestParamInfo<ZoneCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(ApplyZone, ALocalTimeBefore1970FailsWithTheInputRewritten)
{
    struct tm local = local_input({1969, 12, 31, 12, 0, 0}, 0);
    struct tm out;
    std::memset(&out, 0x5a, sizeof out);
    const struct tm untouched = out;
    int result = 0;
    EXPECT_EQ(log_of([&] { result = tw_time_apply_zone(&local, &out, &NORTH); }),
              "mktime err:Wed Dec 31 12:00:00 1969\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
    EXPECT_EQ(local.tm_year, 69);
    EXPECT_EQ(local.tm_mon, 11);
}

// Found by fuzzing: the rewrite of the year and month overflowed int at its
// edges (undefined; the sanitizer build stops on it). It wraps instead, and
// the shift then judges the time as any other.
TEST(ApplyZone, AYearAndMonthAtTheEdgeOfIntWrapWhenRewritten)
{
    struct Edge {
        int year, month;
    };
    for (const Edge e : {Edge{INT_MIN, INT_MIN}, Edge{INT_MIN + 1899, 1}, Edge{INT_MAX, 12}}) {
        struct tm local = local_input({2024, 7, 1, 12, 0, 0}, 0);
        local.tm_year = e.year;
        local.tm_mon = e.month;
        struct tm out;
        int result = 0;
        log_of([&] { result = tw_time_apply_zone(&local, &out, &NORTH); });
        EXPECT_EQ(local.tm_year, static_cast<int>(static_cast<unsigned>(e.year) - 1900u));
        EXPECT_EQ(local.tm_mon, static_cast<int>(static_cast<unsigned>(e.month) - 1u));
        EXPECT_EQ(result, static_cast<int32_t>(tw_time_to_seconds_utc(&local)) < 0 ? -1 : 0)
            << e.year << " " << e.month;
    }
}

TEST(ApplyZone, ABadRuleMonthIsSearchedAndLogged)
{
    tw_tz_info zone = NORTH;
    zone.dst.end_mon = 13;
    struct tm local = local_input({2024, 7, 1, 12, 0, 0}, 0);
    struct tm out;
    int result = -1;
    EXPECT_EQ(log_of([&] { result = tw_time_apply_zone(&local, &out, &zone); }),
              "fun:daysofmonth err argument,y=2024,m=13.\n");
    EXPECT_EQ(result, 0);
    // The end, "13-0", is later than any July day: daylight saving.
    EXPECT_EQ(out.tm_hour, 16);
}

// The oracle: glibc, given the TZ string that tw_tz_set writes for the zone.
struct SweepRule {
    const char *name;
    tw_tz_info zone;
};

void PrintTo(const SweepRule &r, std::ostream *os)
{
    *os << r.name;
}

const SweepRule SWEEP_RULES[] = {
    {"north", NORTH},
    {"last_week", {-3600, {1, 1, 3, 5, 0, 2, 0, 0, 10, 5, 0, 3, 0, 0}}},
    {"south_half_hour", {-34200, {1, 1, 10, 1, 0, 2, 0, 0, 4, 1, 0, 3, 0, 0}}},
    {"south_last_week", {-43200, {1, 1, 9, 5, 0, 2, 0, 0, 4, 1, 0, 3, 0, 0}}},
    {"north_half_hour", {12600, {1, 1, 3, 2, 0, 0, 1, 0, 11, 1, 0, 0, 1, 0}}},
    {"odd_times_two_hours", {0, {1, 2, 4, 1, 6, 1, 30, 15, 9, 5, 3, 23, 59, 59}}},
};

const int SWEEP_YEARS[] = {2023, 2024, 2025, 2037};

bool glibc_isdst(int64_t utc)
{
    const time_t t = utc;
    struct tm local;
    localtime_r(&t, &local);
    return local.tm_isdst > 0;
}

int64_t glibc_gmtoff(int64_t utc)
{
    const time_t t = utc;
    struct tm local;
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// The instants at which glibc's daylight-saving flag changes, to the second.
std::vector<int64_t> glibc_transitions(int year)
{
    std::vector<int64_t> found;
    const struct tm first = glibc_utc(year, 1, 1);
    const struct tm next = glibc_utc(year + 1, 1, 1);
    const int64_t end = glibc_timegm(&next);
    for (int64_t u = glibc_timegm(&first); u < end; u += 3600) {
        if (glibc_isdst(u) == glibc_isdst(u + 3600))
            continue;
        int64_t lo = u;        // flag as at u
        int64_t hi = u + 3600; // flag changed
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (glibc_isdst(mid) == glibc_isdst(u) ? lo : hi) = mid;
        }
        found.push_back(hi);
    }
    return found;
}

class ZoneSweep : public testing::TestWithParam<SweepRule>
{
  protected:
    void SetUp() override
    {
        log_of([] { tw_tz_set(&GetParam().zone.offset, &GetParam().zone.dst); });
    }

    // One local wall-clock time w, counted as if it were UTC.
    void check(int64_t w)
    {
        const tw_tz_info &zone = GetParam().zone;
        const int64_t as_standard = w + zone.offset;
        const int64_t as_dst = w + zone.offset - 3600 * static_cast<int64_t>(zone.dst.shift);
        const bool standard_exists = !glibc_isdst(as_standard);
        const bool dst_exists = glibc_isdst(as_dst);
        // The end transition as the daylight-saving clock reads it.
        const bool end_instant = glibc_isdst(as_dst - 1) && !glibc_isdst(as_dst);

        struct tm wall;
        glibc_gmtime(w, &wall);
        int64_t want;
        if (standard_exists && dst_exists) {
            ++repeated;
            want = as_dst;
        } else if (!standard_exists && !dst_exists) {
            ++skipped;
            want = as_dst;
        } else if (end_instant) {
            ++end_instants;
            want = as_dst;
        } else {
            struct tm m = wall;
            m.tm_isdst = -1;
            want = mktime(&m);
            ASSERT_EQ(want, dst_exists ? as_dst : as_standard) << tm_text(wall);
        }

        // Both flag values the rule applies to, alternately.
        struct tm local = wall;
        local.tm_year += 1900;
        local.tm_mon += 1;
        local.tm_isdst = static_cast<int>(w & 1);
        struct tm out;
        ASSERT_EQ(tw_time_apply_zone(&local, &out, &zone), 0) << tm_text(wall);
        ASSERT_EQ(glibc_timegm(&out), want) << "local " << tm_text(wall);
    }

    int repeated = 0;
    int skipped = 0;
    int end_instants = 0;
};

TEST_P(ZoneSweep, UtcMatchesGlibcAndTheRuleDecidesTheAmbiguousHours)
{
    for (const int year : SWEEP_YEARS) {
        // Local times across the year, moving through every hour and minute.
        const struct tm first = glibc_utc(year, 1, 1);
        const struct tm next = glibc_utc(year + 1, 1, 1);
        for (int64_t w = glibc_timegm(&first); w < glibc_timegm(&next); w += 3607)
            ASSERT_NO_FATAL_FAILURE(check(w));

        // Around each transition: every minute of the hours involved and
        // every second near both wall-clock readings of the instant.
        const std::vector<int64_t> transitions = glibc_transitions(year);
        ASSERT_EQ(transitions.size(), 2u) << year;
        for (const int64_t t : transitions) {
            const int64_t before = t + glibc_gmtoff(t - 1);
            const int64_t after = t + glibc_gmtoff(t);
            const int64_t lo = std::min(before, after);
            const int64_t hi = std::max(before, after);
            for (int64_t w = lo - 3600; w <= hi + 3600; w += 60)
                ASSERT_NO_FATAL_FAILURE(check(w));
            for (const int64_t p : {before, after}) {
                for (int64_t w = p - 120; w <= p + 120; ++w)
                    ASSERT_NO_FATAL_FAILURE(check(w));
            }
        }
    }
    // The sweep met every kind of local time.
    EXPECT_GT(skipped, 0);
    EXPECT_GT(repeated, 0);
    EXPECT_GT(end_instants, 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, ZoneSweep, testing::ValuesIn(SWEEP_RULES),
                         [](const testing::TestParamInfo<SweepRule> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
