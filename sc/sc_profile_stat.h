// SPDX-License-Identifier: MIT
// What the loader needs of a profile file's status: its type and its size,
// never its times.
#pragma once

#include <cstdint>

struct sc_profile_stat_t {
    uint32_t type; // the S_IFMT bits of its mode
    uint64_t size; // in bytes
};

// stat and fstat, for these two fields: 0, or -1 with errno set.
int sc_profile_stat(const char *path, sc_profile_stat_t *out);
int sc_profile_fstat(int fd, sc_profile_stat_t *out);
