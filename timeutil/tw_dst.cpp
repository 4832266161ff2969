// SPDX-License-Identifier: MIT
// Local time to UTC under a month-week-day daylight-saving rule.
#include "tw_dst.h"

#include "tw_calendar.h"

namespace
{

// A transition instant in the caller's convention: full year, month 1-12.
struct tm transition(int year, int month, int day, int hour, int min, int sec)
{
    struct tm t = {};
    t.tm_year = year;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return t;
}

// The decision rests on the local wall clock alone and on the rule for the
// local time's own year. Both transition instants count as daylight saving:
// the skipped hour belongs to it from the start on, and the hour that occurs
// twice belongs to it up to the end.
bool in_daylight_saving(const struct tm &local, const tw_dst_rule &r)
{
    if (r.enable == 0)
        return false;
    if (local.tm_isdst != 0 && local.tm_isdst != 1)
        return false;

    const int year = local.tm_year;
    const int start_day = tw_nth_weekday(year, r.start_mon, r.start_wday, r.start_week);
    const int end_day = tw_nth_weekday(year, r.end_mon, r.end_wday, r.end_week);
    if (r.start_mon == r.end_mon && start_day == end_day)
        return false;

    const struct tm start =
        transition(year, r.start_mon, start_day, r.start_hour, r.start_min, r.start_sec);
    const struct tm end = transition(year, r.end_mon, end_day, r.end_hour, r.end_min, r.end_sec);
    const bool after_start = tw_time_compare(&local, &start) >= 0;
    const bool before_end = tw_time_compare(&local, &end) <= 0;

    const int order = tw_time_compare(&start, &end);
    if (order > 0) // the period spans the turn of the year (southern hemisphere)
        return after_start || before_end;
    if (order < 0)
        return after_start && before_end;
    return false;
}

} // namespace

int tw_time_apply_zone(struct tm *local, struct tm *out, const tw_tz_info *zone)
{
    const bool dst = in_daylight_saving(*local, zone->dst);

    // Wrapping like every other sum of this module, so that a year or month
    // at the edge of int gives a time the shift then judges, not overflow.
    local->tm_year = static_cast<int>(static_cast<uint32_t>(local->tm_year) - 1900u);
    local->tm_mon = static_cast<int>(static_cast<uint32_t>(local->tm_mon) - 1u);

    const int32_t delta = dst ? tw_dst_offset(zone->offset, &zone->dst) : zone->offset;
    return tw_time_add_seconds(local, delta, out) == 0 ? 0 : -1;
}
