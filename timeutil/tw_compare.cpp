// SPDX-License-Identifier: MIT
// Ordering of broken-down times, field by field, and their distance in
// seconds through the process zone.
#include "tw_calendar.h"

#include <cstdlib>

namespace
{

using Field = int tm::*;

const Field DATE_AND_TIME[] = {&tm::tm_year, &tm::tm_mon, &tm::tm_mday,
                               &tm::tm_hour, &tm::tm_min, &tm::tm_sec};
const Field TIME_OF_DAY[] = {&tm::tm_hour, &tm::tm_min, &tm::tm_sec};

int compare_int(int a, int b)
{
    if (a > b)
        return 1;
    return a < b ? -1 : 0;
}

// The first field that differs decides.
template <size_t N> int compare_fields(const struct tm *a, const struct tm *b, const Field (&f)[N])
{
    for (const Field field : f) {
        const int c = compare_int(a->*field, b->*field);
        if (c != 0)
            return c;
    }
    return 0;
}

bool hms_within(const struct tm *t, const struct tm *begin, const struct tm *end)
{
    return tw_time_compare_hms(t, begin) >= 0 && tw_time_compare_hms(t, end) <= 0;
}

} // namespace

int tw_time_compare(const struct tm *a, const struct tm *b)
{
    return compare_fields(a, b, DATE_AND_TIME);
}

int tw_time_compare_year(const struct tm *a, const struct tm *b)
{
    return compare_int(a->tm_year, b->tm_year);
}

int tw_time_compare_month(const struct tm *a, const struct tm *b)
{
    return compare_int(a->tm_mon, b->tm_mon);
}

int tw_time_compare_day(const struct tm *a, const struct tm *b)
{
    return compare_int(a->tm_mday, b->tm_mday);
}

int tw_time_compare_wday(const struct tm *a, const struct tm *b)
{
    return compare_int(a->tm_wday, b->tm_wday);
}

int tw_time_compare_hms(const struct tm *a, const struct tm *b)
{
    return compare_fields(a, b, TIME_OF_DAY);
}

int tw_time_range_overlap(const struct tm *a_begin, const struct tm *a_end,
                          const struct tm *b_begin, const struct tm *b_end)
{
    if (a_begin == nullptr || a_end == nullptr || b_begin == nullptr || b_end == nullptr)
        return 0;
    // Two ranges overlap exactly when one of them has an end inside the other.
    if (hms_within(a_begin, b_begin, b_end) || hms_within(a_end, b_begin, b_end) ||
        hms_within(b_begin, a_begin, a_end) || hms_within(b_end, a_begin, a_end))
        return 1;
    return 0;
}

int32_t tw_time_diff(const struct tm *a, const struct tm *b)
{
    // mktime normalises its argument; the callers' records stay as they are.
    struct tm copy = *a;
    const time_t sa = tw_mktime32(&copy);
    // Failure (-1) and instants before 1970 cannot be told apart here.
    if (sa < 0)
        return TW_TIME_DIFF_FAILED;
    copy = *b;
    const time_t sb = tw_mktime32(&copy);
    if (sb < 0)
        return TW_TIME_DIFF_FAILED;
    return static_cast<int32_t>(static_cast<uint32_t>(sb) - static_cast<uint32_t>(sa));
}

int tw_time_compare_within(const struct tm *a, const struct tm *b, int tolerance)
{
    // 64 bits: the magnitude of the most negative difference has no int.
    const int64_t d = tw_time_diff(a, b);
    if (std::llabs(d) <= tolerance)
        return 0;
    return tw_time_compare(a, b);
}
