// SPDX-License-Identifier: MIT
#include "misc_rtc_time.h"

#include <cstdlib>
#include <cstring>

namespace
{

const long long SECONDS_PER_DAY = 86400;
// The Gregorian calendar repeats every 400 years, which hold 146097 days.
const long long YEARS_PER_CYCLE = 400;
const long long DAYS_PER_CYCLE = 146097;
// Years counted from March put the leap day at the end of its year; this is
// the day count from 0000-03-01 to 1970-01-01 in such years.
const long long MARCH_0000_TO_EPOCH = 719468;
const int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_leap(long long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A real date and time of day: the kernel checks every reading of a driver
// against these ranges (and refuses a year before 1970 too) before the
// program sees it. Such fields name one instant, whose seconds mktime under
// UTC finds as well; other fields take mktime's own normalisation.
bool driver_ranges(const struct tm &tm)
{
    if (tm.tm_mon < 0 || tm.tm_mon >= 12)
        return false;
    const long long year = 1900LL + tm.tm_year;
    const int days = MONTH_DAYS[tm.tm_mon] + (tm.tm_mon == 1 && is_leap(year) ? 1 : 0);
    return tm.tm_mday >= 1 && tm.tm_mday <= days && tm.tm_hour >= 0 && tm.tm_hour < 24 &&
           tm.tm_min >= 0 && tm.tm_min < 60 && tm.tm_sec >= 0 && tm.tm_sec < 60;
}

// Days from 1970-01-01 to a date in the driver's ranges. 64 bits hold the
// days of any int year.
long long days_since_epoch(long long year, int mon, int mday)
{
    const long long march_year = mon < 2 ? year - 1 : year;
    const long long cycle =
        (march_year >= 0 ? march_year : march_year - (YEARS_PER_CYCLE - 1)) / YEARS_PER_CYCLE;
    const long long year_of_cycle = march_year - cycle * YEARS_PER_CYCLE;
    const int march_month = mon < 2 ? mon + 10 : mon - 2;
    // March 1 to the first of each month, by the classic 153-day rule.
    const long long day_of_year = (153 * march_month + 2) / 5 + mday - 1;
    const long long day_of_cycle =
        year_of_cycle * 365 + year_of_cycle / 4 - year_of_cycle / 100 + day_of_year;
    return cycle * DAYS_PER_CYCLE + day_of_cycle - MARCH_0000_TO_EPOCH;
}

// The process zone swapped for UTC around one mktime and restored exactly as
// it was, set or unset. Without memory to remember the zone by, the time
// counts as not convertible rather than leave the process in another zone.
time_t mktime_under_utc(const struct tm *tm)
{
    const char *old = std::getenv("TZ");
    char *saved = nullptr;
    if (old != nullptr) {
        saved = strdup(old);
        if (saved == nullptr)
            return (time_t)-1;
    }

    struct tm copy = *tm;
    setenv("TZ", "UTC 0", 1);
    tzset();
    const time_t t = mktime(&copy);
    if (saved != nullptr)
        setenv("TZ", saved, 1);
    else
        unsetenv("TZ");
    tzset();
    std::free(saved);
    return t;
}

} // namespace

time_t misc_rtc_utc_seconds(const struct tm *tm)
{
    if (!driver_ranges(*tm))
        return mktime_under_utc(tm);
    const long long seconds =
        days_since_epoch(1900LL + tm->tm_year, tm->tm_mon, tm->tm_mday) * SECONDS_PER_DAY +
        tm->tm_hour * 3600LL + tm->tm_min * 60LL + tm->tm_sec;
    // A 32-bit time_t ends in 2038, where mktime fails too.
    if ((long long)(time_t)seconds != seconds)
        return (time_t)-1;
    return (time_t)seconds;
}
