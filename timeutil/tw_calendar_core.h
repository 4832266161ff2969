// SPDX-License-Identifier: MIT
// The Gregorian calendar's facts and its count of days: the one place where
// the product knows leap years, month lengths and the length of a day. The
// time utilities build their routines on it, and so does the RTC's
// conversion, which takes it as a header alone: there is nothing here to
// link.
//
// Days are counted in years that begin on March 1, so that the leap day ends
// its year and a month's first day follows from the month's number alone.
// Every function works in the integer type it is given: in uint32_t it is
// the device's own 32-bit count, which wraps where the device's does; in
// int64_t it is exact.
#pragma once

#include <cstdint>

constexpr int32_t TW_SECONDS_PER_MINUTE = 60;
constexpr int32_t TW_MINUTES_PER_HOUR = 60;
constexpr int32_t TW_SECONDS_PER_HOUR = TW_MINUTES_PER_HOUR * TW_SECONDS_PER_MINUTE;
constexpr int32_t TW_HOURS_PER_DAY = 24;
constexpr int32_t TW_SECONDS_PER_DAY = TW_HOURS_PER_DAY * TW_SECONDS_PER_HOUR;
constexpr int32_t TW_DAYS_PER_WEEK = 7;
constexpr int32_t TW_MONTHS_PER_YEAR = 12;
constexpr int32_t TW_COMMON_YEAR_DAYS = 365;
// The calendar repeats every 400 years, which hold 146097 days.
constexpr int32_t TW_YEARS_PER_CYCLE = 400;
constexpr int32_t TW_DAYS_PER_CYCLE = 146097;
// struct tm counts years from 1900 and months from 0 = January.
constexpr int32_t TW_TM_YEAR_BASE = 1900;
constexpr int TW_TM_FEBRUARY = 1;
constexpr int TW_TM_MARCH = 2;

// A year not divisible by 100 is a leap year when 4 divides it; one divisible
// by 100 when 400 does.
template <typename Int> constexpr bool tw_cal_is_leap(Int year)
{
    return year % 100 != 0 ? year % 4 == 0 : year % 400 == 0;
}

// Days of month `mon` (0 = January ... 11) in a leap or a common year.
constexpr int tw_cal_month_days_in(int mon, bool leap)
{
    // The one list of month lengths.
    const int common[TW_MONTHS_PER_YEAR] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return common[mon] + (mon == TW_TM_FEBRUARY && leap ? 1 : 0);
}

template <typename Int> constexpr int tw_cal_month_days(Int year, int mon)
{
    return tw_cal_month_days_in(mon, tw_cal_is_leap(year));
}

// Leap days in the years 1 to y. A negative y counts with divisions that
// truncate toward zero, as the routines that keep the device's results do.
template <typename Int> constexpr Int tw_cal_leap_days_through(Int y)
{
    return y / 4 - y / 100 + y / 400;
}
static_assert(TW_DAYS_PER_CYCLE == TW_YEARS_PER_CYCLE * TW_COMMON_YEAR_DAYS +
                                       tw_cal_leap_days_through(TW_YEARS_PER_CYCLE),
              "a cycle's days are its years' and its leap days");

// A date in years that begin on March 1: the year, or the one before for
// January and February, and the month from 1 = March to 12 = February.
template <typename Int> struct tw_cal_march_date {
    Int year;
    Int month;
};

// `year` is the full year, `mon` the month of struct tm (0 = January); in an
// unsigned type every step wraps as the device's arithmetic does.
template <typename Int> constexpr tw_cal_march_date<Int> tw_cal_march_from(Int year, int mon)
{
    if (mon >= TW_TM_MARCH)
        return {year, static_cast<Int>(static_cast<Int>(mon) - static_cast<Int>(TW_TM_MARCH - 1))};
    return {static_cast<Int>(year - 1),
            static_cast<Int>(static_cast<Int>(mon) + static_cast<Int>(TW_MONTHS_PER_YEAR - 1))};
}

// The day number of a March-based date: (367 * month) / 12 steps by exactly
// each month's length from March to the next January.
template <typename Int> constexpr Int tw_cal_day_number(tw_cal_march_date<Int> d, Int mday)
{
    return static_cast<Int>(static_cast<Int>(TW_COMMON_YEAR_DAYS) * d.year +
                            tw_cal_leap_days_through(d.year) +
                            (static_cast<Int>(367) * d.month) / static_cast<Int>(12) + mday);
}

// 1970-01-01 in that count.
constexpr int32_t TW_EPOCH_DAY_NUMBER = 719499;
static_assert(tw_cal_day_number<int64_t>(tw_cal_march_from<int64_t>(1970, 0), 1) ==
                  TW_EPOCH_DAY_NUMBER,
              "the epoch is day 0");

// Days from 1970-01-01 to the given full year, month of struct tm and day of
// the month, in the arithmetic of Int: exact for a year from 1 on and a month
// within 0-11; day 0 is the last day of the month before.
template <typename Int> constexpr Int tw_cal_days_from_epoch(Int year, int mon, Int mday)
{
    return static_cast<Int>(tw_cal_day_number(tw_cal_march_from(year, mon), mday) -
                            static_cast<Int>(TW_EPOCH_DAY_NUMBER));
}

// The same count for every year of a struct tm, before year 1 too: whole
// 400-year cycles move the year to where the divisions count leap days
// exactly, and their days come off again. A struct tm's full year is at
// least INT32_MIN + 1900, so this shift takes every one past year 1.
constexpr int64_t tw_cal_days_from_epoch_exact(int64_t year, int mon, int mday)
{
    const int64_t cycles = INT32_MAX / TW_YEARS_PER_CYCLE + 1;
    return tw_cal_days_from_epoch<int64_t>(year + cycles * TW_YEARS_PER_CYCLE, mon, mday) -
           cycles * TW_DAYS_PER_CYCLE;
}
