// SPDX-License-Identifier: MIT
// Small helpers shared by the time-utility tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// Every field the routines may write, as one readable line, so that a
// mismatch shows in full.
inline std::string tm_text(const struct tm &t)
{
    char text[128];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d wday=%d yday=%d isdst=%d",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_wday, t.tm_yday, t.tm_isdst);
    return text;
}

// Runs f with standard output captured and returns what it wrote. f must not
// assert: a failure reported while the capture runs would vanish with it.
template <typename F> std::string log_of(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// The process zone, as any caller of the system library would set it.
inline void use_zone(const char *tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

// The US-style rule in POSIX form: local standard time UTC-5, daylight saving
// from the second Sunday of March to the first Sunday of November.
const char US_EASTERN_TZ[] = "GMT+5:00:00DST+4:00:00,M3.2.0/02:00:00,M11.1.0/02:00:00";
