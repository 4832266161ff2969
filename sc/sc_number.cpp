// SPDX-License-Identifier: MIT
// The profile's numbers: see sc_number.h.
#include "sc_number.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>

bool sc_number_int(const char *text, int *value)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    // isspace() of the C locale, the one a program that never calls
    // setlocale runs in.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    // strtol's magnitude: at most LONG_MAX, or one more for a negative
    // number; past it the result is the limit, whatever digits follow.
    const unsigned long limit = negative ? 0ul - static_cast<unsigned long>(LONG_MIN)
                                         : static_cast<unsigned long>(LONG_MAX);
    const unsigned long cutoff = limit / 10;
    const unsigned cutlim = static_cast<unsigned>(limit % 10);
    unsigned long magnitude = 0;
    bool over = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = *p - '0';
        if (magnitude > cutoff || (magnitude == cutoff && digit > cutlim)) {
            over = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (over) {
        magnitude = limit;
    }
    // Both conversions wrap modulo the width, as GCC defines them (and C++20
    // requires): 0 - 2^63 is LONG_MIN, and a long becomes an int by its low
    // 32 bits, as scanf stores %d.
    const long number = static_cast<long>(negative ? 0ul - magnitude : magnitude);
    *value = static_cast<int>(number);
    return true;
}

bool sc_number_double(const char *text, double *value)
{
    // scanf gathers a number's characters in a buffer that grows on the heap
    // past a kilobyte; when it cannot grow, scanf gives EOF with ENOMEM, which
    // no text without memory trouble gives.
    errno = 0;
    double number;
    const int converted = std::sscanf(text, "%lf", &number);
    if (converted == 1) {
        *value = number;
        return true;
    }
    if (converted == EOF && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    return false;
}
