// SPDX-License-Identifier: MIT
// The stand-in for the device's base library, for the tests only (a device
// has its own): the log sink writes each message to standard output exactly
// as formatted, with no prefix, and flushes at once so that the log survives
// an abrupt end of the process.
#include "base_log.h"

#include <cstdarg>
#include <cstdio>

extern "C" int __wrap_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = std::vfprintf(stdout, format, ap);
    va_end(ap);
    std::fflush(stdout);
    return n;
}
