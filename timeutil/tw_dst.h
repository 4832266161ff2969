// SPDX-License-Identifier: MIT
// Local time to UTC by the device's zone record, by calendar arithmetic
// alone: neither TZ nor the system library's zone is consulted.
#pragma once

#include "tw_tz.h"

#include <cstdint>
#include <ctime>

struct tw_tz_info {
    int32_t offset; // as for tw_tz_set: added to local standard time gives UTC
    tw_dst_rule dst;
};

// local holds a full year in tm_year and a month 1-12 in tm_mon, and is
// rewritten in place to years since 1900 and months 0-11. out receives the UTC
// time with local's tm_isdst. A tm_isdst other than 0 or 1 skips the
// daylight-saving rule. 0 on success, -1 when the shift fails (out untouched).
int tw_time_apply_zone(struct tm *local, struct tm *out, const tw_tz_info *zone);
