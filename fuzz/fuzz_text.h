// SPDX-License-Identifier: MIT
// The invariant of every fixed-width text field: terminated within its width,
// and nothing but zeros after the terminator.
#pragma once

#include <cstddef>
#include <cstring>

inline bool fuzz_text_well_formed(const char *field, size_t width)
{
    const size_t len = strnlen(field, width);
    if (len >= width) {
        return false;
    }
    for (size_t i = len; i < width; ++i) {
        if (field[i] != '\0') {
            return false;
        }
    }
    return true;
}

// The field holds exactly the first width - 1 characters of value (all of it
// when shorter).
inline bool fuzz_text_holds(const char *field, size_t width, const char *value)
{
    const size_t len = strnlen(value, width - 1);
    return fuzz_text_well_formed(field, width) && strnlen(field, width) == len &&
           std::memcmp(field, value, len) == 0;
}
