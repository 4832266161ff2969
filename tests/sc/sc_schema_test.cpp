// SPDX-License-Identifier: MIT
// The key table against the profile's published schema. Each key's kind and
// width are its line of sc_keys.def, and the names' uniqueness is checked in
// sc_read_profile_test.cpp; here: where each entry's value lands, and the
// places in the reading order that the special rules depend on.
#include "sc_config.h"
#include "sc_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct span_t {
    uint32_t offset, size;
    std::string owner;
};

// Every byte of the record belongs to at most one key: a key whose offset or
// size were pasted from its neighbour would overwrite that neighbour's field.
// And apart from alignment padding, every byte belongs to some key.
TEST(SchemaLayout, FieldsAreDisjointAndFillTheRecord)
{
    std::vector<span_t> spans;
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        spans.push_back({key.offset, key.size, key.key});
        if (key.kind == SC_KIND_P2PAGENTS) {
            spans.push_back({key.aux, uint32_t{sizeof(int32_t)}, std::string(key.key) + " count"});
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const span_t &a, const span_t &b) { return a.offset < b.offset; });
    uint32_t end = 0;
    uint32_t covered = 0;
    for (const span_t &s : spans) {
        EXPECT_GE(s.offset, end) << s.owner << " overlaps the field before it";
        EXPECT_LT(s.offset - std::min(s.offset, end), uint32_t{alignof(sc_config_t)})
            << "a gap before " << s.owner << " that no key fills";
        end = std::max(end, s.offset + s.size);
        covered += s.size;
    }
    EXPECT_LE(end, sizeof(sc_config_t));
    EXPECT_LT(sizeof(sc_config_t) - covered, spans.size() * alignof(sc_config_t))
        << "more of the record than padding is left to no key";
}

// The size of each kind's field, so a reader never writes more than the field
// holds.
TEST(SchemaLayout, FieldSizeMatchesKind)
{
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        switch (key.kind) {
        case SC_KIND_TEXT:
            EXPECT_TRUE(key.size == 16 || key.size == 32 || key.size == 128) << key.key;
            break;
        case SC_KIND_INT:
        case SC_KIND_SENSOR:
        case SC_KIND_SALES_CHANNEL:
            EXPECT_EQ(key.size, sizeof(int32_t)) << key.key;
            break;
        case SC_KIND_DOUBLE:
            EXPECT_EQ(key.size, sizeof(double)) << key.key;
            break;
        case SC_KIND_PTZ_CHANNELS:
            EXPECT_EQ(key.size, SC_PTZ_CHANNELS_MAX * sizeof(int32_t)) << key.key;
            break;
        case SC_KIND_STREAM_BUFFER:
            EXPECT_EQ(key.size, SC_STREAM_BUFFER_SETS * sizeof(int32_t)) << key.key;
            break;
        case SC_KIND_P2PAGENTS:
            EXPECT_EQ(key.size, SC_P2PAGENTS_MAX * 2 * SC_P2PAGENT_TEXT) << key.key;
            break;
        }
    }
}

// Values such as "3,5,10" must reach the application as written.
TEST(SchemaTexts, NumberLikeKeysAreTexts)
{
    for (const char *name :
         {"support_prerecord_sec", "support_lowpower_fps", "lowpower_timing_rec_running_days",
          "lowpower_timing_rec_sunlight_mins", "lowpower_prerecord_running_days",
          "lowpower_prerecord_sunlight_mins"}) {
        size_t reads = 0;
        for (size_t k = 0; k < sc_key_count; ++k) {
            if (std::strcmp(sc_keys[k].key, name) == 0) {
                EXPECT_EQ(sc_keys[k].kind, SC_KIND_TEXT) << name;
                ++reads;
            }
        }
        EXPECT_EQ(reads, 1u) << name;
    }
}

