// SPDX-License-Identifier: MIT
// Log lines that carry a time_t.
//
// On the device time_t is a 32-bit int, and each such line has its own
// conversion, "%d" or "%ld", whose bytes log readers know. Where time_t is
// wider (a 64-bit host, or a 32-bit build with 64-bit time) the line keeps its
// text and prints the whole value with "%lld". Both formats stay literals, so
// the compiler checks each against its arguments.
#pragma once

#include "base_log.h"

#include <ctime>

// The type that each of the device's conversions takes.
#define MISC_TIME_T_DEVICE_TYPE_d int
#define MISC_TIME_T_DEVICE_TYPE_ld long

// Logs HEAD, then the time T with the device's conversion CONV (d or ld), then
// TAIL. The arguments after T are those of HEAD's own conversions, which come
// before the time in the line.
#define MISC_LOG_TIME_T(head, conv, tail, t, ...)                                                  \
    ((sizeof(time_t) == sizeof(int))                                                               \
         ? __wrap_printf(head "%" #conv tail, ##__VA_ARGS__, (MISC_TIME_T_DEVICE_TYPE_##conv)(t))  \
         : __wrap_printf(head "%lld" tail, ##__VA_ARGS__, (long long)(t)))
