// SPDX-License-Identifier: MIT
// sc_load_config on this PC, where sysfs has no GPIO lines: the probe fails and
// the variant stays unknown.
#include "sc_load_fixture.h"
#include "sc_profile_bounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// What the probe logs when neither line exists: both direction files fail to
// open, then reading line 4 fails and the probe gives up.
const char PROBE_FAILED_LOG[] = "open gpio4 direction failed!\n"
                                "open gpio5 direction failed!\n"
                                "open gpio4 value failed!\n";

TEST_F(ScLoadConfig, MissingFileFailsUntilTheFileAppears)
{
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(g_sc_config_loaded, 0);
    EXPECT_EQ(log_, "") << "a failed load is reported by the caller";
    EXPECT_EQ(g_hw_id, -1) << "no probe without a profile";
    EXPECT_TRUE(sc_config_is_zero());

    write_profile("<dvr board_type=\"42B\" support_rtc=\"1\" ipc_sensor=\"7\" />");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(g_sc_config_loaded, 1);
    EXPECT_STREQ(sc_config.board_type, "42B");
    EXPECT_EQ(sc_config.board_type_num, 42);
    EXPECT_EQ(sc_config.support_rtc, 1);
    EXPECT_EQ(sc_config.ipc_sensor, 7);
}

TEST_F(ScLoadConfig, SecondCallKeepsTheRecordWhateverTheFile)
{
    write_profile("<dvr channel_num=\"2\" eth=\"eth0\" />");
    ASSERT_EQ(load(), 0);
    const sc_config_t first = sc_config;

    write_profile("<dvr channel_num=\"9\" eth=\"eth1\" support_rtc=\"1\" />");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(log_, "") << "neither the file nor the probe is visited again";
    EXPECT_EQ(std::memcmp(&sc_config, &first, sizeof(first)), 0);

    remove_profile();
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(std::memcmp(&sc_config, &first, sizeof(first)), 0);
    EXPECT_EQ(sc_config.channel_num, 2);
    EXPECT_STREQ(sc_config.eth, "eth0");
}

TEST_F(ScLoadConfig, DvrAfterOtherTopLevelNodes)
{
    write_profile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!-- device profile -->\n"
                  "<other channel_num=\"5\"><dvr channel_num=\"6\"/></other>\n"
                  "<dvr channel_num=\"3\" />\n"
                  "<dvr channel_num=\"4\" />\n");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sc_config.channel_num, 3) << "the first top-level dvr";
}

// The probe fails here: the variant stays unknown (-1), the five sub-1 GHz
// fields keep the profile's values, and the load still succeeds.
TEST_F(ScLoadConfig, FailedProbeKeepsProfileValues)
{
    write_profile("<dvr sub1g_type=\"2\" support_sub1g_rxtx=\"1\" support_sub1g_flash=\"1\" "
                  "support_sub1g_apply=\"1\" support_dingdong=\"1\" />");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(log_, PROBE_FAILED_LOG);
    EXPECT_EQ(g_hw_id, -1);
    EXPECT_EQ(sc_config.sub1g_type, 2);
    EXPECT_EQ(sc_config.support_sub1g_rxtx, 1);
    EXPECT_EQ(sc_config.support_sub1g_flash, 1);
    EXPECT_EQ(sc_config.support_sub1g_apply, 1);
    EXPECT_EQ(sc_config.support_dingdong, 1);
}

// A variant already known is not probed again, and still applies.
TEST_F(ScLoadConfig, KnownVariantIsNotProbed)
{
    struct {
        int hw_id;
        int32_t sub1g_type;
    } cases[] = {{1, 0}, {0, 2}, {3, 2}};
    for (const auto &c : cases) {
        g_sc_config_loaded = 0;
        g_hw_id = c.hw_id;
        write_profile("<dvr sub1g_type=\"2\" support_dingdong=\"1\" />");
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(log_, "") << "variant " << c.hw_id;
        EXPECT_EQ(g_hw_id, c.hw_id);
        EXPECT_EQ(sc_config.sub1g_type, c.sub1g_type) << "variant " << c.hw_id;
        EXPECT_EQ(sc_config.support_dingdong, c.sub1g_type != 0 ? 1 : 0);
    }
}

