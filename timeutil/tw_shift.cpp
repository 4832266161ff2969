// SPDX-License-Identifier: MIT
// Shifting broken-down times by seconds, days, months and years, without the
// process zone.
#include "tw_calendar.h"

#include "base_log.h"

namespace
{

const int SECONDS_PER_LEAP_YEAR = (TW_COMMON_YEAR_DAYS + 1) * TW_SECONDS_PER_DAY;
const int SECONDS_PER_COMMON_YEAR = TW_COMMON_YEAR_DAYS * TW_SECONDS_PER_DAY;
// The common-year half of tw_month_seconds.
const int COMMON_HALF = TW_MONTHS_PER_YEAR;

// asctime gives null for a year it cannot print; the log line then shows none.
const char *asctime_text(const struct tm *t)
{
    const char *text = asctime(t);
    return text != nullptr ? text : "";
}

// |n| as a count of steps; the most negative int has no int magnitude.
uint32_t step_count(int n)
{
    return n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
}

// The full year of a tm_year, or of the year before it (before = 1). Only a
// first step reads an input that may be unnormalised; at the edge of int it
// wraps like the module's other sums instead of overflowing.
int full_year(int tm_year, int before)
{
    return static_cast<int>(static_cast<uint32_t>(tm_year) +
                            static_cast<uint32_t>(TW_TM_YEAR_BASE) - static_cast<uint32_t>(before));
}

// The length of month tm_mon of that year, in seconds.
int month_step_seconds(int tm_year, int tm_mon)
{
    const int half = tw_is_leap_year(full_year(tm_year, 0)) ? 0 : COMMON_HALF;
    return tw_month_seconds[half + tm_mon];
}

} // namespace

int tw_time_add_seconds(const struct tm *in, int seconds, struct tm *out)
{
    // Everything is read from in before out is written: they may be one.
    const int isdst = in->tm_isdst;
    const int32_t t = static_cast<int32_t>(tw_time_to_seconds_utc(in));
    if (t < 0) {
        __wrap_printf("mktime err:%s", asctime_text(in));
        return -1;
    }
    // The sum wraps in 32 bits on every platform, as it does on the device.
    const time_t sum =
        static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(seconds));
    gmtime_r(&sum, out);
    out->tm_isdst = isdst;
    return 0;
}

int tw_time_add_days(const struct tm *in, int days, struct tm *out)
{
    if (out != in)
        *out = *in;
    const int step = days < 0 ? -TW_SECONDS_PER_DAY : TW_SECONDS_PER_DAY;
    for (uint32_t i = step_count(days); i > 0; --i) {
        if (tw_time_add_seconds(out, step, out) != 0)
            return -1;
    }
    return 0;
}

int tw_time_add_months(const struct tm *in, int months, struct tm *out)
{
    // Our answer for a month the table has no entry for: refuse before
    // anything is read from the table or written to out. After the first
    // step out is normalised, so only the input can be out of range.
    if (in->tm_mon < 0 || in->tm_mon > 11)
        return -1;
    if (out != in)
        *out = *in;
    for (uint32_t i = step_count(months); i > 0; --i) {
        // Forward by this month's length, back by the previous month's; the
        // year that picks the half is the current one in both directions.
        int step;
        if (months > 0)
            step = month_step_seconds(out->tm_year, out->tm_mon);
        else
            step = -month_step_seconds(out->tm_year,
                                       (out->tm_mon + TW_MONTHS_PER_YEAR - 1) % TW_MONTHS_PER_YEAR);
        if (tw_time_add_seconds(out, step, out) != 0)
            return -1;
    }
    return 0;
}

int tw_time_add_years(const struct tm *in, int years, struct tm *out)
{
    if (out != in)
        *out = *in;
    __wrap_printf("before offset :%s\n", asctime_text(out));
    for (uint32_t i = step_count(years); i > 0; --i) {
        // Forward a year has a leap day when the current year has one; back,
        // when the year before it has.
        int step;
        if (years > 0)
            step = tw_is_leap_year(full_year(out->tm_year, 0)) ? SECONDS_PER_LEAP_YEAR
                                                               : SECONDS_PER_COMMON_YEAR;
        else
            step = tw_is_leap_year(full_year(out->tm_year, 1)) ? -SECONDS_PER_LEAP_YEAR
                                                               : -SECONDS_PER_COMMON_YEAR;
        if (tw_time_add_seconds(out, step, out) != 0)
            return -1;
    }
    __wrap_printf("after offset :%s\n", asctime_text(out));
    return 0;
}
