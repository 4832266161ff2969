// SPDX-License-Identifier: MIT
// The RTC's broken-down UTC time as seconds since the epoch, for the RTC
// module and its tests.
#pragma once

#include <ctime>

// Exactly what mktime gives for `tm` under the zone "UTC 0" (-1 when time_t
// cannot hold the time). A date and time of day within the calendar ranges
// the RTC driver hands out is counted without touching the process zone;
// anything else goes through mktime with TZ swapped for "UTC 0" and then
// restored as it was, set or unset.
time_t misc_rtc_utc_seconds(const struct tm *tm);