TEST_F(ScLoadConfig, AccessorsReadTheRecord)
{
    EXPECT_STREQ(sc_get_board_type_str(), "");
    EXPECT_EQ(sc_get_support_rtc(), 0);
    write_profile("<dvr board_type=\"N1-X\" ipc_sensor=\"11\" ipc_2nd_sensor=\"22\" "
                  "support_rtc=\"1\" />");
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(sc_get_board_type_str(), sc_config.board_type);
    EXPECT_STREQ(sc_get_board_type_str(), "N1-X");
    EXPECT_EQ(sc_get_support_rtc(), 1);
    for (int index : {0, 2, -1, 100}) {
        EXPECT_EQ(sc_get_ipc_sensor(index), 11) << index;
    }
    EXPECT_EQ(sc_get_ipc_sensor(1), 22);
}

// Files that give no profile. Each leaves the process as it was: not loaded,
// the record zero, nothing logged, no probe; a good file loads afterwards.
struct bad_file_t {
    const char *label;
    std::string bytes;
};

void PrintTo(const bad_file_t &c, std::ostream *os)
{
    *os << c.label;
}

const bad_file_t BAD_FILES[] = {
    {"Empty", ""},
    {"OnlyBlanks", " \n\t\n"},
    {"NestedDvrOnly", "<root><dvr channel_num=\"3\" /></root>"},
    {"NoDvr", "<?xml version=\"1.0\"?><profile channel_num=\"3\" />"},
    {"OtherCase", "<DVR channel_num=\"3\" />"},
    {"RepeatedAttribute", "<dvr channel_num=\"3\" support_rtc=\"1\" channel_num=\"4\" />"},
    {"Truncated", "<dvr channel_num=\"3\" support_rtc=\"1"},
    {"TruncatedInContent", "<dvr channel_num=\"3\"><child>"},
    {"MismatchedEndTag", "<dvr channel_num=\"3\"></dvx>"},
    {"UnclosedComment", "<!-- <dvr channel_num=\"3\" />"},
    {"Binary", std::string("\x7f"
                           "ELF\x02\x01\x01\0\0\0<dvr channel_num=\"3\"/>",
                           32)},
    {"LeadingNul", std::string("\0<dvr channel_num=\"3\" />", 25)},
    // The document ends at the NUL, inside the first attribute's value, even
    // though a UTF-8 first byte before it announces more bytes.
    {"Utf8StepOverNul", std::string("\xef\xbb\xbf<dvr a=\"\xf2\0xx\" channel_num=\"3\" />", 35)},
};

class ScLoadBadFile : public ScLoadConfig, public testing::WithParamInterface<bad_file_t>
{
};

TEST_P(ScLoadBadFile, FailsAndLeavesNoTrace)
{
    write_profile(GetParam().bytes);
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(g_sc_config_loaded, 0);
    EXPECT_EQ(g_hw_id, -1);
    EXPECT_EQ(log_, "");
    EXPECT_TRUE(sc_config_is_zero());

    write_profile("<dvr channel_num=\"3\" />");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sc_config.channel_num, 3);
}

INSTANTIATE_TEST_SUITE_P(Files, ScLoadBadFile, testing::ValuesIn(BAD_FILES),
                         [](const testing::TestParamInfo<bad_file_t> &info) {
                             return std::string(info.param.label);
                         });

} // namespace

// TinyXML's parser recurses once per level: some 37000 levels overflow an
// 8 MiB stack. Such a document fails to load like any unusable one, before
// the parser sees it; one at the element bound loads as usual.
TEST_F(ScLoadConfig, ADocumentNestedTooDeeplyFailsToLoad)
{
    std::string deep = "<dvr support_rtc=\"1\">";
    for (int i = 0; i < 40000; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 40000; ++i) {
        deep += "</a>";
    }
    write_profile(deep + "</dvr>");
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(g_sc_config_loaded, 0);
    EXPECT_EQ(log_, "");
    EXPECT_TRUE(sc_config_is_zero());

    std::string at_bound = "<dvr support_rtc=\"1\">";
    for (unsigned i = 1; i < SC_PROFILE_ELEMENTS_MAX; ++i) {
        at_bound += "<a>";
    }
    for (unsigned i = 1; i < SC_PROFILE_ELEMENTS_MAX; ++i) {
        at_bound += "</a>";
    }
    write_profile(at_bound + "</dvr>");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sc_config.support_rtc, 1);
}
