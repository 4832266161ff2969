// SPDX-License-Identifier: MIT
// The process time zone as a POSIX TZ string with an optional daylight-saving
// rule. The base library binds to tw_tz_set by its plain name.
#pragma once

#include <cstdint>

// A month-week-day daylight-saving rule; the times of day are local
// wall-clock times. Nothing here is range-checked: the values go into the TZ
// string as they are.
struct tw_dst_rule {
    int32_t enable;     // 0: the zone keeps standard time all year
    int32_t shift;      // hours the clock goes forward
    int32_t start_mon;  // 1-12
    int32_t start_week; // 1-5, 5 = the last one of the month
    int32_t start_wday; // 0 = Sunday
    int32_t start_hour;
    int32_t start_min;
    int32_t start_sec;
    int32_t end_mon;
    int32_t end_week;
    int32_t end_wday;
    int32_t end_hour;
    int32_t end_min;
    int32_t end_sec;
};

// Offsets follow POSIX: seconds added to local standard time to obtain UTC,
// positive west of Greenwich. Logs the string, then replaces TZ and calls
// tzset. Neither pointer may be null.
// Exported from the executable, whose own symbols are hidden otherwise.
extern "C" __attribute__((visibility("default"))) void tw_tz_set(const int *offset,
                                                                 const tw_dst_rule *rule);

// The offset during daylight saving, offset - 3600 * shift, wrapping in 32
// bits like every other sum of seconds in this module.
int32_t tw_dst_offset(int32_t offset, const tw_dst_rule *rule);
