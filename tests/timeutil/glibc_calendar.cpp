// SPDX-License-Identifier: MIT
#include "glibc_calendar.h"

static_assert(sizeof(time_t) == 8, "the oracle needs 64-bit time");

int64_t glibc_timegm(const struct tm *t)
{
    // timegm normalises the record it is given, so it works on a copy.
    struct tm copy = *t;
    return timegm(&copy);
}

void glibc_gmtime(int64_t seconds, struct tm *out)
{
    const time_t t = seconds;
    gmtime_r(&t, out);
}

struct tm glibc_utc(int year, int month, int day, int hour, int min, int sec)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    struct tm out;
    glibc_gmtime(glibc_timegm(&t), &out);
    return out;
}

int glibc_weekday(int year, int month, int day)
{
    return glibc_utc(year, month, day).tm_wday;
}

int glibc_days_in_month(int year, int month)
{
    // timegm carries month 13 into January of the next year.
    const struct tm first = glibc_utc(year, month, 1);
    const struct tm next = glibc_utc(year, month + 1, 1);
    return static_cast<int>((glibc_timegm(&next) - glibc_timegm(&first)) / 86400);
}
