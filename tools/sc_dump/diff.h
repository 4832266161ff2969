// SPDX-License-Identifier: MIT
// sc_dump --diff OLD NEW: what the device does otherwise with NEW than with
// OLD. First what changes at boot, then every field whose value on the device
// changes (in the device's reading: " 1" and "1" are one value, and a text
// cut to its field shows as the bytes kept), then the attributes that only
// one file has.
#pragma once

#include "sc_dump/options.h"

// Checks both files (their reports go to standard error as for any file),
// prints the comparison on standard output, and gives the exit status: 0 the
// device does the same with both, 1 it does not, 2 a file cannot be opened
// or read (or the comparison could not be written).
int sc_dump_diff(const char *old_file, const char *new_file, const sc_dump_options_t &options);
