// SPDX-License-Identifier: MIT
// The key names' hash table, computed by the compiler from sc_keys.def: open
// addressing with linear probing over a power-of-two number of buckets. The
// hash reads three 8-byte words of a name (its start, middle and end) and its
// length, so it costs the same for every name; a candidate then matches only
// when its length and all of its bytes are equal.
#include "sc_key_table.h"

#include <cstring>

namespace
{

// A line of sc_keys.def as names: a key's own name, or a format with one %d
// and the number of indices it takes (0 .. indices - 1).
struct sc_key_source_t {
    const char *key;
    size_t indices; // 0: key is the name itself
};

constexpr sc_key_source_t SC_KEY_SOURCES[] = {
#define SC_KEYS_EVERY_KIND
#define SC_TEXT(field, width) {#field, 0},
#define SC_TEXT_KEY(field, key, width) {key, 0},
#define SC_INT(field) {#field, 0},
#define SC_INT_KEY(field, key) {key, 0},
#define SC_SENSOR(field) {#field, 0},
#define SC_DOUBLE(field) {#field, 0},
#define SC_PTZ_CHANNELS(field, key_format, bound_field)                                            \
    {key_format, sizeof(sc_config_t::field) / sizeof(sc_config_t::field[0])},
#define SC_STREAM_BUFFER(stem)                                                                     \
    {"sb_" #stem "_%d", sizeof(sc_config_t::sb_##stem) / sizeof(sc_config_t::sb_##stem[0])},
#define SC_P2PAGENTS(field, count_field) {#field, 0},
#define SC_SALES_CHANNEL(field) {#field, 0},
#include "sc_keys.def"
};

// One per entry of sc_keys, in the same order: both expand the same list.
constexpr size_t SC_KEY_ENTRIES = sizeof(SC_KEY_SOURCES) / sizeof(SC_KEY_SOURCES[0]);

constexpr size_t SC_BUCKET_BITS = 11;
constexpr size_t SC_BUCKETS = size_t{1} << SC_BUCKET_BITS;
// Under a third full: most names sit in their own bucket, and a name that is
// no key mostly meets an empty bucket at once.
static_assert(SC_KEY_SLOTS_MAX * 3 < SC_BUCKETS, "too few buckets for the key names");

constexpr size_t sc_name_count(const sc_key_source_t &source)
{
    return source.indices == 0 ? 1 : source.indices;
}

// The name of index `index` of source, written to out without a terminator:
// the key itself, or its format with the index in decimal for the %d, as
// snprintf writes it. Returns the name's length.
constexpr size_t sc_key_name(const sc_key_source_t &source, size_t index, char *out)
{
    size_t len = 0;
    for (const char *p = source.key; *p != '\0'; ++p) {
        if (source.indices != 0 && p[0] == '%' && p[1] == 'd') {
            char digits[20] = {};
            size_t n = 0;
            do {
                digits[n++] = static_cast<char>('0' + index % 10);
                index /= 10;
            } while (index != 0);
            while (n > 0) {
                out[len++] = digits[--n];
            }
            ++p;
            continue;
        }
        out[len++] = *p;
    }
    return len;
}

// Bytes of the names of the per-index keys together; the others are their
// keys' own texts.
constexpr size_t sc_indexed_text_size()
{
    size_t size = 0;
    for (const sc_key_source_t &source : SC_KEY_SOURCES) {
        for (size_t i = 0; i < source.indices; ++i) {
            char name[SC_KEY_NAME_MAX] = {};
            size += sc_key_name(source, i, name);
        }
    }
    return size;
}
constexpr size_t SC_INDEXED_TEXT_SIZE = sc_indexed_text_size();

// The names of the per-index keys, one after the other, unterminated, in the
// order of sc_keys.def.
struct sc_indexed_text_t {
    char text[SC_INDEXED_TEXT_SIZE];
};

constexpr sc_indexed_text_t sc_indexed_text_build()
{
    sc_indexed_text_t t{};
    size_t used = 0;
    for (const sc_key_source_t &source : SC_KEY_SOURCES) {
        for (size_t i = 0; i < source.indices; ++i) {
            used += sc_key_name(source, i, &t.text[used]);
        }
    }
    return t;
}
constexpr sc_indexed_text_t SC_INDEXED_TEXT = sc_indexed_text_build();

// The 8 bytes at p, and the n < 8 bytes at p, as one little-endian number
// whatever the machine's byte order, so that the compiler's table and the
// lookup at run time agree.
constexpr uint64_t sc_byte(const char *p, size_t i)
{
    return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
}

constexpr uint64_t sc_word(const char *p)
{
    return sc_byte(p, 0) | sc_byte(p, 1) | sc_byte(p, 2) | sc_byte(p, 3) | sc_byte(p, 4) |
           sc_byte(p, 5) | sc_byte(p, 6) | sc_byte(p, 7);
}

// sc_word as one load, for the lookup at run time.
inline uint64_t sc_load_word(const char *p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

constexpr uint64_t sc_short_word(const char *p, size_t n)
{
    uint64_t word = 0;
    for (size_t i = 0; i < n; ++i) {
        word |= sc_byte(p, i);
    }
    return word;
}

// A name's first, middle and last 8 bytes; a name under 8 bytes long is all
// three. From 8 to 24 bytes long they hold every byte of the name between
// them: [0, 8), [len / 2 - 4, len / 2 + 4) and [len - 8, len).
struct sc_name_words_t {
    uint64_t first, middle, last;
};
constexpr size_t SC_WORDS_WHOLE = 24;

constexpr sc_name_words_t sc_name_words(const char *name, size_t len)
{
    if (len < 8) {
        const uint64_t word = sc_short_word(name, len);
        return {word, word, word};
    }
    return {sc_word(name), sc_word(name + len / 2 - 4), sc_word(name + len - 8)};
}

inline sc_name_words_t sc_load_name_words(const char *name, size_t len)
{
    if (len < 8) {
        const uint64_t word = sc_short_word(name, len);
        return {word, word, word};
    }
    return {sc_load_word(name), sc_load_word(name + len / 2 - 4), sc_load_word(name + len - 8)};
}

constexpr size_t sc_name_hash(const sc_name_words_t &words, size_t len)
{
    uint64_t h = (words.first ^ len) * 0x9e3779b97f4a7c15u;
    h = (h ^ words.middle) * 0xc2b2ae3d27d4eb4fu;
    h = (h ^ words.last) * 0x165667b19e3779f9u;
    return static_cast<size_t>(h >> (64 - SC_BUCKET_BITS));
}

struct sc_key_name_t {
    const char *name; // the key's own text, or its place in SC_INDEXED_TEXT
    size_t len;
};

struct sc_key_table_t {
    sc_key_name_t names[SC_KEY_SLOTS_MAX];      // by slot
    uint16_t bucket[SC_BUCKETS];                // slot + 1, or 0 for an empty bucket
    sc_key_entry_slots_t entry[SC_KEY_ENTRIES]; // by entry of sc_keys
    size_t slots;                               // slots in use
    size_t longest_probe;                       // buckets past its own that a name sits
    bool sound;                                 // every entry's indices in consecutive slots
};

constexpr bool sc_same_name(const sc_key_name_t &key, const char *name, size_t len)
{
    if (key.len != len) {
        return false;
    }
    for (size_t i = 0; i < len; ++i) {
        if (key.name[i] != name[i]) {
            return false;
        }
    }
    return true;
}

constexpr sc_key_table_t sc_key_table_build()
{
    sc_key_table_t table{};
    table.sound = true;
    size_t indexed_used = 0;
    for (size_t e = 0; e < SC_KEY_ENTRIES; ++e) {
        const sc_key_source_t &source = SC_KEY_SOURCES[e];
        for (size_t i = 0; i < sc_name_count(source); ++i) {
            sc_key_name_t key = {source.key, 0};
            if (source.indices == 0) {
                while (source.key[key.len] != '\0') {
                    ++key.len;
                }
            } else {
                char name[SC_KEY_NAME_MAX] = {};
                key.name = &SC_INDEXED_TEXT.text[indexed_used];
                key.len = sc_key_name(source, i, name);
                indexed_used += key.len;
            }
            size_t bucket = sc_name_hash(sc_name_words(key.name, key.len), key.len);
            size_t slot = 0;
            for (size_t probe = 0;; bucket = (bucket + 1) % SC_BUCKETS, ++probe) {
                if (table.bucket[bucket] == 0) {
                    slot = table.slots++;
                    table.names[slot] = key;
                    table.bucket[bucket] = static_cast<uint16_t>(slot + 1);
                    if (probe > table.longest_probe) {
                        table.longest_probe = probe;
                    }
                    break;
                }
                // A name met again (one key read twice) keeps its slot.
                if (sc_same_name(table.names[table.bucket[bucket] - 1u], key.name, key.len)) {
                    slot = table.bucket[bucket] - 1u;
                    break;
                }
            }
            if (i == 0) {
                table.entry[e] = {static_cast<uint16_t>(slot),
                                  static_cast<uint16_t>(sc_name_count(source))};
            } else if (slot != table.entry[e].first + i) {
                table.sound = false;
            }
        }
    }
    return table;
}

constexpr sc_key_table_t SC_KEY_TABLE = sc_key_table_build();
static_assert(SC_KEY_TABLE.sound, "a per-index key shares a name with another key");
static_assert(SC_KEY_TABLE.slots <= SC_KEY_SLOTS_MAX, "slots past the bound");

// The slot of a name, by the same words the table was built with: a bucket
// holds this name when its length and its words are equal and, for a name
// longer than the words hold, the bytes between them too. No name sits
// further than longest_probe buckets past its own: a name not met by then is
// no key.
__attribute__((always_inline)) inline int sc_key_slot_of(const char *name, size_t len)
{
    if (len == 0 || len >= SC_KEY_NAME_MAX) {
        return -1;
    }
    const sc_name_words_t words = sc_load_name_words(name, len);
    size_t bucket = sc_name_hash(words, len);
    for (size_t probe = 0; probe <= SC_KEY_TABLE.longest_probe; ++probe) {
        const unsigned entry = SC_KEY_TABLE.bucket[bucket];
        if (entry == 0) {
            return -1;
        }
        const sc_key_name_t &key = SC_KEY_TABLE.names[entry - 1];
        if (key.len == len) {
            const sc_name_words_t other = sc_load_name_words(key.name, len);
            if (other.first == words.first && other.middle == words.middle &&
                other.last == words.last &&
                (len <= SC_WORDS_WHOLE || std::memcmp(key.name + 8, name + 8, len - 16) == 0)) {
                return static_cast<int>(entry - 1);
            }
        }
        bucket = (bucket + 1) % SC_BUCKETS;
    }
    return -1;
}

} // namespace

const size_t sc_key_entry_count = SC_KEY_ENTRIES;
const sc_key_entry_slots_t *const sc_key_entry_slots = SC_KEY_TABLE.entry;

int sc_key_slot(const char *name, size_t len)
{
    return sc_key_slot_of(name, len);
}

void sc_attr_slots_fill(sc_attr_slots_t *slots, const TiXmlElement *element)
{
    for (const TiXmlAttribute *&attr : slots->attr) {
        attr = nullptr;
    }
    for (const TiXmlAttribute *a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const TIXML_STRING &name = a->NameTStr();
        const int slot = sc_key_slot_of(name.data(), name.size());
        if (slot >= 0 && slots->attr[slot] == nullptr) {
            slots->attr[slot] = a;
        }
    }
}
