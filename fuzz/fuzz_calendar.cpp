// SPDX-License-Identifier: MIT
// tw_time_apply_zone and the calendar shifts on arbitrary field values: no
// crash and no undefined behaviour anywhere, and where the rules make the
// answer certain, that answer:
//  - the zone-free seconds agree with glibc's timegm modulo 2^32 for months
//    0-11 and years from 1 on;
//  - a seconds shift lands on gmtime of the wrapped sum, and shifting back
//    returns to the start, normalised;
//  - a day shift moves the zone-free seconds by exactly 86400 a day;
//  - every shift keeps tm_isdst and gives the same answer in place;
//  - the zone conversion moves by the standard offset, or by the
//    daylight-saving one when a rule applies.
#include "fuzz_check.h"
#include "fuzz_log.h"
#include "tw_calendar.h"
#include "tw_dst.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fuzzer/FuzzedDataProvider.h>

namespace
{

// A third of the draws stay in range, a third stray up to 1000 either side, and the rest are any
// int: for a month of 0 to 11 the middle case spans -1000 to 1011. Once the input runs out the
// provider returns the lowest value of a range, so short inputs give lo.
int pick_field(FuzzedDataProvider &in, int lo, int hi)
{
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        return in.ConsumeIntegralInRange<int>(lo, hi);
    case 1:
        return in.ConsumeIntegralInRange<int>(lo - 1000, hi + 1000);
    default:
        return in.ConsumeIntegral<int>();
    }
}

struct tm pick_tm(FuzzedDataProvider &in, int year_lo, int year_hi)
{
    struct tm t;
    // Clears what the nine draws below do not set, such as glibc's zone members.
    std::memset(&t, 0, sizeof t);
    t.tm_year = pick_field(in, year_lo, year_hi);
    t.tm_mon = pick_field(in, 0, 11);
    t.tm_mday = pick_field(in, 1, 31);
    t.tm_hour = pick_field(in, 0, 23);
    t.tm_min = pick_field(in, 0, 59);
    t.tm_sec = pick_field(in, 0, 60);
    t.tm_wday = pick_field(in, 0, 6);
    t.tm_yday = pick_field(in, 0, 365);
    t.tm_isdst = pick_field(in, -1, 1);
    return t;
}

// Unsigned, so the sums and differences the checks take wrap modulo 2^32 instead of overflowing.
uint32_t utc32(const struct tm *t)
{
    return static_cast<uint32_t>(tw_time_to_seconds_utc(t));
}

// Compares the nine standard fields one by one; memcmp would also see padding and the zone members
// that gmtime_r fills in.
bool same_fields(const struct tm &a, const struct tm &b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec &&
           a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday && a.tm_isdst == b.tm_isdst;
}

// gmtime of a 32-bit count, with the flag the shifts carry over.
struct tm gm_of(uint32_t seconds, int isdst)
{
    // Sign-extends the count: 0xFFFFFFFF becomes -1, which is 1969-12-31 23:59:59.
    const time_t t = static_cast<int32_t>(seconds);
    struct tm out;
    std::memset(&out, 0, sizeof out);
    gmtime_r(&t, &out);
    out.tm_isdst = isdst;
    return out;
}

void check_seconds_against_timegm(const struct tm &t)
{
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_year < 1 - 1900) {
        return;
    }
    // timegm normalises the struct it is given, so it works on a copy and t reaches utc32 with its
    // raw fields.
    struct tm copy = t;
    errno = 0;
    const time_t want = timegm(&copy);
    // -1 is also the true count for the last second of 1969, so only errno tells a failure from an
    // answer.
    if (want == static_cast<time_t>(-1) && errno != 0) {
        return;
    }
    FUZZ_CHECK(utc32(&t) == static_cast<uint32_t>(want));
}

