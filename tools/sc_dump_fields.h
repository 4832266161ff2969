// The names under which sc_dump prints the record: one entry per entry of
// sc_keys[], at the same index, generated from the same key list.
#pragma once

#include <cstddef>

struct sc_dump_field_t {
    // The field's name; a text whose key is not a valid field name (class)
    // prints under its key, as profile writers know it by that.
    const char *name;
    // The second field of the p2pagents entry (its count), else null.
    const char *count_name;
};

extern const sc_dump_field_t sc_dump_fields[];
extern const size_t sc_dump_field_count;

// Keys whose value the dump and its reports mask unless asked not to.
bool sc_dump_is_secret(const char *key);
