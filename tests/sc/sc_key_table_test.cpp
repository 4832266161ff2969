// SPDX-License-Identifier: MIT
// The compiled key table against the names the schema's entries spell at run
// time (their formats through snprintf), and the slots of an element against
// TinyXML's own Attribute(name), a plain scan of the element's attributes.
#include "sc_key_names.h"
#include "sc_key_table.h"
#include "sc_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

struct schema_name_t {
    size_t entry; // in sc_keys
    int index;
    std::string name;
};

// How many names an entry reads: one per channel of its array, one per
// stream-buffer set, else its key itself.
int indices_of(const sc_key_t &key)
{
    return sc_test_name_count(key, static_cast<int>(key.size / sizeof(int32_t)));
}

std::vector<schema_name_t> schema_names()
{
    std::vector<schema_name_t> names;
    for (size_t e = 0; e < sc_key_count; ++e) {
        for (int i = 0; i < indices_of(sc_keys[e]); ++i)
            names.push_back({e, i, sc_test_key_name(sc_keys[e], i)});
    }
    return names;
}

const std::set<std::string> &schema_name_set()
{
    static const std::set<std::string> set = [] {
        std::set<std::string> s;
        for (const schema_name_t &n : schema_names()) {
            s.insert(n.name);
        }
        return s;
    }();
    return set;
}

int slot_of(const std::string &name)
{
    return sc_key_slot(name.data(), name.size());
}

TEST(KeyTable, EveryNameOfTheSchemaHasItsSlot)
{
    ASSERT_EQ(sc_key_entry_count, sc_key_count);
    std::map<std::string, int> slot_by_name;
    std::map<int, std::string> name_by_slot;
    for (const schema_name_t &n : schema_names()) {
        const int slot = slot_of(n.name);
        ASSERT_GE(slot, 0) << n.name;
        EXPECT_LT(static_cast<size_t>(slot), SC_KEY_SLOTS_MAX) << n.name;
        const sc_key_entry_slots_t &entry = sc_key_entry_slots[n.entry];
        EXPECT_EQ(entry.count, indices_of(sc_keys[n.entry])) << n.name;
        EXPECT_EQ(slot, entry.first + n.index) << n.name;
        // One slot per name: a name read by two entries (board_type) has one.
        auto by_name = slot_by_name.emplace(n.name, slot);
        EXPECT_EQ(by_name.first->second, slot) << n.name;
        auto by_slot = name_by_slot.emplace(slot, n.name);
        EXPECT_EQ(by_slot.first->second, n.name) << "slot " << slot;
    }
    EXPECT_EQ(slot_by_name.size(), schema_name_set().size());
}

// Names that are no key by one byte or one character: every prefix, every
// extension by one name character, every byte replaced by another name
// character (another case included). Whichever of them is itself a key must
// find its own slot; all others none.
TEST(KeyTable, OnlyWholeNamesMatch)
{
    const std::set<std::string> &keys = schema_name_set();
    const std::string others = "aZ_0-.:9";
    size_t missed = 0;
    auto check = [&](const std::string &name) {
        const int slot = slot_of(name);
        if (keys.count(name) != 0) {
            EXPECT_GE(slot, 0) << name;
        } else {
            EXPECT_EQ(slot, -1) << name;
            ++missed;
        }
    };
    for (const std::string &key : keys) {
        for (size_t len = 0; len < key.size(); ++len) {
            check(key.substr(0, len));
        }
        for (char c : others) {
            check(key + c);
            check(c + key);
        }
        for (size_t i = 0; i < key.size(); ++i) {
            std::string changed = key;
            const unsigned char c = static_cast<unsigned char>(key[i]);
            changed[i] = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
            check(changed);
            for (char o : others) {
                changed[i] = o;
                check(changed);
            }
        }
    }
    EXPECT_GT(missed, keys.size() * 10);
}

struct miss_case_t {
    const char *what;
    std::string name;
};

TEST(KeyTable, NamesThatAreNoKey)
{
    const miss_case_t cases[] = {
        {"empty", ""},
        {"another case", "Channel_num"},
        {"upper case", "CHANNEL_NUM"},
        {"longer than a key it starts with", "support_tcp_conn_timeout"},
        {"a stream-buffer set past the last", "sb_main_count_2"},
        {"a stream-buffer set with a leading zero", "sb_main_count_01"},
        {"a channel past the record's", "ptz_chn32_type"},
        {"a negative channel", "ptz_chn-1_type"},
        {"a channel with a leading zero", "ptz_chn01_type"},
        {"a format itself", "ptz_chn%d_type"},
        {"a stream-buffer format", "sb_main_count_%d"},
        {"the corrected spelling of a key", "support_p2p_switch"},
        {"a key and a NUL", std::string("channel_num\0", 12)},
        {"a NUL and a key", std::string("\0channel_num", 12)},
        {"a key with a trailing blank", "board_type "},
        {"63 characters", std::string(63, 's')},
        {"64 characters", std::string(64, 's')},
        {"a key repeated to 300 characters",
         std::string("support_audioout_max_volume_set_when_talk", 41) + std::string(259, 'k')},
        {"bytes above 127", "\xc3\xa9t\xc3\xa9"},
    };
    for (const miss_case_t &c : cases) {
        EXPECT_EQ(schema_name_set().count(c.name), 0u) << c.what;
        EXPECT_EQ(slot_of(c.name), -1) << c.what;
    }
}

