// SPDX-License-Identifier: MIT
// The p2pagents list: "name(zone);name(zone);...".
#pragma once

#include "sc_config.h"

#include <cstdint>

// p2pagents is split in a buffer of this size; a longer value is cut to fit
// together with its terminator.
#define SC_P2PAGENTS_WORK_SIZE 1024

// Splits value into agents[*count] onward, adding 1 to *count per entry
// stored, up to SC_P2PAGENTS_MAX entries. A null or empty value stores nothing.
void sc_split_p2pagents(const char *value, sc_p2pagent_t *agents, int32_t *count);
