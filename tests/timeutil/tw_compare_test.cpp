// SPDX-License-Identifier: MIT
// Field comparisons, time-of-day overlap, and differences in seconds.
#include "glibc_calendar.h"
#include "tw_calendar.h"
#include "tw_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <utility>

namespace
{

// Month, day and time sit mid-range, so adding one to any of them needs no carry. The date is a
// Saturday, so tm_wday goes from 6 to 7, which only a comparison of the raw field can see.
struct tm base_time()
{
    return glibc_utc(2024, 6, 15, 12, 30, 30);
}

struct FieldCase {
    const char *name;
    // A pointer to member, so one test body can raise whichever field the row names.
    int tm::*field;
    // What each comparison says of a record one more in that field.
    int all, year, month, day, wday, hms;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter instead
// of its raw bytes.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

// After the field come the expected results in the order all, year, month, day, wday, hms. The
// yday and isdst rows are all zeros: no comparison may look at those fields.
const FieldCase FIELD_CASES[] = {
    {"year", &tm::tm_year, 1, 1, 0, 0, 0, 0},   {"mon", &tm::tm_mon, 1, 0, 1, 0, 0, 0},
    {"mday", &tm::tm_mday, 1, 0, 0, 1, 0, 0},   {"hour", &tm::tm_hour, 1, 0, 0, 0, 0, 1},
    {"min", &tm::tm_min, 1, 0, 0, 0, 0, 1},     {"sec", &tm::tm_sec, 1, 0, 0, 0, 0, 1},
    {"wday", &tm::tm_wday, 0, 0, 0, 0, 1, 0},   {"yday", &tm::tm_yday, 0, 0, 0, 0, 0, 0},
    {"isdst", &tm::tm_isdst, 0, 0, 0, 0, 0, 0},
};

class CompareField : public testing::TestWithParam<FieldCase>
{
};

TEST_P(CompareField, EachComparisonSeesOnlyItsFields)
{
    const FieldCase &c = GetParam();
    using Compare = int (*)(const struct tm *, const struct tm *);
    // Pairs each function with its column of the row. The number printed on a failure is the index
    // here, from 0 for tw_time_compare to 5 for tw_time_compare_hms.
    const struct {
        Compare compare;
        int expected;
    } comparisons[] = {
        {tw_time_compare, c.all},         {tw_time_compare_year, c.year},
        {tw_time_compare_month, c.month}, {tw_time_compare_day, c.day},
        {tw_time_compare_wday, c.wday},   {tw_time_compare_hms, c.hms},
    };
    const struct tm base = base_time();
    struct tm more = base;
    more.*c.field += 1;
    for (size_t i = 0; i < sizeof comparisons / sizeof comparisons[0]; ++i) {
        EXPECT_EQ(comparisons[i].compare(&more, &base), comparisons[i].expected) << i;
        // Swapping the arguments must give the exact negative, so results are held to 1, 0 and -1
        // and not just to a sign.
        EXPECT_EQ(comparisons[i].compare(&base, &more), -comparisons[i].expected) << i;
        EXPECT_EQ(comparisons[i].compare(&base, &base), 0) << i;
    }
}

// The field names become test name suffixes, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Fields, CompareField, testing::ValuesIn(FIELD_CASES),
                         [](const testing::TestParamInfo<FieldCase> &info) {
                             return std::string(info.param.name);
                         });

// The base time with some fields set.
struct tm with(std::initializer_list<std::pair<int tm::*, int>> fields)
{
    struct tm t = base_time();
    for (const auto &f : fields)
        t.*f.first = f.second;
    return t;
}

TEST(Compare, TheFirstDifferingFieldDecidesAsTheFieldsStand)
{
    using Compare = int (*)(const struct tm *, const struct tm *);
    const struct Case {
        const char *what;
        Compare compare;
        struct tm a, b;
        int result;
    } cases[] = {
        {"a later year beats an earlier month", tw_time_compare,
         with({{&tm::tm_year, 125}, {&tm::tm_mon, 0}}), with({{&tm::tm_mon, 11}}), 1},
        {"32 January is not normalised into February: the month decides", tw_time_compare,
         with({{&tm::tm_mon, 0}, {&tm::tm_mday, 32}}), with({{&tm::tm_mon, 1}, {&tm::tm_mday, 1}}),
         -1},
        {"the hour decides before the minutes and seconds", tw_time_compare_hms,
         with({{&tm::tm_hour, 10}, {&tm::tm_min, 0}, {&tm::tm_sec, 0}}),
         with({{&tm::tm_hour, 9}, {&tm::tm_min, 59}, {&tm::tm_sec, 59}}), 1},
        {"hours compare as signed values", tw_time_compare_hms,
         with({{&tm::tm_hour, INT_MIN}, {&tm::tm_min, 0}, {&tm::tm_sec, 0}}),
         with({{&tm::tm_hour, 9}, {&tm::tm_min, 59}, {&tm::tm_sec, 59}}), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.compare(&c.a, &c.b), c.result) << c.what;
}

struct tm hms(int h, int m, int s = 0)
{
    return glibc_utc(2024, 6, 15, h, m, s);
}

TEST(RangeOverlap, EndsCountAndOnlyTheTimeOfDayMatters)
{
    struct Case {
        struct tm a_begin, a_end, b_begin, b_end;
        int overlap;
    };
    // 09:30 on 1 June 1999. It lies inside 08:00-12:00 by its time of day alone.
    struct tm other_day = hms(9, 30);
    other_day.tm_mday = 1;
    other_day.tm_year = 99;
    const Case cases[] = {
        {hms(8, 0), hms(10, 0), hms(9, 0), hms(11, 0), 1},
        {hms(9, 0), hms(11, 0), hms(8, 0), hms(10, 0), 1},
        {hms(8, 0), hms(9, 0), hms(9, 0), hms(10, 0), 1}, // touching ends
        {hms(8, 0), hms(9, 0), hms(9, 0, 1), hms(10, 0), 0},
        {hms(9, 0, 1), hms(10, 0), hms(8, 0), hms(9, 0), 0},
        {hms(8, 0), hms(12, 0), hms(9, 0), hms(10, 0), 1}, // b inside a
        {hms(9, 0), hms(10, 0), hms(8, 0), hms(12, 0), 1}, // a inside b
        {hms(8, 0), hms(12, 0), other_day, other_day, 1},  // the date is ignored
        // A reversed range holds no time of its own: 22:00-02:00 does not
        // reach 23:00-23:30, but meets a range that contains one of its ends.
        {hms(22, 0), hms(2, 0), hms(23, 0), hms(23, 30), 0},
        {hms(22, 0), hms(2, 0), hms(1, 0), hms(3, 0), 1},
        // Only the begin, or only the end, of a reversed range lies inside
        // the other one.
        {hms(8, 0), hms(10, 0), hms(9, 30), hms(7, 0), 1},
        {hms(9, 30), hms(7, 0), hms(8, 0), hms(10, 0), 1},
        {hms(8, 0), hms(10, 0), hms(11, 0), hms(9, 0), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tw_time_range_overlap(&c.a_begin, &c.a_end, &c.b_begin, &c.b_end), c.overlap)
            << tm_text(c.a_begin) << " - " << tm_text(c.a_end) << " / " << tm_text(c.b_begin)
            << " - " << tm_text(c.b_end);

    // With t in all four places the ranges would touch at 09:00 and count as overlapping, so each
    // 0 below can come only from the null argument.
    const struct tm t = hms(9, 0);
    EXPECT_EQ(tw_time_range_overlap(nullptr, &t, &t, &t), 0);
    EXPECT_EQ(tw_time_range_overlap(&t, nullptr, &t, &t), 0);
    EXPECT_EQ(tw_time_range_overlap(&t, &t, nullptr, &t), 0);
    EXPECT_EQ(tw_time_range_overlap(&t, &t, &t, nullptr), 0);
}

TEST(TimeDiff, CountsSecondsInTheProcessZoneAndLeavesTheInputsAlone)
{
    use_zone(US_EASTERN_TZ);
    // 00:00 to 04:00 local on the day the clock goes forward: three hours.
    struct tm a = glibc_utc(2024, 3, 10, 0, 0, 0);
    struct tm b = glibc_utc(2024, 3, 10, 4, 0, 0);
    // With -1 mktime works out the flag itself: midnight is standard time, 04:00 is daylight
    // saving. Left at the 0 that glibc_utc gives, 04:00 would be read as standard time and the
    // difference would be four hours.
    a.tm_isdst = -1;
    b.tm_isdst = -1;
    EXPECT_EQ(tw_time_diff(&a, &b), 3 * 3600);
    EXPECT_EQ(tw_time_diff(&b, &a), -3 * 3600);

    // The flag is passed to mktime as it stands: the same wall clock read as
    // daylight saving is an hour earlier.
    struct tm dst = glibc_utc(2024, 7, 1, 12, 0, 0);
    struct tm std_time = dst;
    dst.tm_isdst = 1;
    std_time.tm_isdst = 0;
    // The result is the second time minus the first: noon read as standard time is 17:00 UTC, noon
    // read as daylight saving is 16:00 UTC.
    EXPECT_EQ(tw_time_diff(&dst, &std_time), 3600);

    struct tm unnormalised = glibc_utc(2024, 1, 1);
    // mktime would rewrite 32 January as 1 February in the record it is given, so the comparison
    // below shows whether the caller's own record reached it.
    unnormalised.tm_mday = 32;
    unnormalised.tm_isdst = -1;
    const struct tm before = unnormalised;
    tw_time_diff(&unnormalised, &unnormalised);
    EXPECT_EQ(std::memcmp(&unnormalised, &before, sizeof before), 0);
}

TEST(TimeDiff, AnInstantBefore1970Fails)
{
    // With a zero offset the fields are UTC, which puts the two records at seconds -1 and 0.
    use_zone("GMT+0:00:00");
    const struct tm before_epoch = glibc_utc(1969, 12, 31, 23, 59, 59);
    const struct tm epoch = glibc_utc(1970, 1, 1);
    // The early time is tried in both positions, since either one must make the whole difference
    // fail.
    EXPECT_EQ(tw_time_diff(&before_epoch, &epoch), TW_TIME_DIFF_FAILED);
    EXPECT_EQ(tw_time_diff(&epoch, &before_epoch), TW_TIME_DIFF_FAILED);
    // Second 0 itself still converts; the failure starts one second earlier.
    EXPECT_EQ(tw_time_diff(&epoch, &epoch), 0);
}

TEST(CompareWithin, ToleranceDecidesThenTheFields)
{
    use_zone("GMT+0:00:00");
    const struct tm t = glibc_utc(2024, 6, 15, 12, 0, 0);
    const struct tm plus59 = glibc_utc(2024, 6, 15, 12, 0, 59);
    const struct tm plus60 = glibc_utc(2024, 6, 15, 12, 1, 0);
    const struct tm plus61 = glibc_utc(2024, 6, 15, 12, 1, 1);
    const struct tm before_epoch = glibc_utc(1969, 12, 31, 23, 59, 59);
    const struct tm epoch = glibc_utc(1970, 1, 1);
    struct Case {
        const struct tm *a, *b;
        int tolerance, result;
    };
    // Within the tolerance the result is 0, beyond it the order of the fields: 12:00:00 and
    // 12:01:01 are 61 seconds apart, so tolerance 60 gives -1, or 1 when swapped. The pair around
    // 1970 is really one second apart, so its -1 shows that the failure value, not the true
    // distance, is held against the tolerance.
    const Case cases[] = {
        {&t, &plus59, 60, 0},
        {&plus59, &t, 60, 0},
        {&t, &plus60, 60, 0}, // the tolerance itself is within
        {&t, &plus61, 60, -1},
        {&plus61, &t, 60, 1},
        // A failed difference loses to every tolerance but the largest.
        {&before_epoch, &epoch, 2147483646, -1},
        {&before_epoch, &epoch, INT_MAX, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tw_time_compare_within(c.a, c.b, c.tolerance), c.result)
            << tm_text(*c.a) << " / " << tm_text(*c.b) << " tolerance " << c.tolerance;
}

} // namespace
