// SPDX-License-Identifier: MIT
#include "fuzz_log.h"

#include "base_log.h"

#include <cstdarg>
#include <cstdio>

namespace
{

int g_count = 0;
std::string g_last;

} // namespace

extern "C" int __wrap_printf(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ++g_count;
    g_last.assign(text);
    return n;
}

int fuzz_log_count()
{
    return g_count;
}

const std::string &fuzz_log_last()
{
    return g_last;
}

void fuzz_log_reset()
{
    g_count = 0;
    g_last.clear();
}
