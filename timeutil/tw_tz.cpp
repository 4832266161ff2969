// SPDX-License-Identifier: MIT
// Builds the POSIX TZ string of a zone and applies it to the process.
#include "tw_tz.h"

#include "base_log.h"
#include "tw_calendar_core.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{

// Unsigned, for the magnitudes and the wrapping sums below.
const uint32_t SECONDS_PER_HOUR = TW_SECONDS_PER_HOUR;
const uint32_t SECONDS_PER_MINUTE = TW_SECONDS_PER_MINUTE;

// Large enough for any 32-bit offset; the widest, "-596523:14:08", has 13.
struct OffsetText {
    char text[32];
};

// "+8:00:00", "-5:30:00": the sign is always written (zero counts as "+") and
// the hours are not padded. The magnitude is taken unsigned so that the most
// negative offset has one too.
OffsetText offset_text(int32_t v)
{
    const uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    OffsetText out;
    std::snprintf(out.text, sizeof out.text, "%c%u:%02u:%02u", v < 0 ? '-' : '+',
                  static_cast<unsigned>(magnitude / SECONDS_PER_HOUR),
                  static_cast<unsigned>(magnitude % SECONDS_PER_HOUR / SECONDS_PER_MINUTE),
                  static_cast<unsigned>(magnitude % SECONDS_PER_MINUTE));
    return out;
}

// A rule whose start and end fall on the same month-week-day would make both
// transitions the same day, so it is written as no rule at all, whatever the
// times of day say.
bool has_transitions(const tw_dst_rule &r)
{
    if (r.enable == 0)
        return false;
    return r.start_mon != r.end_mon || r.start_week != r.end_week || r.start_wday != r.end_wday;
}

} // namespace

int32_t tw_dst_offset(int32_t offset, const tw_dst_rule *rule)
{
    const uint32_t forward = SECONDS_PER_HOUR * static_cast<uint32_t>(rule->shift);
    return static_cast<int32_t>(static_cast<uint32_t>(offset) - forward);
}

extern "C" void tw_tz_set(const int *offset, const tw_dst_rule *rule)
{
    char tz[256] = {};
    const int32_t standard = *offset;
    const tw_dst_rule &r = *rule;

    if (!has_transitions(r)) {
        std::snprintf(tz, sizeof tz, "GMT%s", offset_text(standard).text);
    } else {
        std::snprintf(tz, sizeof tz, "GMT%sDST%s,M%d.%d.%d/%02d:%02d:%02d,M%d.%d.%d/%02d:%02d:%02d",
                      offset_text(standard).text, offset_text(tw_dst_offset(standard, rule)).text,
                      r.start_mon, r.start_week, r.start_wday, r.start_hour, r.start_min,
                      r.start_sec, r.end_mon, r.end_week, r.end_wday, r.end_hour, r.end_min,
                      r.end_sec);
    }

    // Logged first, so the log names the zone even if what follows misbehaves.
    __wrap_printf("time zone:%s\n", tz);
    setenv("TZ", tz, 1);
    tzset();
}