class SchemaOrder : public testing::Test
{
  protected:
    // Position of the one entry of this kind with this key.
    static size_t at(const char *key, sc_kind_t kind)
    {
        size_t found = sc_key_count;
        for (size_t k = 0; k < sc_key_count; ++k) {
            if (sc_keys[k].kind == kind && std::strcmp(sc_keys[k].key, key) == 0) {
                EXPECT_EQ(found, sc_key_count) << key << " listed twice";
                found = k;
            }
        }
        EXPECT_LT(found, sc_key_count) << key << " not listed";
        return found;
    }
    static size_t first_of(sc_kind_t kind)
    {
        for (size_t k = 0; k < sc_key_count; ++k) {
            if (sc_keys[k].kind == kind) {
                return k;
            }
        }
        return sc_key_count;
    }
};

// board_type is read as text among the first texts and again, as an integer
// into a field of its own, among the integers that follow.
TEST_F(SchemaOrder, BoardTypeTextThenInteger)
{
    const size_t text = at("board_type", SC_KIND_TEXT);
    const size_t number = at("board_type", SC_KIND_INT);
    EXPECT_LT(text, number);
    EXPECT_EQ(sc_keys[text].offset, offsetof(sc_config_t, board_type));
    EXPECT_EQ(sc_keys[number].offset, offsetof(sc_config_t, board_type_num));
}

// The PTZ channels come right after support_ptz_bullet and are bounded by
// channel_num as read earlier in the same walk.
TEST_F(SchemaOrder, PtzChannelsAfterTheirBound)
{
    const size_t ptz = first_of(SC_KIND_PTZ_CHANNELS);
    ASSERT_LT(ptz, sc_key_count);
    EXPECT_STREQ(sc_keys[ptz].key, "ptz_chn%d_type");
    EXPECT_EQ(ptz, at("support_ptz_bullet", SC_KIND_INT) + 1);
    EXPECT_EQ(sc_keys[ptz].aux, offsetof(sc_config_t, channel_num));
    EXPECT_LT(at("channel_num", SC_KIND_INT), ptz);
}

// The two sensors follow encoder_type, and default_ipc_sensor follows them.
TEST_F(SchemaOrder, SensorsBeforeDefaultSensor)
{
    const size_t first = at("ipc_sensor", SC_KIND_SENSOR);
    EXPECT_EQ(first, at("encoder_type", SC_KIND_INT) + 1);
    EXPECT_EQ(at("ipc_2nd_sensor", SC_KIND_SENSOR), first + 1);
    EXPECT_EQ(at("default_ipc_sensor", SC_KIND_INT), first + 2);
}

// Each special key sits right after the key the schema places it behind.
TEST_F(SchemaOrder, SpecialKeysInTheirPlaces)
{
    struct {
        const char *key;
        sc_kind_t kind;
        const char *after;
    } places[] = {
        {"p2pagents", SC_KIND_P2PAGENTS, "support_apmode"},
        {"sales_channel", SC_KIND_SALES_CHANNEL, "support_auto_framing"},
        {"white_led_max_power_ratio", SC_KIND_DOUBLE, "support_push_with_pic"},
    };
    for (const auto &p : places) {
        EXPECT_EQ(at(p.key, p.kind), at(p.after, SC_KIND_INT) + 1) << p.key;
    }
}

// The 16 stream-buffer patterns form one run right after update_proto, so the
// reader takes all of set 0 before set 1; a pattern elsewhere would be read
// out of that order.
TEST_F(SchemaOrder, StreamBuffersOneRunAfterUpdateProto)
{
    const size_t run = first_of(SC_KIND_STREAM_BUFFER);
    EXPECT_EQ(run, at("update_proto", SC_KIND_INT) + 1);
    size_t k = run;
    while (k < sc_key_count && sc_keys[k].kind == SC_KIND_STREAM_BUFFER) {
        ++k;
    }
    EXPECT_EQ(k - run, 16u);
    for (; k < sc_key_count; ++k) {
        EXPECT_NE(sc_keys[k].kind, SC_KIND_STREAM_BUFFER) << sc_keys[k].key << " outside the run";
    }
    EXPECT_STREQ(sc_keys[run].key, "sb_main_block_size_%d");
    EXPECT_STREQ(sc_keys[run + 15].key, "sb_ai_description_count_%d");
}

} // namespace
