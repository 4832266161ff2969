// SPDX-License-Identifier: MIT
// sc_keys.def expanded into the loader's table.
#include "sc_schema.h"

#include <cstring>

namespace
{

// A byte offset lets one flat table describe fields of different types: a reader needs only the
// record's base address and the entry.
#define SC_FIELD(field) static_cast<uint32_t>(offsetof(sc_config_t, field))
#define SC_SIZE(field) static_cast<uint32_t>(sizeof(sc_config_t::field))

} // namespace

constexpr sc_key_t sc_keys[] = {
#define SC_KEYS_EVERY_KIND
#define SC_TEXT(field, width) {#field, SC_KIND_TEXT, SC_FIELD(field), SC_SIZE(field), 0},
#define SC_TEXT_KEY(field, key, width) {key, SC_KIND_TEXT, SC_FIELD(field), SC_SIZE(field), 0},
#define SC_INT(field) {#field, SC_KIND_INT, SC_FIELD(field), SC_SIZE(field), 0},
#define SC_INT_KEY(field, key) {key, SC_KIND_INT, SC_FIELD(field), SC_SIZE(field), 0},
#define SC_SENSOR(field) {#field, SC_KIND_SENSOR, SC_FIELD(field), SC_SIZE(field), 0},
#define SC_DOUBLE(field) {#field, SC_KIND_DOUBLE, SC_FIELD(field), SC_SIZE(field), 0},
#define SC_PTZ_CHANNELS(field, key_format, bound_field)                                            \
    {key_format, SC_KIND_PTZ_CHANNELS, SC_FIELD(field), SC_SIZE(field), SC_FIELD(bound_field)},
#define SC_STREAM_BUFFER(stem)                                                                     \
    {"sb_" #stem "_%d", SC_KIND_STREAM_BUFFER, SC_FIELD(sb_##stem), SC_SIZE(sb_##stem), 0},
#define SC_P2PAGENTS(field, count_field)                                                           \
    {#field, SC_KIND_P2PAGENTS, SC_FIELD(field), SC_SIZE(field), SC_FIELD(count_field)},
#define SC_SALES_CHANNEL(field) {#field, SC_KIND_SALES_CHANNEL, SC_FIELD(field), SC_SIZE(field), 0},
#include "sc_keys.def"
};

// Has to be computed here, where the array's length is known: the header declares sc_keys without
// a bound, so sizeof cannot be applied to it elsewhere.
constexpr size_t sc_key_count = sizeof(sc_keys) / sizeof(sc_keys[0]);

namespace
{

// Every kind in SC_KINDS has a key, and every key a kind of that list: a kind
// added without its keys' macro in this table, or whose lines went missing
// from sc_keys.def, stops the build. What each kind holds is the one list of
// sc_keys.def, with no count kept beside it.
constexpr bool sc_every_kind_has_a_key()
{
    bool used[SC_KIND_COUNT] = {};
    for (const sc_key_t &k : sc_keys) {
        if (k.kind >= SC_KIND_COUNT) {
            return false;
        }
        used[k.kind] = true;
    }
    for (bool u : used) {
        if (!u) {
            return false;
        }
    }
    return true;
}
static_assert(sc_every_kind_has_a_key(), "a kind of SC_KINDS without a key in sc_keys.def");

// Room for every name a per-index key can produce: the format, less "%d",
// plus the digits of the largest index.
constexpr bool sc_formats_fit()
{
    for (const sc_key_t &k : sc_keys) {
        size_t len = 0;
        while (k.key[len] != '\0') {
            ++len;
        }
        // len still includes the two characters of "%d". At the limit of 62, 60 fixed characters,
        // three digits and the terminator fill the 64 bytes, so indexes up to 999 fit.
        if (len + 2 > SC_KEY_NAME_MAX) {
            return false;
        }
    }
    return true;
}
static_assert(sc_formats_fit(), "SC_KEY_NAME_MAX too small for a key");

// The size of each kind's field, so that a reader never writes more than the
// field holds: texts are 16, 32 or 128 bytes wide.
constexpr bool sc_size_fits_kind(const sc_key_t &k)
{
    switch (k.kind) {
    case SC_KIND_TEXT:
        return k.size == 16 || k.size == 32 || k.size == 128;
    case SC_KIND_INT:
    case SC_KIND_SENSOR:
    case SC_KIND_SALES_CHANNEL:
        return k.size == sizeof(int32_t);
    case SC_KIND_DOUBLE:
        return k.size == sizeof(double);
    case SC_KIND_PTZ_CHANNELS:
        return k.size == SC_PTZ_CHANNELS_MAX * sizeof(int32_t);
    case SC_KIND_STREAM_BUFFER:
        return k.size == SC_STREAM_BUFFER_SETS * sizeof(int32_t);
    case SC_KIND_P2PAGENTS:
        return k.size == SC_P2PAGENTS_MAX * 2 * SC_P2PAGENT_TEXT;
    }
    return false;
}

constexpr bool sc_every_size_fits_its_kind()
{
    for (const sc_key_t &k : sc_keys) {
        if (!sc_size_fits_kind(k)) {
            return false;
        }
    }
    return true;
}
static_assert(sc_every_size_fits_its_kind(), "a key whose field is not its kind's size");

// One field of the record in table order: it starts at or after the end of
// the one before (a key whose offset or size were pasted from its neighbour
// would overwrite that neighbour's field) and no further on than alignment
// padding.
constexpr bool sc_next_field(uint32_t offset, uint32_t size, uint32_t &end, uint32_t &covered)
{
    if (offset < end || offset - end >= alignof(sc_config_t)) {
        return false;
    }
    end = offset + size;
    covered += size;
    return true;
}

// The keys' fields, and each p2pagents table's count, tile the record: in
// the table's order (that of the record's fields), disjoint, and with no more
// left to no key than padding.
constexpr bool sc_fields_tile_the_record()
{
    uint32_t end = 0;
    uint32_t covered = 0;
    uint32_t fields = 0;
    for (const sc_key_t &k : sc_keys) {
        if (!sc_next_field(k.offset, k.size, end, covered)) {
            return false;
        }
        ++fields;
        if (k.kind == SC_KIND_P2PAGENTS) {
            if (!sc_next_field(k.aux, sizeof(int32_t), end, covered)) {
                return false;
            }
            ++fields;
        }
    }
    return end <= sizeof(sc_config_t) &&
           sizeof(sc_config_t) - covered < fields * alignof(sc_config_t);
}
static_assert(sc_fields_tile_the_record(), "the keys' fields overlap or leave a gap in the record");

} // namespace
