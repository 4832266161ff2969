// SPDX-License-Identifier: MIT
// Gregorian calendar arithmetic without the process time zone (except where a
// routine says it uses mktime or localtime).
//
// Two conventions meet here. Calendar triples (year, month, day) use the full
// year and months 1-12. struct tm uses years since 1900 and months 0-11.
// Seconds since the epoch are the platform's time_t, 32 bits on the device;
// the zone-free conversions compute in 32 bits on every platform so that a
// host build gives the device's answers, wrap at 2038 included.
#pragma once

#include "tw_calendar_core.h"

#include <array>
#include <cstdint>
#include <ctime>

// Month lengths in seconds: entries 0-11 are January to December of a leap
// year, 12-23 those of a common year.
constexpr std::size_t TW_MONTH_SECONDS_ENTRIES = 2 * TW_MONTHS_PER_YEAR;
extern const std::array<int32_t, TW_MONTH_SECONDS_ENTRIES> tw_month_seconds;

// tw_time_diff's answer when either time cannot be converted.
const int32_t TW_TIME_DIFF_FAILED = 2147483647;

int tw_is_leap_year(int year);
// 0, with a log line, for a month outside 1-12.
int daysofmonth(int year, int month);
// 0 = Sunday. A month outside 1-12 takes day as the day of the year.
int tw_day_of_week(int year, int month, int day);
// The n-th weekday of the month; n = 5 (or any n past the last occurrence)
// gives the last one, which is how month-week-day rules count. 0 for a bad
// month.
int tw_nth_weekday(int year, int month, int weekday, int n);

// Comparisons give 1 when a is later, -1 when it is earlier, 0 when every
// compared field is equal. Fields are compared as they stand, unnormalised.
int tw_time_compare(const struct tm *a, const struct tm *b); // year to second
int tw_time_compare_year(const struct tm *a, const struct tm *b);
int tw_time_compare_month(const struct tm *a, const struct tm *b);
int tw_time_compare_day(const struct tm *a, const struct tm *b);
int tw_time_compare_wday(const struct tm *a, const struct tm *b);
int tw_time_compare_hms(const struct tm *a, const struct tm *b);
// 1 when the time-of-day ranges share a moment (ends inclusive, no wrap past
// midnight); 0 otherwise or when any pointer is null.
int tw_time_range_overlap(const struct tm *a_begin, const struct tm *a_end,
                          const struct tm *b_begin, const struct tm *b_end);
// Seconds of b minus seconds of a, both through tw_mktime32 (the process zone);
// TW_TIME_DIFF_FAILED when either is negative.
int32_t tw_time_diff(const struct tm *a, const struct tm *b);
// 0 when a and b are at most tolerance seconds apart, else tw_time_compare.
int tw_time_compare_within(const struct tm *a, const struct tm *b, int tolerance);

// mktime in the process zone, with the device's 32-bit range in every build:
// a time that a signed 32-bit count cannot hold fails (-1, EOVERFLOW), as it
// does where time_t has 32 bits, also in a build with a wider time_t.
time_t tw_mktime32(struct tm *t);
// tw_mktime32 of a copy.
time_t tw_time_to_seconds(const struct tm *t);
// The fields read as UTC by a day count, in 32-bit arithmetic:
// 2038-01-19 03:14:08 and later wrap to negative values.
time_t tw_time_to_seconds_utc(const struct tm *t);
// The local wall-clock reading of t, counted as if it were UTC.
time_t tw_local_seconds(time_t t);

// Zone-free shifts: the fields move by exact seconds, no daylight-saving jump.
// in and out may be the same record; out keeps in's tm_isdst. 0 on success,
// -1 (logged) when a step starts from a time whose seconds are negative.
int tw_time_add_seconds(const struct tm *in, int seconds, struct tm *out);
int tw_time_add_days(const struct tm *in, int days, struct tm *out);
// Each step moves by the length of a whole month, so the day is not clamped
// (January 31 + 1 is March 2 or 3). An input month outside 0-11 has no
// length to step by: -1 at once, unlogged, with out untouched.
int tw_time_add_months(const struct tm *in, int months, struct tm *out);
int tw_time_add_years(const struct tm *in, int years, struct tm *out);
