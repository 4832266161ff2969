// SPDX-License-Identifier: MIT
// What the program takes from its C library, one line per question, so that
// two C libraries on one core can be compared line by line
// (scripts/c-library-probe.sh). It never sets the clock.
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// The texts of the profile's tests where a 32-bit and a 64-bit long part.
static const char *const INTS[] = {
    "4294967296",
    "2147483648",
    "-2147483649",
    "99999999999999999999",
    "-99999999999999999999",
    " +4294967297x",
    "\t-4294967297 7",
    "8589934592",
    "18446744073709551617",
    "0x10",
};

static const char *const DOUBLES[] = {"1e400", "-1e400", "1e-400", "0x1p3",
                                      "nan",   "inf",    "1.5e",   ".5"};

// Zones as the time-zone setter writes them, the UTC swap of the RTC read,
// and rules outside the ranges, which the setter writes unchanged.
static const char *const ZONES[] = {
    "UTC 0",
    "GMT+8:00:00",
    "GMT-5:30:00",
    "GMT+5:00:00DST+4:00:00,M3.2.0/02:00:00,M11.1.0/02:00:00",
    "GMT-1:00:00DST-2:00:00,M3.5.0/02:00:00,M10.5.0/03:00:00",
    "GMT-10:00:00DST-11:00:00,M10.1.0/02:00:00,M4.1.0/03:00:00",
    "GMT+30:00:00",
    "GMT+8:00:00DST+7:00:00,M13.1.0/02:00:00,M11.1.0/02:00:00",
    "GMT+8:00:00DST+7:00:00,M3.6.0/02:00:00,M11.1.0/02:00:00",
    "GMT+8:00:00DST+7:00:00,M3.2.0/30:00:00,M11.1.0/02:00:00",
};

// 2025-01-15 and 2025-07-15 at noon UTC: winter and summer in both halves.
static const long long TIMES[] = {1736942400LL, 1752580800LL};

static void ints(void)
{
    for (size_t i = 0; i < sizeof INTS / sizeof *INTS; ++i) {
        int v = 12345;
        errno = 0;
        const int n = sscanf(INTS[i], "%d", &v);
        printf("sscanf %%d  %-24s -> %d items, %d\n", INTS[i], n, v);
    }
}

static void doubles(void)
{
    for (size_t i = 0; i < sizeof DOUBLES / sizeof *DOUBLES; ++i) {
        double v = 0.25;
        const int n = sscanf(DOUBLES[i], "%lf", &v);
        printf("sscanf %%lf %-24s -> %d items, %.17g\n", DOUBLES[i], n, v);
    }
}

static void zones(void)
{
    for (size_t i = 0; i < sizeof ZONES / sizeof *ZONES; ++i) {
        setenv("TZ", ZONES[i], 1);
        tzset();
        for (size_t j = 0; j < sizeof TIMES / sizeof *TIMES; ++j) {
            const time_t t = (time_t)TIMES[j];
            struct tm tm;
            memset(&tm, 0, sizeof tm);
            localtime_r(&t, &tm);
            struct tm back = tm;
            back.tm_isdst = -1;
            const long long again = (long long)mktime(&back);
            printf("TZ=%-58s %lld -> %04d-%02d-%02d %02d:%02d:%02d dst=%d %s, mktime back %lld\n",
                   ZONES[i], TIMES[j], tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min, tm.tm_sec, tm.tm_isdst, tm.tm_zone ? tm.tm_zone : "(none)", again);
        }
    }
    unsetenv("TZ");
    tzset();
}

static void widths(void)
{
    printf("sizeof time_t %u, long %u\n", (unsigned)sizeof(time_t), (unsigned)sizeof(long));
    // The RTC read's conversion of 2040-01-01 00:00:00 in UTC.
    setenv("TZ", "UTC 0", 1);
    tzset();
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_year = 140;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    errno = 0;
    const long long t = (long long)mktime(&tm);
    printf("mktime 2040-01-01 UTC -> %lld (errno %s)\n", t, errno ? strerror(errno) : "0");
}

int main(void)
{
    ints();
    doubles();
    zones();
    widths();
    return 0;
}