// A long key changed in the bytes between its first and last 8: a hash over
// those words alone cannot tell them apart, the comparison must.
TEST(KeyTable, LongNamesDifferingInTheMiddle)
{
    size_t long_keys = 0;
    for (const std::string &key : schema_name_set()) {
        if (key.size() <= 24) {
            continue;
        }
        ++long_keys;
        for (size_t i = 8; i + 8 < key.size(); ++i) {
            std::string changed = key;
            changed[i] = changed[i] == 'q' ? 'Q' : 'q';
            if (schema_name_set().count(changed) == 0) {
                EXPECT_EQ(slot_of(changed), -1) << changed;
            }
        }
    }
    EXPECT_GT(long_keys, 0u);
}

// What each entry and index of the schema finds in the element's slots,
// against what TinyXML's own lookup finds for the same name: the very same
// value (the attribute itself), or nothing on both sides.
void expect_slots_agree(const TiXmlElement *dvr, const sc_attr_slots_t &slots)
{
    for (size_t e = 0; e < sc_key_count; ++e) {
        const sc_key_t *key = &sc_keys[e];
        const int indices = indices_of(*key);
        for (int i = 0; i < indices; ++i) {
            const std::string name = sc_test_key_name(*key, i);
            const TiXmlAttribute *got = sc_attr_slots_find(&slots, key, i);
            const char *want = dvr->Attribute(name.c_str());
            ASSERT_EQ(got == nullptr ? nullptr : got->Value(), want) << name;
        }
        EXPECT_EQ(sc_attr_slots_find(&slots, key, indices), nullptr) << key->key;
        EXPECT_EQ(sc_attr_slots_find(&slots, key, -1), nullptr) << key->key;
    }
    // Nothing else sits in a slot: every attribute there is the one of its name.
    for (size_t s = 0; s < SC_KEY_SLOTS_MAX; ++s) {
        if (slots.attr[s] != nullptr) {
            EXPECT_EQ(slot_of(slots.attr[s]->Name()), static_cast<int>(s));
        }
    }
}

// Elements of keys, near misses of keys and other names, in random order and
// in random proportions, parsed by TinyXML.
TEST(AttrSlots, AgreeWithTinyXmlOnGeneratedElements)
{
    const std::vector<schema_name_t> names = schema_names();
    const std::string name_chars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        const double keep = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        std::set<std::string> chosen;
        for (const schema_name_t &n : names) {
            if (std::uniform_real_distribution<double>(0.0, 1.0)(rng) < keep) {
                chosen.insert(n.name);
            }
        }
        const int extra = std::uniform_int_distribution<int>(0, 200)(rng);
        for (int i = 0; i < extra; ++i) {
            const std::string &base =
                names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(rng)].name;
            std::string other = base;
            const char c =
                name_chars[std::uniform_int_distribution<size_t>(0, name_chars.size() - 1)(rng)];
            const size_t at = std::uniform_int_distribution<size_t>(0, base.size() - 1)(rng);
            switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: // a prefix
                other = base.substr(0, std::max<size_t>(at, 1));
                break;
            case 1: // longer
                other = base + c;
                break;
            case 2: // one byte changed
                other[at] = c;
                break;
            case 3: // another case
                other[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(other[at])));
                break;
            default: // no relation to any key
                other = std::string("x") + std::to_string(rng());
                break;
            }
            if (std::isalpha(static_cast<unsigned char>(other[0])) || other[0] == '_') {
                chosen.insert(other);
            }
        }
        std::vector<std::string> order(chosen.begin(), chosen.end());
        std::shuffle(order.begin(), order.end(), rng);
        std::string xml = "<dvr";
        for (size_t i = 0; i < order.size(); ++i) {
            xml += " " + order[i] + "=\"v" + std::to_string(i) + "\"";
        }
        xml += "/>";
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc() << " in round " << round;
        const TiXmlElement *dvr = doc.FirstChildElement("dvr");
        ASSERT_NE(dvr, nullptr);
        sc_attr_slots_t slots;
        sc_attr_slots_fill(&slots, dvr);
        SCOPED_TRACE("round " + std::to_string(round));
        expect_slots_agree(dvr, slots);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// Filling clears what an earlier element left.
TEST(AttrSlots, ElementWithoutAttributes)
{
    TiXmlDocument full;
    full.Parse("<dvr channel_num=\"4\" board_type=\"N1\" sb_main_count_1=\"2\"/>");
    ASSERT_FALSE(full.Error());
    sc_attr_slots_t slots;
    sc_attr_slots_fill(&slots, full.FirstChildElement("dvr"));
    TiXmlElement empty("dvr");
    sc_attr_slots_fill(&slots, &empty);
    for (const TiXmlAttribute *attr : slots.attr) {
        EXPECT_EQ(attr, nullptr);
    }
    expect_slots_agree(&empty, slots);
}

} // namespace
