// SPDX-License-Identifier: MIT
// The profile record. Its fields come from the key list in sc_keys.def, the
// same list the loader walks, so a key cannot be read without a field or the
// other way round.
#pragma once

#include <cstdint>

#define SC_P2PAGENTS_MAX 8
#define SC_P2PAGENT_TEXT 128
#define SC_PTZ_CHANNELS_MAX 32
// Each stream-buffer key exists once per set; element N holds set N.
#define SC_STREAM_BUFFER_SETS 2

struct sc_p2pagent_t {
    char name[SC_P2PAGENT_TEXT];
    char zone[SC_P2PAGENT_TEXT];
};

struct sc_config_t {
#define SC_KEYS_EVERY_KIND
#define SC_TEXT(field, width) char field[width];
#define SC_TEXT_KEY(field, key, width) char field[width];
#define SC_INT(field) int32_t field;
#define SC_INT_KEY(field, key) int32_t field;
#define SC_SENSOR(field) int32_t field;
#define SC_DOUBLE(field) double field;
#define SC_PTZ_CHANNELS(field, key_format, bound_field) int32_t field[SC_PTZ_CHANNELS_MAX];
#define SC_STREAM_BUFFER(stem) int32_t sb_##stem[SC_STREAM_BUFFER_SETS];
#define SC_P2PAGENTS(field, count_field)                                                           \
    sc_p2pagent_t field[SC_P2PAGENTS_MAX];                                                         \
    int32_t count_field;
#define SC_SALES_CHANNEL(field) int32_t field;
#include "sc_keys.def"
};
