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

constexpr size_t sc_count_kind(sc_kind_t kind, uint32_t size)
{
    size_t n = 0;
    for (const sc_key_t &k : sc_keys) {
        if (k.kind == kind && (size == 0 || k.size == size)) {
            ++n;
        }
    }
    return n;
}

// The schema's published size. A line lost or doubled while editing
// sc_keys.def stops the build here rather than a profile key going unread.
static_assert(sc_count_kind(SC_KIND_TEXT, 32) == 27, "texts of width 32");
static_assert(sc_count_kind(SC_KIND_TEXT, 128) == 6, "texts of width 128");
static_assert(sc_count_kind(SC_KIND_TEXT, 16) == 3, "texts of width 16");
static_assert(sc_count_kind(SC_KIND_TEXT, 0) == 36, "texts of other widths");
static_assert(sc_count_kind(SC_KIND_INT, 0) + sc_count_kind(SC_KIND_SENSOR, 0) == 497, "integers");
static_assert(sc_count_kind(SC_KIND_SENSOR, 0) == 2, "image sensors");
static_assert(sc_count_kind(SC_KIND_DOUBLE, 0) == 1, "floating keys");
static_assert(sc_count_kind(SC_KIND_STREAM_BUFFER, 0) * SC_STREAM_BUFFER_SETS == 32,
              "stream-buffer keys");
static_assert(sc_count_kind(SC_KIND_PTZ_CHANNELS, 0) == 1, "PTZ channel list");
static_assert(sc_count_kind(SC_KIND_P2PAGENTS, 0) == 1, "p2p agent list");
static_assert(sc_count_kind(SC_KIND_SALES_CHANNEL, 0) == 1, "sales channel");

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
