// SPDX-License-Identifier: MIT
// glibc's own calendar, the independent answer the tests compare with. Built
// with 64-bit time on every platform, so that years such as 1900 and 2100 work
// on the 32-bit device too; hence no time_t in this interface.
#pragma once

#include <cstdint>
#include <ctime>

// timegm of a copy of t.
int64_t glibc_timegm(const struct tm *t);
// gmtime_r of seconds.
void glibc_gmtime(int64_t seconds, struct tm *out);
// A normalised UTC record for a full year, month 1-12 and day.
struct tm glibc_utc(int year, int month, int day, int hour = 0, int min = 0, int sec = 0);
// 0 = Sunday.
int glibc_weekday(int year, int month, int day);
int glibc_days_in_month(int year, int month);
