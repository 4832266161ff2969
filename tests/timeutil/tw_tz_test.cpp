// SPDX-License-Identifier: MIT
// The TZ string of tw_tz_set, its log line, and glibc's reading of it.
#include "tw_test_support.h"
#include "tw_tz.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>

namespace
{

// After enable and shift come six values for the start and six for the end, each in the order
// month, week, weekday, hour, minute, second. All are plain integers, so a swapped pair compiles
// silently.
tw_dst_rule rule(int32_t enable, int32_t shift, int32_t sm, int32_t sw, int32_t sd, int32_t sh,
                 int32_t smin, int32_t ss, int32_t em, int32_t ew, int32_t ed, int32_t eh,
                 int32_t emin, int32_t es)
{
    return tw_dst_rule{enable, shift, sm, sw, sd, sh, smin, ss, em, ew, ed, eh, emin, es};
}

const tw_dst_rule NO_RULE = {};
// Start and end on different days: written in the long form when enabled.
const tw_dst_rule US_RULE = rule(1, 1, 3, 2, 0, 2, 0, 0, 11, 1, 0, 2, 0, 0);

// A positive offset means west of Greenwich, as in a POSIX TZ string: 18000 is written
// GMT+5:00:00. The tz member is the bare string, without the log line's prefix.
struct TzCase {
    const char *name;
    int offset;
    tw_dst_rule rule;
    const char *tz;
};

void PrintTo(const TzCase &c, std::ostream *os)
{
    *os << c.name;
}

// The sign is written once in front, so -1800 must give GMT-0:30:00 although its hour is 0.
// INT_MIN has a magnitude no int can hold: 2147483648 seconds are 596523 hours, 14 minutes and 8
// seconds. The daylight part is the offset less 3600 per hour of shift, so 1800 becomes -1800 and
// changes sign.
const TzCase TZ_CASES[] = {
    {"zero", 0, NO_RULE, "GMT+0:00:00"},
    {"one_digit_hour", 28800, NO_RULE, "GMT+8:00:00"},
    {"two_digit_hour", 36000, NO_RULE, "GMT+10:00:00"},
    {"half_hour_east", -19800, NO_RULE, "GMT-5:30:00"},
    {"minus_half_hour", -1800, NO_RULE, "GMT-0:30:00"},
    {"plus_half_hour", 1800, NO_RULE, "GMT+0:30:00"},
    {"seconds", 3661, NO_RULE, "GMT+1:01:01"},
    {"most_negative", INT_MIN, NO_RULE, "GMT-596523:14:08"},
    {"most_positive", INT_MAX, NO_RULE, "GMT+596523:14:07"},
    {"us_rule", 18000, US_RULE, "GMT+5:00:00DST+4:00:00,M3.2.0/02:00:00,M11.1.0/02:00:00"},
    {"last_week_rule", -3600, rule(1, 1, 3, 5, 0, 2, 0, 0, 10, 5, 0, 3, 0, 0),
     "GMT-1:00:00DST-2:00:00,M3.5.0/02:00:00,M10.5.0/03:00:00"},
    {"dst_crosses_zero", 1800, rule(1, 1, 3, 5, 0, 2, 0, 0, 10, 5, 0, 3, 0, 0),
     "GMT+0:30:00DST-0:30:00,M3.5.0/02:00:00,M10.5.0/03:00:00"},
    {"dst_from_zero", 0, rule(1, 1, 3, 5, 0, 2, 0, 0, 10, 5, 0, 3, 0, 0),
     "GMT+0:00:00DST-1:00:00,M3.5.0/02:00:00,M10.5.0/03:00:00"},
    {"shift_two", 0, rule(1, 2, 4, 1, 6, 1, 30, 15, 9, 5, 3, 23, 59, 59),
     "GMT+0:00:00DST-2:00:00,M4.1.6/01:30:15,M9.5.3/23:59:59"},
    // Any nonzero enable counts, and the week alone may tell start from end.
    {"enable_minus_one", 18000, rule(-1, 1, 3, 2, 0, 2, 0, 0, 3, 3, 0, 2, 0, 0),
     "GMT+5:00:00DST+4:00:00,M3.2.0/02:00:00,M3.3.0/02:00:00"},
    {"weekday_differs", 18000, rule(1, 1, 3, 2, 0, 2, 0, 0, 3, 2, 1, 2, 0, 0),
     "GMT+5:00:00DST+4:00:00,M3.2.0/02:00:00,M3.2.1/02:00:00"},
    // Out-of-range values are written as they are; three-digit fields unpadded.
    {"unchecked_values", 18000, rule(1, 1, 13, 0, 7, 100, -1, 5, 0, 6, -2, 24, 60, 61),
     "GMT+5:00:00DST+4:00:00,M13.0.7/100:-1:05,M0.6.-2/24:60:61"},
    // The same month, week and weekday: the short form whatever the times say.
    {"same_day_other_times", 18000, rule(1, 1, 3, 2, 0, 2, 0, 0, 3, 2, 0, 3, 30, 30),
     "GMT+5:00:00"},
    {"disabled_with_fields", 18000, rule(0, 1, 3, 2, 0, 2, 0, 0, 11, 1, 0, 2, 0, 0), "GMT+5:00:00"},
};

class TzSetTest : public testing::TestWithParam<TzCase>
{
};

TEST_P(TzSetTest, WritesTheStringLogsItAndSetsTz)
{
    const TzCase &c = GetParam();
    // The whole captured output is compared, so a second log line would fail the case as well.
    EXPECT_EQ(log_of([&] { tw_tz_set(&c.offset, &c.rule); }),
              std::string("time zone:") + c.tz + "\n");
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), c.tz);
}