void check_add_seconds(const struct tm &in, int seconds)
{
    struct tm out;
    // A known pattern, so that a refused call can be shown to have written nothing to out.
    std::memset(&out, 0x5A, sizeof out);
    const struct tm untouched = out;
    const int rc = tw_time_add_seconds(&in, seconds, &out);
    const uint32_t start = utc32(&in);
    // The shift must be refused exactly when the start, read as a signed 32-bit count, is
    // negative; the sum has no say in it.
    FUZZ_CHECK((rc == -1) == (static_cast<int32_t>(start) < 0));
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(&out, &untouched, sizeof out) == 0);
        return;
    }
    const uint32_t sum = start + static_cast<uint32_t>(seconds);
    FUZZ_CHECK(same_fields(out, gm_of(sum, in.tm_isdst)));

    struct tm same = in;
    FUZZ_CHECK(tw_time_add_seconds(&same, seconds, &same) == 0);
    FUZZ_CHECK(same_fields(same, out));

    // A negative sum is a valid result but not a valid start, so the way back would be refused.
    if (static_cast<int32_t>(sum) < 0) {
        return;
    }
    struct tm back;
    // Negated as unsigned because -INT_MIN overflows an int; here INT_MIN simply maps to itself,
    // which is its own inverse modulo 2^32.
    FUZZ_CHECK(tw_time_add_seconds(&out, static_cast<int>(0u - static_cast<uint32_t>(seconds)),
                                   &back) == 0);
    // Held against gmtime of the start, not against in, whose fields may be out of range: a tm_sec
    // of 60 comes back as second 0 of the next minute.
    FUZZ_CHECK(same_fields(back, gm_of(start, in.tm_isdst)));
}

void check_add_days(const struct tm &in, int days)
{
    struct tm out;
    const int rc = tw_time_add_days(&in, days, &out);
    // Checked before rc is looked at: even a failed day shift must have carried the flag over.
    FUZZ_CHECK(out.tm_isdst == in.tm_isdst);
    if (rc == 0) {
        // Negative days work through the wrap: -1 becomes 0xFFFFFFFF, and times 86400 that is
        // -86400 modulo 2^32.
        FUZZ_CHECK(utc32(&out) == utc32(&in) + static_cast<uint32_t>(days) * 86400u);
        struct tm same = in;
        FUZZ_CHECK(tw_time_add_days(&same, days, &same) == 0);
        FUZZ_CHECK(same_fields(same, out));
    }
}

// No independent answer is computed here; a successful shift must keep the flag and give the same
// fields when input and output are one struct.
void check_add_months_years(const struct tm &in, int months, int years)
{
    struct tm out;
    if (tw_time_add_months(&in, months, &out) == 0) {
        FUZZ_CHECK(out.tm_isdst == in.tm_isdst);
        struct tm same = in;
        FUZZ_CHECK(tw_time_add_months(&same, months, &same) == 0);
        FUZZ_CHECK(same_fields(same, out));
    }
    if (tw_time_add_years(&in, years, &out) == 0) {
        FUZZ_CHECK(out.tm_isdst == in.tm_isdst);
        struct tm same = in;
        FUZZ_CHECK(tw_time_add_years(&same, years, &same) == 0);
        FUZZ_CHECK(same_fields(same, out));
    }
}

void check_apply_zone(FuzzedDataProvider &in)
{
    // The caller's convention: full year, month 1-12.
    struct tm local = pick_tm(in, 1970, 2037);
    // Redraws the month, which pick_tm drew from 0 to 11.
    local.tm_mon = pick_field(in, 1, 12);
    tw_tz_info zone;
    // Half the offsets lie within 14 hours of UTC (14 * 3600 = 50400); the others are any 32-bit
    // value.
    zone.offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-50400, 50400)
                                   : in.ConsumeIntegral<int32_t>();
    zone.dst.enable = in.ConsumeIntegralInRange<int32_t>(0, 1);
    zone.dst.shift = in.ConsumeIntegralInRange<int32_t>(-2, 2);
    int32_t *rule[] = {&zone.dst.start_mon,  &zone.dst.start_week, &zone.dst.start_wday,
                       &zone.dst.start_hour, &zone.dst.start_min,  &zone.dst.start_sec,
                       &zone.dst.end_mon,    &zone.dst.end_week,   &zone.dst.end_wday,
                       &zone.dst.end_hour,   &zone.dst.end_min,    &zone.dst.end_sec};
    const int lo[] = {1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    const int hi[] = {12, 5, 6, 23, 59, 59, 12, 5, 6, 23, 59, 59};
    for (size_t i = 0; i < sizeof rule / sizeof rule[0]; ++i) {
        *rule[i] = pick_field(in, lo[i], hi[i]);
    }

    // The call rewrites local to years since 1900 and months from 0, so the fields as passed in
    // are saved for the checks below.
    const struct tm given = local;
    struct tm out;
    std::memset(&out, 0x5A, sizeof out);
    const struct tm untouched = out;
    const int rc = tw_time_apply_zone(&local, &out, &zone);

    // Subtracted as unsigned, since a drawn year near INT_MIN would overflow an int.
    FUZZ_CHECK(local.tm_year == static_cast<int>(static_cast<uint32_t>(given.tm_year) - 1900u));
    FUZZ_CHECK(local.tm_mon == static_cast<int>(static_cast<uint32_t>(given.tm_mon) - 1u));
    FUZZ_CHECK((rc == -1) == (static_cast<int32_t>(utc32(&local)) < 0));
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(&out, &untouched, sizeof out) == 0);
        return;
    }
    FUZZ_CHECK(out.tm_isdst == given.tm_isdst);
    const uint32_t moved = utc32(&out) - utc32(&local);
    const uint32_t standard = static_cast<uint32_t>(zone.offset);
    const uint32_t daylight = static_cast<uint32_t>(tw_dst_offset(zone.offset, &zone.dst));
    const bool rule_applies = zone.dst.enable != 0 && (given.tm_isdst == 0 || given.tm_isdst == 1);
    if (rule_applies) {
        // Either offset passes, as this check does not work out whether the date falls inside the
        // rule's period.
        FUZZ_CHECK(moved == standard || moved == daylight);
    } else {
        FUZZ_CHECK(moved == standard);
    }
}

