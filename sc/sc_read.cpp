// SPDX-License-Identifier: MIT
// Reading a parsed dvr element into a profile record, key by key.
#include "sc_read.h"

#include "sc_key_table.h"
#include "sc_number.h"
#include "sc_p2pagents.h"
#include "sc_schema.h"

#include <cstring>

static_assert(sizeof(int) == sizeof(int32_t), "the %d conversion reads integers as int");

namespace
{

struct sc_sales_channel_name_t {
    const char *name;
    int32_t code;
};

// Matched whole and case-sensitively; any other value, the empty one
// included, is code 0.
const sc_sales_channel_name_t SC_SALES_CHANNELS[] = {
    {"normal", 1},
    {"vantel", 2},
    {"smb", 3},
};

// The floating keys of the schema, in reading order.
constexpr size_t SC_DOUBLE_KEYS = 0
#define SC_DOUBLE(field) +1
#include "sc_keys.def"
    ;

// The floating keys' values, converted before the walk: their conversion is
// the one step of a read that can fail (for lack of memory, by
// std::bad_alloc), and done first it fails before the walk has logged
// anything or written a field. Stored at their place in the walk, as read
// there.
struct sc_doubles_t {
    double value[SC_DOUBLE_KEYS];
    bool number[SC_DOUBLE_KEYS];
    size_t next; // the next one the walk stores
};

template <typename T> T *sc_field(sc_config_t *config, uint32_t offset)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(config) + offset);
}

// TinyXML's %d conversion, so that "12abc", " -3" and "4.7" read the way
// every other reader of these profiles reads them. A value that does not
// start with a number leaves the field alone.
void sc_read_int(const TiXmlAttribute *attr, int32_t *field)
{
    int value;
    if (attr != nullptr && sc_number_int(attr->Value(), &value)) {
        *field = value;
    }
}

// Each reader handles the entry it is given and returns how many entries of
// the table it used, so that a run of entries can be read as one group.

size_t sc_read_text_key(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t,
                        sc_config_t *config)
{
    const TiXmlAttribute *attr = sc_attr_slots_find(attrs, keys, 0);
    if (attr != nullptr) {
        sc_copy_text(sc_field<char>(config, keys->offset), keys->size, attr->Value());
    }
    return 1;
}

size_t sc_read_int_key(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t,
                       sc_config_t *config)
{
    sc_read_int(sc_attr_slots_find(attrs, keys, 0), sc_field<int32_t>(config, keys->offset));
    return 1;
}

// Unlike the other integers, written even when the key is absent or unusable
// (0 then), so board identification never sees a sensor code that this
// profile did not give. The rule reads both sensors into temporaries and
// stores them after default_ipc_sensor; storing at once is the same, as that
// key has a field of its own.
size_t sc_read_sensor_key(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t,
                          sc_config_t *config)
{
    int32_t value = 0;
    sc_read_int(sc_attr_slots_find(attrs, keys, 0), &value);
    *sc_field<int32_t>(config, keys->offset) = value;
    return 1;
}

void sc_convert_doubles(const sc_attr_slots_t *attrs, sc_doubles_t *doubles)
{
    size_t n = 0;
    for (size_t i = 0; i < sc_key_count; ++i) {
        if (sc_keys[i].kind == SC_KIND_DOUBLE) {
            const TiXmlAttribute *attr = sc_attr_slots_find(attrs, &sc_keys[i], 0);
            doubles->number[n] =
                attr != nullptr && sc_number_double(attr->Value(), &doubles->value[n]);
            ++n;
        }
    }
    doubles->next = 0;
}

size_t sc_read_double_key(sc_doubles_t *doubles, const sc_key_t *keys, sc_config_t *config)
{
    const size_t n = doubles->next++;
    if (doubles->number[n]) {
        *sc_field<double>(config, keys->offset) = doubles->value[n];
    }
    return 1;
}

// Channels 0 .. bound - 1, never past the array; the bound was read from the
// same profile earlier in the walk, and a zero or negative one reads nothing.
size_t sc_read_ptz_channels(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t,
                            sc_config_t *config)
{
    int32_t *types = sc_field<int32_t>(config, keys->offset);
    const int32_t channels = static_cast<int32_t>(keys->size / sizeof(int32_t));
    const int32_t bound = *sc_field<int32_t>(config, keys->aux);
    for (int32_t i = 0; i < bound && i < channels; ++i) {
        sc_read_int(sc_attr_slots_find(attrs, keys, i), &types[i]);
    }
    return 1;
}