INSTANTIATE_TEST_SUITE_P(Cases, TzSetTest, testing::ValuesIn(TZ_CASES),
                         [](const testing::TestParamInfo<TzCase> &info) {
                             return std::string(info.param.name);
                         });

// Returning a copy lets the summer and winter results be held side by side, which localtime's
// shared buffer would not allow.
struct tm local_of(time_t t)
{
    struct tm out = {};
    // localtime_r does not re-read TZ by itself, so what it shows is what the
    // routine's own tzset established.
    localtime_r(&t, &out);
    return out;
}

TEST(TzSetEffect, LocalTimeFollowsTheZoneAndALaterCallReplacesIt)
{
    // Starts from another zone, so the values checked below must come from tw_tz_set.
    use_zone("GMT+0:00:00");
    const int offset = 18000;
    tw_tz_set(&offset, &US_RULE);

    EXPECT_EQ(timezone, 18000);
    // Nonzero means that the zone has a daylight-saving rule, not that it is in effect now.
    EXPECT_NE(daylight, 0);
    EXPECT_STREQ(tzname[0], "GMT");
    EXPECT_STREQ(tzname[1], "DST");

    // Summer is four hours behind UTC and winter five, so 16:00 and 17:00 UTC both read 12
    // locally; the flag and the zone name tell them apart.
    const time_t summer = 1719849600; // 2024-07-01 16:00:00 UTC
    const struct tm s = local_of(summer);
    EXPECT_EQ(s.tm_hour, 12);
    EXPECT_EQ(s.tm_isdst, 1);
    EXPECT_STREQ(s.tm_zone, "DST");
    const time_t winter = 1704128400; // 2024-01-01 17:00:00 UTC
    const struct tm w = local_of(winter);
    EXPECT_EQ(w.tm_hour, 12);
    EXPECT_EQ(w.tm_isdst, 0);
    EXPECT_STREQ(w.tm_zone, "GMT");

    // Eight hours east with no rule: the same summer instant, 16:00 UTC, becomes midnight on 2
    // July, and the earlier daylight-saving rule must be gone.
    const int east = -28800;
    tw_tz_set(&east, &NO_RULE);
    EXPECT_STREQ(std::getenv("TZ"), "GMT-8:00:00");
    EXPECT_EQ(timezone, -28800);
    EXPECT_EQ(daylight, 0);
    const struct tm s2 = local_of(summer);
    EXPECT_EQ(s2.tm_mday, 2);
    EXPECT_EQ(s2.tm_hour, 0);
    EXPECT_EQ(s2.tm_isdst, 0);
}

TEST(TzDstOffset, ShiftsByWholeHoursAndWrapsIn32Bits)
{
    // A copy, because the shift is changed between checks and US_RULE is shared.
    tw_dst_rule r = US_RULE;
    EXPECT_EQ(tw_dst_offset(18000, &r), 14400);
    r.shift = 2;
    EXPECT_EQ(tw_dst_offset(-3600, &r), -10800);
    r.shift = 1;
    // INT_MIN - 1 wraps to INT_MAX, so taking away 3600 ends at INT_MAX - 3599.
    EXPECT_EQ(tw_dst_offset(INT_MIN, &r), INT_MAX - 3599);
}

} // namespace
