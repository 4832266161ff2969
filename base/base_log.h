// SPDX-License-Identifier: MIT
// Log sink of the base library. Every message of the system goes through it.
#pragma once

extern "C" {
// printf-style: the compiler checks each message against its arguments.
int __wrap_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
}
