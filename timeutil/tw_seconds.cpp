// SPDX-License-Identifier: MIT
// Broken-down times to seconds since the epoch.
#include "tw_calendar.h"

#include <cerrno>

namespace
{

// 1970-01-01 in the day count below, so that the epoch comes out as day 0.
const uint32_t EPOCH_DAY = 719499;

} // namespace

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
    // The year is taken to start on 1 March, so that the leap day is the
    // last day of a year and (367 * m) / 12 steps by exactly each month's
    // length from March to the next January; EPOCH_DAY absorbs its offset.
    // Unsigned 32-bit throughout, as on the device: the count wraps in 2038.
    uint32_t y = static_cast<uint32_t>(t->tm_year);
    uint32_t m = static_cast<uint32_t>(t->tm_mon);
    if (t->tm_mon >= 2) {
        y += 1900;
        m -= 1;
    } else {
        y += 1899;
        m += 11;
    }
    const uint32_t days = 365 * y + y / 4 - y / 100 + y / 400 + (367 * m) / 12 +
                          static_cast<uint32_t>(t->tm_mday) - EPOCH_DAY;
    const uint32_t hours = days * 24 + static_cast<uint32_t>(t->tm_hour);
    const uint32_t minutes = hours * 60 + static_cast<uint32_t>(t->tm_min);
    const uint32_t seconds = minutes * 60 + static_cast<uint32_t>(t->tm_sec);
    return static_cast<int32_t>(seconds);
}

time_t tw_local_seconds(time_t t)
{
    struct tm local = {};
    localtime_r(&t, &local);
    return tw_time_to_seconds_utc(&local);
}
