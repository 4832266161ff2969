// SPDX-License-Identifier: MIT
// Broken-down times to seconds since the epoch.
#include "tw_calendar.h"

#include <cerrno>

time_t tw_mktime32(struct tm *t)
{
    const time_t seconds = mktime(t);
    // A 32-bit mktime fails with EOVERFLOW where a wider one goes on.
    if (seconds != static_cast<time_t>(static_cast<int32_t>(seconds))) {
        errno = EOVERFLOW;
        return -1;
    }
    return seconds;
}

time_t tw_time_to_seconds(const struct tm *t)
{
    struct tm copy = *t;
    return tw_mktime32(&copy);
}

time_t tw_time_to_seconds_utc(const struct tm *t)
{
    // Unsigned 32-bit throughout, as on the device: the count wraps in 2038,
    // and fields out of their ranges count linearly.
    const uint32_t days = tw_cal_days_from_epoch<uint32_t>(
        static_cast<uint32_t>(t->tm_year) + static_cast<uint32_t>(TW_TM_YEAR_BASE), t->tm_mon,
        static_cast<uint32_t>(t->tm_mday));
    const uint32_t hours = days * TW_HOURS_PER_DAY + static_cast<uint32_t>(t->tm_hour);
    const uint32_t minutes = hours * TW_MINUTES_PER_HOUR + static_cast<uint32_t>(t->tm_min);
    const uint32_t seconds = minutes * TW_SECONDS_PER_MINUTE + static_cast<uint32_t>(t->tm_sec);
    return static_cast<int32_t>(seconds);
}

time_t tw_local_seconds(time_t t)
{
    struct tm local = {};
    localtime_r(&t, &local);
    return tw_time_to_seconds_utc(&local);
}
