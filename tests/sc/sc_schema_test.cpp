// SPDX-License-Identifier: MIT
// The key table against the profile's published schema. Each key's kind and
// width are its line of sc_keys.def, the fields' sizes and their tiling of the
// record are checked where the table is built (sc_schema.cpp), and the names'
// uniqueness in sc_read_profile_test.cpp; here: where each entry's value
// lands, and the places in the reading order that the special rules depend
// on.
#include "sc_config.h"
#include "sc_schema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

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
