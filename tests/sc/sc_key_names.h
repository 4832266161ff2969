// SPDX-License-Identifier: MIT
// The attribute names of the key table: a fixed key is read under its own
// name, a per-index key (a PTZ channel, a stream-buffer set) under its format
// filled with each index. One expansion for every test that writes or looks
// for the names a profile may carry.
#pragma once

#include "sc_schema.h"

#include <cstdio>
#include <string>
#include <vector>

inline bool sc_test_per_index(const sc_key_t &key)
{
    return key.kind == SC_KIND_PTZ_CHANNELS || key.kind == SC_KIND_STREAM_BUFFER;
}

// How many names a key is read under: ptz_channels for a PTZ key (the
// record holds SC_PTZ_CHANNELS_MAX; a profile says how many it has), both
// sets for a stream-buffer key, else one.
inline int sc_test_name_count(const sc_key_t &key, int ptz_channels = SC_PTZ_CHANNELS_MAX)
{
    if (key.kind == SC_KIND_PTZ_CHANNELS)
        return ptz_channels;
    return key.kind == SC_KIND_STREAM_BUFFER ? SC_STREAM_BUFFER_SETS : 1;
}

// The name of index i of a key; a fixed key's name whatever i.
inline std::string sc_test_key_name(const sc_key_t &key, int i)
{
    if (!sc_test_per_index(key))
        return key.key;
    char name[SC_KEY_NAME_MAX];
    std::snprintf(name, sizeof name, key.key, i);
    return name;
}

// Every key's names in the table's order, each key's in index order.
inline std::vector<std::string> sc_test_key_names(int ptz_channels = SC_PTZ_CHANNELS_MAX)
{
    std::vector<std::string> names;
    for (size_t k = 0; k < sc_key_count; ++k) {
        for (int i = 0; i < sc_test_name_count(sc_keys[k], ptz_channels); ++i)
            names.push_back(sc_test_key_name(sc_keys[k], i));
    }
    return names;
}