void check_weekdays(FuzzedDataProvider &in)
{
    const int year = pick_field(in, 1, 9999);
    const int month = pick_field(in, 1, 12);
    const int weekday = pick_field(in, 0, 6);
    const int n = pick_field(in, 0, 6);
    const int day = tw_nth_weekday(year, month, weekday, n);
    const int days = daysofmonth(year, month);
    // Holds for any arguments, however far out of range; 0 is accepted as naming no day.
    FUZZ_CHECK(day >= 0 && day <= days);
    (void)tw_day_of_week(year, month, pick_field(in, 1, 31));
    // Only a real weekday and an n from 1 up pin the answer down, so only then must the day fall
    // on that weekday.
    if (day != 0 && n >= 1 && weekday >= 0 && weekday <= 6) {
        FUZZ_CHECK(tw_day_of_week(year, month, day) == weekday);
    }
}

// Swapping the arguments must flip the sign of both comparisons. The calls with discarded results
// are run only for crashes and sanitizer reports.
void check_compare(const struct tm &a, const struct tm &b, int tolerance)
{
    FUZZ_CHECK(tw_time_compare(&a, &b) == -tw_time_compare(&b, &a));
    FUZZ_CHECK(tw_time_compare_hms(&a, &b) == -tw_time_compare_hms(&b, &a));
    // A tolerance may turn a difference into 0 but never change its sign.
    const int within = tw_time_compare_within(&a, &b, tolerance);
    FUZZ_CHECK(within == 0 || within == tw_time_compare(&a, &b));
    (void)tw_time_diff(&a, &b);
    (void)tw_time_range_overlap(&a, &b, &b, &a);
    (void)tw_time_to_seconds(&a);
    (void)tw_local_seconds(static_cast<time_t>(static_cast<int32_t>(utc32(&a))));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // mktime and localtime in the shifts' neighbours: a fixed zone, so that a
    // finding replays the same way anywhere.
    setenv("TZ", "GMT+5:00:00DST+4:00:00,M3.2.0/02:00:00,M11.1.0/02:00:00", 1);
    // Makes the C library read the TZ value just set.
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    fuzz_log_reset();
    // Years since 1900, so 1970 to 2037, the full years a signed 32-bit count covers from its
    // epoch.
    const struct tm a = pick_tm(in, 70, 137);
    const struct tm b = pick_tm(in, 70, 137);

    check_seconds_against_timegm(a);
    check_add_seconds(a, in.ConsumeIntegral<int>());
    // 30000 days are 2592000000 seconds, more than 2^31, so a shift can leave the signed 32-bit
    // range.
    check_add_days(a, in.ConsumeIntegralInRange<int>(-30000, 30000));
    check_add_months_years(a, in.ConsumeIntegralInRange<int>(-1000, 1000),
                           in.ConsumeIntegralInRange<int>(-100, 100));
    check_compare(a, b, in.ConsumeIntegral<int>());
    check_weekdays(in);
    check_apply_zone(in);
    return 0;
}
