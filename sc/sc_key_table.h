// SPDX-License-Identifier: MIT
// The names of every profile key as a hash table that the compiler builds
// from sc_keys.def, and the attributes of one element put into one slot per
// name by a single pass over the element. Reading some 600 keys then costs one
// hash of each attribute's name, with no sorting and no search per key.
// Names match as TiXmlElement::Attribute(name) matches them: whole, byte for
// byte.
#pragma once

#include "sc_config.h"
#include "sc_schema.h"

#include <cstddef>
#include <cstdint>
#include <tinyxml.h>

// Room for every name a key can have: one per key, one per index of the
// per-index keys. Two keys of one name (board_type as text and as number)
// share a slot, so this bounds the slots in use rather than counting them.
constexpr size_t SC_KEY_SLOTS_MAX = 0
#define SC_KEYS_EVERY_KIND
#define SC_TEXT(field, width) +1
#define SC_TEXT_KEY(field, key, width) +1
#define SC_INT(field) +1
#define SC_INT_KEY(field, key) +1
#define SC_SENSOR(field) +1
#define SC_DOUBLE(field) +1
#define SC_PTZ_CHANNELS(field, key_format, bound_field)                                            \
    +sizeof(sc_config_t::field) / sizeof(sc_config_t::field[0])
#define SC_STREAM_BUFFER(stem) +sizeof(sc_config_t::sb_##stem) / sizeof(sc_config_t::sb_##stem[0])
#define SC_P2PAGENTS(field, count_field) +1
#define SC_SALES_CHANNEL(field) +1
#include "sc_keys.def"
    ;

// The attributes of one element that carry a key, by slot; null where the
// element has none. Meant for the caller's stack: filling it allocates
// nothing.
struct sc_attr_slots_t {
    const TiXmlAttribute *attr[SC_KEY_SLOTS_MAX];
};

// The slot of the key whose name is the len bytes at name, or -1 when no key
// has that name.
int sc_key_slot(const char *name, size_t len);

// Puts each attribute of element whose name is a key into that key's slot
// and clears the other slots. Of two attributes of one name (the parser lets
// none through) the first is kept, the one TinyXML's own lookup finds.
void sc_attr_slots_fill(sc_attr_slots_t *slots, const TiXmlElement *element);

// The slots of the names that an entry of sc_keys reads: count slots from
// first on, one per index for the per-index kinds, else one.
struct sc_key_entry_slots_t {
    uint16_t first;
    uint16_t count;
};
// By entry of sc_keys, in its order; sc_key_entry_count of them.
extern const sc_key_entry_slots_t *const sc_key_entry_slots;
extern const size_t sc_key_entry_count;

// The attribute that key, an entry of sc_keys, reads: for the per-index kinds
// the name of that index (channel, stream-buffer set), for the others index 0.
// Null when the element has no such attribute or the key has no such index.
inline const TiXmlAttribute *sc_attr_slots_find(const sc_attr_slots_t *slots, const sc_key_t *key,
                                                int index)
{
    const sc_key_entry_slots_t &entry = sc_key_entry_slots[key - sc_keys];
    if (index < 0 || index >= entry.count) {
        return nullptr;
    }
    return slots->attr[entry.first + index];
}
