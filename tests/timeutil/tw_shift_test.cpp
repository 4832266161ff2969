// SPDX-License-Identifier: MIT
// Shifting broken-down times by seconds, days, months and years.
#include "glibc_calendar.h"
#include "tw_calendar.h"
#include "tw_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>

namespace
{

using Shift = int (*)(const struct tm *, int, struct tm *);

// Calendar values as people write them, with the full year and months from 1. A struct tm counts
// years from 1900 and months from 0, so table rows pass through to_tm before a routine sees them.
struct Civil {
    int year, month, day, hour, min, sec;
};

// Weekday and day of year are filled in by glibc_utc, so the tables need not state them although
// tm_text compares both.
struct tm to_tm(const Civil &c)
{
    return glibc_utc(c.year, c.month, c.day, c.hour, c.min, c.sec);
}

// One row of the shift table. The function pointer lets seconds, days, months and years share one
// test body; name becomes the test's suffix, so it must be unique and hold just letters, digits
// and underscores.
struct ShiftCase {
    const char *name;
    Shift shift;
    Civil in;
    int n;
    Civil want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShiftCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ShiftCase &c, std::ostream *os)
{
    *os << c.name;
}

// Months and years move by whole days, without clamping to the month's end. Forward, a month step
// takes the length of the month it leaves: 31 January 2023 plus 31 days is 3 March. Backward, it
// takes the length of the month before: 31 March 2023 minus February's 28 days is 3 March. Years
// going back likewise use the year before: 1 March 2025 minus 366 days is 29 February 2024, and
// another 365 days reach 1 March 2023, as in years_back_two.
const ShiftCase SHIFT_CASES[] = {
    {"sec_before_epoch",
     tw_time_add_seconds,
     {1970, 1, 1, 0, 0, 0},
     -1,
     {1969, 12, 31, 23, 59, 59}},
    {"sec_leap_day", tw_time_add_seconds, {2024, 2, 28, 23, 59, 59}, 1, {2024, 2, 29, 0, 0, 0}},
    {"sec_year_end", tw_time_add_seconds, {2023, 12, 31, 23, 59, 59}, 1, {2024, 1, 1, 0, 0, 0}},
    // No jump over the hour the process zone skips that night.
    {"sec_zone_free", tw_time_add_seconds, {2024, 3, 10, 1, 30, 0}, 3600, {2024, 3, 10, 2, 30, 0}},
    // The sum wraps in 32 bits on every platform, as on the device.
    {"sec_wrap_2038", tw_time_add_seconds, {2038, 1, 19, 3, 14, 7}, 1, {1901, 12, 13, 20, 45, 52}},
    {"sec_int_max", tw_time_add_seconds, {1970, 1, 1, 0, 0, 0}, INT_MAX, {2038, 1, 19, 3, 14, 7}},
    {"days_into_march", tw_time_add_days, {2024, 2, 28, 12, 0, 0}, 2, {2024, 3, 1, 12, 0, 0}},
    {"days_back_over_leap", tw_time_add_days, {2024, 3, 1, 12, 0, 0}, -3, {2024, 2, 27, 12, 0, 0}},
    {"days_common_feb", tw_time_add_days, {2023, 2, 28, 6, 7, 8}, 1, {2023, 3, 1, 6, 7, 8}},
    {"days_year_end", tw_time_add_days, {2023, 12, 31, 0, 0, 0}, 1, {2024, 1, 1, 0, 0, 0}},
    {"days_zero", tw_time_add_days, {2024, 2, 28, 12, 0, 0}, 0, {2024, 2, 28, 12, 0, 0}},
    {"months_common_jan31", tw_time_add_months, {2023, 1, 31, 0, 0, 0}, 1, {2023, 3, 3, 0, 0, 0}},
    {"months_leap_jan31", tw_time_add_months, {2024, 1, 31, 0, 0, 0}, 1, {2024, 3, 2, 0, 0, 0}},
    {"months_back_common", tw_time_add_months, {2023, 3, 31, 0, 0, 0}, -1, {2023, 3, 3, 0, 0, 0}},
    {"months_back_leap", tw_time_add_months, {2024, 3, 31, 0, 0, 0}, -1, {2024, 3, 2, 0, 0, 0}},
    {"months_year_end", tw_time_add_months, {2024, 12, 15, 9, 0, 0}, 1, {2025, 1, 15, 9, 0, 0}},
    {"months_back_year", tw_time_add_months, {2024, 1, 15, 9, 0, 0}, -1, {2023, 12, 15, 9, 0, 0}},
    {"months_twelve", tw_time_add_months, {2024, 1, 15, 0, 0, 0}, 12, {2025, 1, 15, 0, 0, 0}},
    {"months_back_13", tw_time_add_months, {2024, 1, 15, 0, 0, 0}, -13, {2022, 12, 15, 0, 0, 0}},
    {"months_zero", tw_time_add_months, {2024, 1, 31, 0, 0, 0}, 0, {2024, 1, 31, 0, 0, 0}},
    {"years_plain", tw_time_add_years, {2024, 1, 15, 0, 0, 0}, 1, {2025, 1, 15, 0, 0, 0}},
    {"years_leap_march", tw_time_add_years, {2024, 3, 1, 0, 0, 0}, 1, {2025, 3, 2, 0, 0, 0}},
    {"years_leap_day", tw_time_add_years, {2024, 2, 29, 0, 0, 0}, 1, {2025, 3, 1, 0, 0, 0}},
    {"years_back_to_leap", tw_time_add_years, {2025, 3, 1, 0, 0, 0}, -1, {2024, 2, 29, 0, 0, 0}},
    {"years_dec31", tw_time_add_years, {2024, 12, 31, 0, 0, 0}, 1, {2026, 1, 1, 0, 0, 0}},
    // The current year picks the step, not the year whose February is
    // crossed: a common year steps 365 days over the next leap day.
    {"years_common_before_leap",
     tw_time_add_years,
     {2023, 6, 1, 0, 0, 0},
     1,
     {2024, 5, 31, 0, 0, 0}},
    {"years_two", tw_time_add_years, {2023, 6, 1, 0, 0, 0}, 2, {2025, 6, 1, 0, 0, 0}},
    {"years_back_two", tw_time_add_years, {2025, 3, 1, 0, 0, 0}, -2, {2023, 3, 1, 0, 0, 0}},
    {"years_zero", tw_time_add_years, {2024, 2, 29, 0, 0, 0}, 0, {2024, 2, 29, 0, 0, 0}},
};

// TZ is process-wide, so it is set again before each case rather than trusted to be left over from
// another test.
class ShiftTest : public testing::TestWithParam<ShiftCase>
{
  protected:
    // The shifts are zone-free: a zone with daylight saving must change nothing.
    void SetUp() override { use_zone(US_EASTERN_TZ); }
};

// Each row runs with three daylight-saving flags, first into a separate output and then in place.
TEST_P(ShiftTest, MovesTheFieldsAndKeepsTheFlag)
{
    const ShiftCase &c = GetParam();
    for (const int isdst : {-1, 0, 1}) {
        struct tm want = to_tm(c.want);
        // The same flag goes into the input and the expectation, so a shift that cleared or
        // recomputed it would fail the text comparison.
        want.tm_isdst = isdst;
        struct tm in = to_tm(c.in);
        in.tm_isdst = isdst;

        struct tm out;
        // A field the shift forgets to write keeps this pattern and reads 1515870810 in the text.
        // This matters most for the zero shifts, which must still fill the output.
        std::memset(&out, 0x5a, sizeof out);
        // The year shift logs; the log is not what this test is about.
        int separate = -1;
        int in_place = -1;
        log_of([&] {
            separate = c.shift(&in, c.n, &out);
            // The in-place call has to come second because it overwrites the input that the first
            // call reads.
            in_place = c.shift(&in, c.n, &in);
        });
        EXPECT_EQ(separate, 0);
        EXPECT_EQ(tm_text(out), tm_text(want)) << "isdst " << isdst;
        EXPECT_EQ(in_place, 0);
        EXPECT_EQ(tm_text(in), tm_text(want)) << "in place, isdst " << isdst;
    }
}

// The last argument names each case after its row, so a failure reads as ShiftTest with a suffix
// such as sec_leap_day instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, ShiftTest, testing::ValuesIn(SHIFT_CASES),
                         [](const testing::TestParamInfo<ShiftCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(AddSeconds, MatchesGlibcAcrossThe32BitRange)
{
    // The large steps push many sums past either end of the 32-bit range; INT_MIN has no positive
    // counterpart, so a routine that negated n would go wrong on it.
    const int steps[] = {0,           1,       -1,         59,      3600,   -86400,
                         86400 * 366, 1 << 30, -(1 << 30), INT_MAX, INT_MIN};
    // The stride is 37 days plus 01:01:01, so date and time of day both drift from one start to
    // the next. The counter is 64-bit because its last increment passes INT32_MAX.
    for (int64_t start = 0; start <= INT32_MAX; start += 3196800 + 3661) {
        struct tm in;
        glibc_gmtime(start, &in);
        for (const int n : steps) {
            struct tm want;
            // Unsigned addition wraps where signed addition would be undefined. Start 3200461 plus
            // INT_MAX gives 2150684108, which becomes -2144283188 as a signed count; start 0 plus
            // -1 gives -1, the last second of 1969.
            glibc_gmtime(
                static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(n)),
                &want);
            struct tm out;
            // A fatal check, since out is uninitialised and means nothing if the call failed.
            ASSERT_EQ(tw_time_add_seconds(&in, n, &out), 0);
            ASSERT_EQ(tm_text(out), tm_text(want)) << tm_text(in) << " + " << n;
        }
    }
}

// A nonzero pattern, so that even an output cleared to zero counts as a change.
struct tm filled()
{
    struct tm t;
    std::memset(&t, 0x5a, sizeof t);
    return t;
}

// The input's own 32-bit count decides, not the sum: one second before 1970 plus 1 would be a
// valid 0, yet it is refused. 03:14:08 on 19 January 2038 wraps to INT32_MIN and so counts as
// negative too.
TEST(AddSeconds, NegativeSecondsFailAndLeaveTheOutputAlone)
{
    struct Case {
        Civil in;
        const char *log;
    };
    const Case cases[] = {
        {{1969, 12, 31, 23, 59, 59}, "mktime err:Wed Dec 31 23:59:59 1969\n"},
        {{2038, 1, 19, 3, 14, 8}, "mktime err:Tue Jan 19 03:14:08 2038\n"},
    };
    for (const Case &c : cases) {
        const struct tm in = to_tm(c.in);
        struct tm out = filled();
        const struct tm untouched = out;
        int result = 0;
        EXPECT_EQ(log_of([&] { result = tw_time_add_seconds(&in, 1, &out); }), c.log);
        EXPECT_EQ(result, -1);
        // Comparing bytes also covers members that tm_text leaves out, such as the zone offset and
        // name.
        EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
    }
}

// Days and months go one step at a time and write each result. From noon on 2 January 1970, three
// days back reach 1 January, then 31 December 1969 with a count of -43200; the third step is
// refused there, so the call returns -1 with that date in the output.
TEST(AddDaysMonths, AFailingStepStopsAtTheLastGoodOne)
{
    struct Case {
        Shift shift;
        Civil in;
        int n;
        Civil last_good;
        const char *log;
    };
    // A result before 1970 is produced normally, but is no start for another
    // step.
    const Case cases[] = {
        {tw_time_add_days,
         {1970, 1, 2, 12, 0, 0},
         -3,
         {1969, 12, 31, 12, 0, 0},
         "mktime err:Wed Dec 31 12:00:00 1969\n"},
        {tw_time_add_months,
         {1970, 1, 15, 0, 0, 0},
         -2,
         {1969, 12, 15, 0, 0, 0},
         "mktime err:Mon Dec 15 00:00:00 1969\n"},
    };
    for (const Case &c : cases) {
        const struct tm in = to_tm(c.in);
        struct tm out = filled();
        int result = 0;
        EXPECT_EQ(log_of([&] { result = c.shift(&in, c.n, &out); }), c.log);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(tm_text(out), tm_text(to_tm(c.last_good)));
    }
}

// A shift of 0 is refused as well, so the month is checked even when no step is due.
TEST(AddMonths, AMonthOutsideTheTableIsRefusedUntouched)
{
    for (const int mon : {-1, 12, INT_MIN, INT_MAX}) {
        for (const int months : {1, -1, 0}) {
            struct tm in = to_tm({2024, 6, 15, 0, 0, 0});
            // Everything else in the date is valid, which leaves the month as the sole reason for
            // the refusal.
            in.tm_mon = mon;
            const struct tm before = in;
            struct tm out = filled();
            const struct tm untouched = out;
            EXPECT_EQ(tw_time_add_months(&in, months, &out), -1) << mon << " " << months;
            EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
            EXPECT_EQ(tw_time_add_months(&in, months, &in), -1);
            EXPECT_EQ(std::memcmp(&in, &before, sizeof in), 0);
        }
    }
}

// Found by fuzzing: the first step of a month or year shift picks its length
// from the input's year, which overflowed int when the input's tm_year lay
// within 1900 of INT_MAX (undefined; the sanitizer build stops on it). The
// year wraps like the module's sums, and the step goes ahead or is refused by
// the input's zone-free seconds alone.
TEST(AddMonthsYears, AFirstStepFromTheEdgeOfIntDoesNotOverflow)
{
    // INT_MAX - 1899 is the lowest tm_year that overflows when 1900 is added: the sum is INT_MAX +
    // 1.
    for (const int year : {INT_MAX, INT_MAX - 1000, INT_MAX - 1899}) {
        for (const int n : {1, -1}) {
            struct tm in = to_tm({2024, 6, 15, 0, 0, 0});
            in.tm_year = year;
            // One step succeeds or fails by the sign of the input's wrapped count, so the
            // expectation comes from that count and holds for both shifts.
            const int want = static_cast<int32_t>(tw_time_to_seconds_utc(&in)) < 0 ? -1 : 0;
            for (const Shift shift : {tw_time_add_months, tw_time_add_years}) {
                struct tm out;
                int result = 1;
                log_of([&] { result = shift(&in, n, &out); });
                EXPECT_EQ(result, want) << year << " " << n;
            }
        }
    }
}

// The date text already ends in a newline and the log format adds another, hence the blank lines.
// A shift by 0 logs both lines too.
TEST(AddYears, LogsBeforeAndAfter)
{
    const struct tm in = to_tm({2024, 1, 15, 12, 0, 0});
    struct tm out;
    int result = -1;
    EXPECT_EQ(log_of([&] { result = tw_time_add_years(&in, 1, &out); }),
              "before offset :Mon Jan 15 12:00:00 2024\n\n"
              "after offset :Wed Jan 15 12:00:00 2025\n\n");
    EXPECT_EQ(result, 0);

    result = -1;
    EXPECT_EQ(log_of([&] { result = tw_time_add_years(&in, 0, &out); }),
              "before offset :Mon Jan 15 12:00:00 2024\n\n"
              "after offset :Mon Jan 15 12:00:00 2024\n\n");
    EXPECT_EQ(result, 0);
}

// The first step back lands on 1 June 1969, which is written; the second is refused there, and its
// error line takes the place of the closing one.
TEST(AddYears, AFailingStepEndsWithoutTheSecondLine)
{
    const struct tm in = to_tm({1970, 6, 1, 0, 0, 0});
    struct tm out;
    int result = 0;
    EXPECT_EQ(log_of([&] { result = tw_time_add_years(&in, -2, &out); }),
              "before offset :Mon Jun  1 00:00:00 1970\n\n"
              "mktime err:Sun Jun  1 00:00:00 1969\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(tm_text(out), tm_text(to_tm({1969, 6, 1, 0, 0, 0})));
}

} // namespace
