// SPDX-License-Identifier: MIT
// Leap years, month lengths, weekdays and the month-week-day search, against
// glibc's calendar.
#include "glibc_calendar.h"
#include "tw_calendar.h"
#include "tw_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// Century years on and off the 400-year rule, ordinary leap and common years,
// and the range of the device's 32-bit clock.
const int YEARS[] = {1600, 1900, 1901, 1970, 1999, 2000, 2023, 2024, 2037, 2038, 2100, 2400};

TEST(Calendar, LeapYearsAndMonthLengthsMatchGlibc)
{
    for (const int year : YEARS) {
        EXPECT_EQ(tw_is_leap_year(year), glibc_days_in_month(year, 2) == 29 ? 1 : 0) << year;
        for (int month = 1; month <= 12; ++month) {
            int days = 0;
            EXPECT_EQ(log_of([&] { days = daysofmonth(year, month); }), "");
            EXPECT_EQ(days, glibc_days_in_month(year, month)) << year << "-" << month;
        }
    }
}

// The rule over every year of two 400-year cycles, whose centuries fall on
// and off each of its three divisors.
TEST(Calendar, LeapYearsOfTwoCyclesMatchGlibc)
{
    for (int year = 1601; year <= 2400; ++year)
        ASSERT_EQ(tw_is_leap_year(year), glibc_days_in_month(year, 2) == 29 ? 1 : 0) << year;
}

TEST(Calendar, MonthOutsideTheYearLogsAndGivesZero)
{
    for (const int month : {0, 13, -1, INT_MIN, INT_MAX}) {
        int days = -1;
        EXPECT_EQ(log_of([&] { days = daysofmonth(2024, month); }),
                  "fun:daysofmonth err argument,y=2024,m=" + std::to_string(month) + ".\n");
        EXPECT_EQ(days, 0) << month;
    }
}

TEST(Calendar, MonthSecondsAreTheDayLengthsOfALeapAndACommonYear)
{
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(tw_month_seconds[m], 86400 * glibc_days_in_month(2024, m + 1)) << m;
        EXPECT_EQ(tw_month_seconds[12 + m], 86400 * glibc_days_in_month(2023, m + 1)) << m;
    }
}

TEST(Calendar, DayOfWeekMatchesGlibcOnEveryDay)
{
    for (const int year : YEARS) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= glibc_days_in_month(year, month); ++day)
                ASSERT_EQ(tw_day_of_week(year, month, day), glibc_weekday(year, month, day))
                    << year << "-" << month << "-" << day;
        }
    }
}

TEST(Calendar, DayOfWeekEdgeCases)
{
    EXPECT_EQ(tw_day_of_week(2024, 1, 1), 1);
    EXPECT_EQ(tw_day_of_week(1, 1, 1), 1);
    // Without a month the day is already the day of the year, and the search
    // for month lengths (with its log line) is never made.
    int leap_day = -1;
    int new_years_eve = -1;
    EXPECT_EQ(log_of([&] {
                  leap_day = tw_day_of_week(2024, 0, 60);
                  new_years_eve = tw_day_of_week(2024, 13, 366);
              }),
              "");
    EXPECT_EQ(leap_day, glibc_weekday(2024, 2, 29));
    EXPECT_EQ(new_years_eve, glibc_weekday(2024, 12, 31));
}

// The month-week-day reading of n, from glibc's weekdays: occurrences 1 to 4
// (or 5 when there are five), the last one for any n past them, and for n = 0
// the 1st unless the 1st is the weekday itself.
int expected_nth(int year, int month, int weekday, int n)
{
    std::vector<int> days;
    for (int d = 1; d <= glibc_days_in_month(year, month); ++d) {
        if (glibc_weekday(year, month, d) == weekday)
            days.push_back(d);
    }
    if (n >= 1 && n <= static_cast<int>(days.size()))
        return days[n - 1];
    if (n == 0 && days.front() != 1)
        return 1;
    return days.back();
}

TEST(Calendar, NthWeekdayMatchesGlibc)
{
    for (const int year : YEARS) {
        for (int month = 1; month <= 12; ++month) {
            for (int weekday = 0; weekday <= 6; ++weekday) {
                for (int n = -1; n <= 6; ++n)
                    ASSERT_EQ(tw_nth_weekday(year, month, weekday, n),
                              expected_nth(year, month, weekday, n))
                        << year << "-" << month << " weekday " << weekday << " n " << n;
            }
        }
    }
}

TEST(Calendar, NthWeekdayEdgeCases)
{
    struct Case {
        int year, month, weekday, n, day;
    };
    const Case cases[] = {
        {2024, 3, 0, 2, 10},  // second Sunday of March
        {2024, 11, 0, 1, 3},  // first Sunday of November
        {2024, 10, 0, 5, 27}, // four Sundays: the last one
        {2024, 9, 0, 0, 29},  // the 1st is a Sunday: scanned to the end
        {2024, 10, 0, 0, 1},  // the 1st is not a Sunday
        {2024, 7, 9, 1, 0},   // no such weekday
    };
    for (const Case &c : cases)
        EXPECT_EQ(tw_nth_weekday(c.year, c.month, c.weekday, c.n), c.day)
            << c.year << "-" << c.month << " weekday " << c.weekday << " n " << c.n;

    int day = -1;
    EXPECT_EQ(log_of([&] { day = tw_nth_weekday(2024, 13, 0, 1); }),
              "fun:daysofmonth err argument,y=2024,m=13.\n");
    EXPECT_EQ(day, 0);
}

} // namespace
