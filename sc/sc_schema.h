// SPDX-License-Identifier: MIT
// The key table: sc_keys.def as data, one entry per key in reading order, each
// with where its value lands in sc_config_t. The loader walks it; tools that
// list or check profiles can walk the same table.
#pragma once

#include "sc_config.h"

#include <cstddef>
#include <cstdint>

enum sc_kind_t : uint8_t {
    SC_KIND_TEXT,          // size: field width
    SC_KIND_INT,           //
    SC_KIND_SENSOR,        // integer that is always written
    SC_KIND_DOUBLE,        //
    SC_KIND_PTZ_CHANNELS,  // key: format with %d; size: array bytes; aux: offset of the bound
    SC_KIND_STREAM_BUFFER, // key: format with %d for the set; size: array bytes
    SC_KIND_P2PAGENTS,     // size: table bytes; aux: offset of the count
    SC_KIND_SALES_CHANNEL, //
};

struct sc_key_t {
    const char *key; // attribute name, or a printf format for per-index keys
    sc_kind_t kind;
    uint32_t offset; // of the field in sc_config_t
    uint32_t size;   // of the field, in bytes
    uint32_t aux;    // second field of the kinds that have one, else 0
};

extern const sc_key_t sc_keys[];
extern const size_t sc_key_count;

// Longest attribute name a per-index key can produce, terminator included.
#define SC_KEY_NAME_MAX 64
