// SPDX-License-Identifier: MIT
// tw_tz_set on arbitrary offsets and rules, then glibc reading the string it
// built: the local-time conversions must not fail on it, and for a rule
// within the ranges that POSIX and glibc take, glibc must see the zone we
// meant.
#include "fuzz_check.h"
#include "fuzz_log.h"
#include "tw_tz.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace
{

bool in_range(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// glibc reads an offset's hours up to 24 and the transition fields in the
// POSIX ranges; within them the string means exactly what it says.
bool offset_readable(int64_t seconds)
{
    return seconds >= -24 * 3600 && seconds <= 24 * 3600;
}

bool transition_readable(int32_t mon, int32_t week, int32_t wday, int32_t hour, int32_t min,
                         int32_t sec)
{
    return in_range(mon, 1, 12) && in_range(week, 1, 5) && in_range(wday, 0, 6) &&
           in_range(hour, 0, 23) && in_range(min, 0, 59) && in_range(sec, 0, 59);
}

int32_t pick(FuzzedDataProvider &in)
{
    // Mostly values near the ranges that mean something, sometimes anything.
    if (in.ConsumeBool()) {
        return in.ConsumeIntegralInRange<int32_t>(-2, 25);
    }
    return in.ConsumeIntegral<int32_t>();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    unsetenv("TZ");
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    int offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-90000, 90000)
                                  : in.ConsumeIntegral<int>();
    tw_dst_rule rule;
    rule.enable = in.ConsumeIntegralInRange<int32_t>(-1, 1);
    rule.shift = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-3, 3)
                                  : in.ConsumeIntegral<int32_t>();
    int32_t *fields[] = {&rule.start_mon, &rule.start_week, &rule.start_wday, &rule.start_hour,
                         &rule.start_min, &rule.start_sec,  &rule.end_mon,    &rule.end_week,
                         &rule.end_wday,  &rule.end_hour,   &rule.end_min,    &rule.end_sec};
    for (int32_t *f : fields) {
        *f = pick(in);
    }

    fuzz_log_reset();
    tw_tz_set(&offset, &rule);

    const char *tz = std::getenv("TZ");
    FUZZ_CHECK(tz != nullptr);
    FUZZ_CHECK(std::strlen(tz) < 256);
    FUZZ_CHECK(std::strncmp(tz, "GMT", 3) == 0);
    FUZZ_CHECK(fuzz_log_count() == 1);
    FUZZ_CHECK(fuzz_log_last() == std::string("time zone:") + tz + "\n");

    const bool long_form =
        rule.enable != 0 && (rule.start_mon != rule.end_mon || rule.start_week != rule.end_week ||
                             rule.start_wday != rule.end_wday);
    FUZZ_CHECK((std::strstr(tz, "DST") != nullptr) == long_form);

    // Whatever the string, glibc converts under it.
    const time_t instants[] = {0,
                               1562112000,
                               1709999999,
                               1730600000,
                               INT32_MAX,
                               INT32_MIN,
                               static_cast<time_t>(in.ConsumeIntegral<int32_t>())};
    struct tm probe_at[sizeof instants / sizeof instants[0]];
    bool converted[sizeof instants / sizeof instants[0]];
    for (size_t i = 0; i < sizeof instants / sizeof instants[0]; ++i) {
        converted[i] = localtime_r(&instants[i], &probe_at[i]) != nullptr;
        if (converted[i]) {
            struct tm copy = probe_at[i];
            (void)mktime(&copy);
        }
    }

    const int64_t dst_offset =
        static_cast<int64_t>(offset) - 3600 * static_cast<int64_t>(rule.shift);
    const bool readable =
        offset_readable(offset) &&
        (!long_form || (offset_readable(dst_offset) &&
                        transition_readable(rule.start_mon, rule.start_week, rule.start_wday,
                                            rule.start_hour, rule.start_min, rule.start_sec) &&
                        transition_readable(rule.end_mon, rule.end_week, rule.end_wday,
                                            rule.end_hour, rule.end_min, rule.end_sec)));
    if (!readable) {
        return 0;
    }
    FUZZ_CHECK(std::strcmp(tzname[0], "GMT") == 0);
    if (long_form) {
        FUZZ_CHECK(std::strcmp(tzname[1], "DST") == 0);
    }
    // East of UTC is positive in tm_gmtoff, the opposite of the POSIX sign.
    for (size_t i = 0; i < sizeof instants / sizeof instants[0]; ++i) {
        if (!converted[i]) {
            continue;
        }
        const long east = probe_at[i].tm_gmtoff;
        if (probe_at[i].tm_isdst > 0) {
            FUZZ_CHECK(long_form && east == -dst_offset);
        } else {
            FUZZ_CHECK(east == -static_cast<long>(offset));
        }
    }
    return 0;
}
