// SPDX-License-Identifier: MIT
// The printed names of the record's fields and every attribute name the loader
// asks for, generated from the key list (see names.h).
#include "sc_dump/names.h"

#include "sc_schema.h"

#include <cstdio>
#include <cstring>

const sc_dump_field_t sc_dump_fields[] = {
#define SC_KEYS_EVERY_KIND
#define SC_TEXT(field, width) {#field, nullptr},
#define SC_TEXT_KEY(field, key, width) {key, nullptr},
#define SC_INT(field) {#field, nullptr},
#define SC_INT_KEY(field, key) {#field, nullptr},
#define SC_SENSOR(field) {#field, nullptr},
#define SC_DOUBLE(field) {#field, nullptr},
#define SC_PTZ_CHANNELS(field, key_format, bound_field) {#field, nullptr},
#define SC_STREAM_BUFFER(stem) {"sb_" #stem, nullptr},
#define SC_P2PAGENTS(field, count_field) {#field, #count_field},
#define SC_SALES_CHANNEL(field) {#field, nullptr},
#include "sc_keys.def"
};

const size_t sc_dump_field_count = sizeof(sc_dump_fields) / sizeof(sc_dump_fields[0]);

const std::vector<sc_dump_name_t> &sc_dump_names()
{
    // Built on the first call and kept; callers share the one vector by reference.
    static const std::vector<sc_dump_name_t> names = [] {
        std::vector<sc_dump_name_t> v;
        for (size_t k = 0; k < sc_key_count; ++k) {
            const sc_key_t &key = sc_keys[k];
            // key.size is in bytes: a PTZ array of 32 bytes gives 32 / 4 = 8 names. Zero marks a
            // key that is used as written.
            const int copies = key.kind == SC_KIND_PTZ_CHANNELS
                                   ? static_cast<int>(key.size / sizeof(int32_t))
                               : key.kind == SC_KIND_STREAM_BUFFER ? SC_STREAM_BUFFER_SETS
                                                                   : 0;
            if (copies == 0) {
                v.push_back({key.key, k});
                continue;
            }
            for (int i = 0; i < copies; ++i) {
                char name[SC_KEY_NAME_MAX];
                // Here key.key is a printf format that takes the index, counted from 0.
                std::snprintf(name, sizeof(name), key.key, i);
                v.push_back({name, k});
            }
        }
        return v;
    }();
    return names;
}

const char *sc_dump_ptz_bound_name()
{
    for (size_t k = 0; k < sc_key_count; ++k) {
        for (size_t bound = 0; sc_keys[k].kind == SC_KIND_PTZ_CHANNELS && bound < sc_key_count;
             ++bound) {
            if (sc_keys[bound].kind == SC_KIND_INT && sc_keys[bound].offset == sc_keys[k].aux) {
                return sc_keys[bound].key;
            }
        }
    }
    return "";
}