// A run of stream-buffer entries is read set by set: every key of set 0, then
// every key of set 1.
size_t sc_read_stream_buffers(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t left,
                              sc_config_t *config)
{
    size_t run = 0;
    while (run < left && keys[run].kind == SC_KIND_STREAM_BUFFER) {
        ++run;
    }
    for (int set = 0; set < SC_STREAM_BUFFER_SETS; ++set) {
        for (size_t i = 0; i < run; ++i) {
            sc_read_int(sc_attr_slots_find(attrs, &keys[i], set),
                        &sc_field<int32_t>(config, keys[i].offset)[set]);
        }
    }
    return run;
}

size_t sc_read_p2pagents_key(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t,
                             sc_config_t *config)
{
    const TiXmlAttribute *attr = sc_attr_slots_find(attrs, keys, 0);
    if (attr != nullptr) {
        sc_split_p2pagents(attr->Value(), sc_field<sc_p2pagent_t>(config, keys->offset),
                           sc_field<int32_t>(config, keys->aux));
    }
    return 1;
}

size_t sc_read_sales_channel_key(const sc_attr_slots_t *attrs, const sc_key_t *keys, size_t,
                                 sc_config_t *config)
{
    const TiXmlAttribute *attr = sc_attr_slots_find(attrs, keys, 0);
    if (attr == nullptr) {
        return 1;
    }
    int32_t code = 0;
    for (const sc_sales_channel_name_t &channel : SC_SALES_CHANNELS) {
        if (std::strcmp(attr->Value(), channel.name) == 0) {
            code = channel.code;
            break;
        }
    }
    *sc_field<int32_t>(config, keys->offset) = code;
    return 1;
}

// A switch rather than a table indexed by kind: -Wswitch then names any kind
// added to sc_kind_t without a reader.
size_t sc_read_key(const sc_attr_slots_t *attrs, sc_doubles_t *doubles, const sc_key_t *keys,
                   size_t left, sc_config_t *config)
{
    switch (keys->kind) {
    case SC_KIND_TEXT:
        return sc_read_text_key(attrs, keys, left, config);
    case SC_KIND_INT:
        return sc_read_int_key(attrs, keys, left, config);
    case SC_KIND_SENSOR:
        return sc_read_sensor_key(attrs, keys, left, config);
    case SC_KIND_DOUBLE:
        return sc_read_double_key(doubles, keys, config);
    case SC_KIND_PTZ_CHANNELS:
        return sc_read_ptz_channels(attrs, keys, left, config);
    case SC_KIND_STREAM_BUFFER:
        return sc_read_stream_buffers(attrs, keys, left, config);
    case SC_KIND_P2PAGENTS:
        return sc_read_p2pagents_key(attrs, keys, left, config);
    case SC_KIND_SALES_CHANNEL:
        return sc_read_sales_channel_key(attrs, keys, left, config);
    }
    return 1;
}

} // namespace

void sc_copy_text(char *field, size_t width, const char *value)
{
    std::memset(field, 0, width);
    std::memcpy(field, value, strnlen(value, width - 1));
}

void sc_read_profile(const TiXmlElement *dvr, sc_config_t *config)
{
    sc_attr_slots_t attrs;
    sc_attr_slots_fill(&attrs, dvr);
    sc_doubles_t doubles;
    sc_convert_doubles(&attrs, &doubles);
    for (size_t i = 0; i < sc_key_count;) {
        i += sc_read_key(&attrs, &doubles, &sc_keys[i], sc_key_count - i, config);
    }
}

void sc_apply_hw_variant(sc_config_t *config, int hw_id)
{
    // Variant 1 (GPIO 4 low, GPIO 5 high) is built without the sub-1 GHz radio
    // and its chime; a profile shared with the other variants must not switch
    // them on there.
    if (hw_id != 1) {
        return;
    }
    config->sub1g_type = 0;
    config->support_sub1g_rxtx = 0;
    config->support_sub1g_flash = 0;
    config->support_sub1g_apply = 0;
    config->support_dingdong = 0;
}
