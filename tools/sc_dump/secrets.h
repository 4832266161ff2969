// SPDX-License-Identifier: MIT
// The profile's secrets: which keys they are, and what they print as. A dump
// or a report pasted into a ticket must not carry them unless asked.
#pragma once

// What a non-empty secret prints as, in the dump and in the reports.
#define SC_DUMP_MASK "********"

#include <cstddef>

// The secret keys, in the key list's order.
extern const char *const sc_dump_secret_keys[];
extern const size_t sc_dump_secret_count;

// Whether the key's value is a secret.
bool sc_dump_is_secret(const char *key);
