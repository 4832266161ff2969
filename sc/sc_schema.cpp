// SPDX-License-Identifier: MIT
// sc_keys.def expanded into the loader's table.
#include "sc_schema.h"

#include <cstring>

namespace
{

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
        if (len + 2 > SC_KEY_NAME_MAX) {
            return false;
        }
    }
    return true;
}
static_assert(sc_formats_fit(), "SC_KEY_NAME_MAX too small for a key");

} // namespace
