// SPDX-License-Identifier: MIT
// The loader's log sink, for sc_dump: its messages go to standard error, so
// that standard output carries the dump alone. The executable's own
// definition is the one its code binds to; the base library is not linked.
#include "base_log.h"

#include <cstdarg>
#include <cstdio>

extern "C" int __wrap_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
    return n;
}
