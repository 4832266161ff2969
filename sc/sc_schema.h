// SPDX-License-Identifier: MIT
// The key table: sc_keys.def as data, one entry per key in reading order, each
// with where its value lands in sc_config_t. The loader walks it; tools that
// list or check profiles can walk the same table.
#pragma once

#include "sc_config.h"

#include <cstddef>
#include <cstdint>

// Every kind of key, once: the enum and its count are generated from this
// list, and sc_schema.cpp fails to build while a kind has no key. Each
// switch over sc_kind_t lists every kind and has no default, so that
// -Wswitch (-Wall, an error under -Werror) names the one that misses a kind.
// key, size and aux of sc_key_t for each:
//   TEXT            the name; size: field width
//   INT             the name
//   SENSOR          the name; an integer that is always written
//   DOUBLE          the name
//   PTZ_CHANNELS    a format with %d for the channel; size: array bytes; aux: offset of the bound
//   STREAM_BUFFER   a format with %d for the set; size: array bytes
//   P2PAGENTS       the name; size: table bytes; aux: offset of the count
//   SALES_CHANNEL   the name
#define SC_KINDS(X)                                                                                \
    X(TEXT)                                                                                        \
    X(INT)                                                                                         \
    X(SENSOR)                                                                                      \
    X(DOUBLE)                                                                                      \
    X(PTZ_CHANNELS)                                                                                \
    X(STREAM_BUFFER)                                                                               \
    X(P2PAGENTS)                                                                                   \
    X(SALES_CHANNEL)

#define SC_KIND_ENUMERATOR(name) SC_KIND_##name,
enum sc_kind_t : uint8_t { SC_KINDS(SC_KIND_ENUMERATOR) };
#undef SC_KIND_ENUMERATOR

#define SC_KIND_ONE(name) +1
constexpr size_t SC_KIND_COUNT = 0 SC_KINDS(SC_KIND_ONE);
#undef SC_KIND_ONE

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
