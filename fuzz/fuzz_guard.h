// SPDX-License-Identifier: MIT
// Guard zones around a record under test: the sanitizer cannot see a write
// that runs from one member of a struct into the next, so the record sits
// between bytes that only such a write can change.
#pragma once

#include <cstddef>

const unsigned char FUZZ_GUARD = 0xA5;

inline bool fuzz_guard_intact(const unsigned char *zone, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (zone[i] != FUZZ_GUARD) {
            return false;
        }
    }
    return true;
}
