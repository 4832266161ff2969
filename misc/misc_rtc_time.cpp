// SPDX-License-Identifier: MIT
#include "misc_rtc_time.h"

#include "tw_calendar_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// 64 bits hold the full year of any tm_year.
int64_t full_year(const struct tm &tm)
{
    return int64_t{TW_TM_YEAR_BASE} + tm.tm_year;
}

// A real date and time of day: the kernel checks every reading of a driver
// against these ranges (and refuses a year before 1970 too) before the
// program sees it. Such fields name one instant, whose seconds mktime under
// UTC finds as well; other fields take mktime's own normalisation.
bool driver_ranges(const struct tm &tm)
{
    if (tm.tm_mon < 0 || tm.tm_mon >= TW_MONTHS_PER_YEAR)
        return false;
    const int days = tw_cal_month_days(full_year(tm), tm.tm_mon);
    return tm.tm_mday >= 1 && tm.tm_mday <= days && tm.tm_hour >= 0 &&
           tm.tm_hour < TW_HOURS_PER_DAY && tm.tm_min >= 0 && tm.tm_min < TW_MINUTES_PER_HOUR &&
           tm.tm_sec >= 0 && tm.tm_sec < TW_SECONDS_PER_MINUTE;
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
    // 64 bits hold the seconds of any int year.
    const int64_t seconds =
        tw_cal_days_from_epoch_exact(full_year(*tm), tm->tm_mon, tm->tm_mday) * TW_SECONDS_PER_DAY +
        int64_t{tm->tm_hour} * TW_SECONDS_PER_HOUR + int64_t{tm->tm_min} * TW_SECONDS_PER_MINUTE +
        tm->tm_sec;
    // A 32-bit time_t ends in 2038, where mktime fails too.
    if ((int64_t)(time_t)seconds != seconds)
        return (time_t)-1;
    return (time_t)seconds;
}
