// SPDX-License-Identifier: MIT
// Month lengths, leap years and weekdays of the Gregorian calendar.
#include "tw_calendar.h"

#include "base_log.h"

#include <cstddef>
#include <utility>

namespace
{

// Entry i of the seconds table: the leap year's months, then the common
// year's. One value per call, so that the table below is built in one
// constant initializer: a C++14 compiler cannot write through std::array in a
// constant expression, and a table filled that way moves to start-up
// initialisation in writable memory.
constexpr int32_t month_seconds_entry(int i)
{
    return tw_cal_month_days_in(i % TW_MONTHS_PER_YEAR, i < TW_MONTHS_PER_YEAR) *
           TW_SECONDS_PER_DAY;
}

template <std::size_t... I>
constexpr std::array<int32_t, sizeof...(I)> month_seconds_table(std::index_sequence<I...>)
{
    return {{month_seconds_entry(static_cast<int>(I))...}};
}

} // namespace

constexpr std::array<int32_t, TW_MONTH_SECONDS_ENTRIES> tw_month_seconds =
    month_seconds_table(std::make_index_sequence<TW_MONTH_SECONDS_ENTRIES>());

int tw_is_leap_year(int year)
{
    return tw_cal_is_leap(year) ? 1 : 0;
}

int daysofmonth(int year, int month)
{
    if (month < 1 || month > TW_MONTHS_PER_YEAR) {
        __wrap_printf("fun:%s err argument,y=%d,m=%d.\n", "daysofmonth", year, month);
        return 0;
    }
    return tw_cal_month_days(year, month - 1);
}

int tw_day_of_week(int year, int month, int day)
{
    // The day of the year; 1 January of year 1 was a Monday, and each year
    // moves the weekday on by one plus one per leap day before it.
    int64_t yday = day;
    if (month >= 1 && month <= TW_MONTHS_PER_YEAR) {
        for (int m = 1; m < month; ++m)
            yday += daysofmonth(year, m);
    }
    // 64 bits so that no year overflows; the remainder truncates toward zero
    // as the int arithmetic it stands for would.
    const int64_t y = static_cast<int64_t>(year) - 1;
    return static_cast<int>((y + tw_cal_leap_days_through(y) + yday) % TW_DAYS_PER_WEEK);
}

int tw_nth_weekday(int year, int month, int weekday, int n)
{
    const int count = daysofmonth(year, month);
    int matches = 0;
    int last = 0;
    for (int d = 1; d <= count; ++d) {
        if (tw_day_of_week(year, month, d) == weekday) {
            ++matches;
            last = d;
        }
        // Tested on every day, so n = 0 stops on the 1st unless the 1st
        // matches; an n past the last occurrence runs out and gives the last.
        if (matches == n)
            return d;
    }
    return last;
}
