// SPDX-License-Identifier: MIT
// The names: each field of the record as sc_dump prints it (one entry per
// entry of sc_keys[], at the same index), and every attribute name the loader
// asks for, both generated from the key list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct sc_dump_field_t {
    // The field's name; a text whose key is not a valid field name (class)
    // prints under its key, as profile writers know it by that.
    const char *name;
    // The second field of the p2pagents entry (its count), else null.
    const char *count_name;
};

extern const sc_dump_field_t sc_dump_fields[];
extern const size_t sc_dump_field_count;

// Every attribute name the loader can ask for, in reading order, with the
// index in sc_keys[] of the entry that reads it: the PTZ channel keys for
// every entry of their array (channel_num decides which are read), the
// stream-buffer keys of both sets, and board_type twice.
struct sc_dump_name_t {
    std::string name;
    size_t key;
};
const std::vector<sc_dump_name_t> &sc_dump_names();

// The attribute whose value bounds the PTZ channel keys read (channel_num).
const char *sc_dump_ptz_bound_name();
