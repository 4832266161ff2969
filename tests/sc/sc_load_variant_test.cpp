// SPDX-License-Identifier: MIT
// sc_load_config on the simulated board, whose GPIO lines 4 and 5 give the
// hardware variant that the load probes once at its end.
#include "sb_setup.h"
#include "sc_load_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

const char RADIO_PROFILE[] = "<dvr sub1g_type=\"2\" support_sub1g_rxtx=\"1\" "
                             "support_sub1g_flash=\"1\" support_sub1g_apply=\"1\" "
                             "support_dingdong=\"1\" support_rtc=\"1\" />";

struct variant_case_t {
    const char *label;
    const char *gpio4_value; // null: line 4 not exported
    const char *gpio5_value; // null: line 5 not exported
    int hw_id;
    const char *log;
};

void PrintTo(const variant_case_t &c, std::ostream *os)
{
    *os << c.label;
}

const variant_case_t VARIANTS[] = {
    {"LowLow", "0\n", "0\n", 0, ""},
    {"LowHigh", "0\n", "1\n", 1, ""},
    {"HighLow", "1\n", "0\n", 2, ""},
    {"HighHigh", "1\n", "1\n", 3, ""},
    {"AnyNonZeroIsHigh", "7\n", "-2", 3, ""},
    {"LowHighWithoutLineEnds", "0", "1", 1, ""},
    {"Line5Missing", "0\n", nullptr, -1,
     "open gpio5 direction failed!\nopen gpio5 value failed!\n"},
    {"Line4Missing", nullptr, "1\n", -1,
     "open gpio4 direction failed!\nopen gpio4 value failed!\n"},
    {"Line4Unreadable", "", "1\n", -1, "read gpio4 value failed!\n"},
};

class ScLoadVariant : public ScLoadTest, public testing::WithParamInterface<variant_case_t>
{
  protected:
    void SetUp() override
    {
        ScLoadTest::SetUp();
        board_ = dir_ + "/board";
        ASSERT_TRUE(std::filesystem::create_directory(board_));
        ASSERT_EQ(setenv("SIMBOARD_DIR", board_.c_str(), 1), 0);
        const variant_case_t &c = GetParam();
        add_line(4, c.gpio4_value);
        add_line(5, c.gpio5_value);
    }
    void TearDown() override
    {
        unsetenv("SIMBOARD_DIR");
        std::filesystem::remove_all(board_);
        ScLoadTest::TearDown();
    }
    // An exported line, already an input, at the given level, through the
    // board's one writer (sim/README.md, "Describing a board").
    void add_line(int gpio, const char *value)
    {
        if (value == nullptr) {
            return;
        }
        const std::string line = "gpio " + std::to_string(gpio);
        ASSERT_EQ(sb_setup(board_, line + " direction \"in\\n\"\n" + line + " value " +
                                       sb_setup_quoted(value)),
                  "");
    }
    std::string board_;
};

// Variant 1 switches the sub-1 GHz features off whatever the profile says;
// every other variant, and a failed probe (-1), keeps the profile's values.
TEST_P(ScLoadVariant, ProbeOnceAndAdjust)
{
    const variant_case_t &c = GetParam();
    write_profile(RADIO_PROFILE);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(g_hw_id, c.hw_id);
    EXPECT_EQ(log_, c.log);
    const int32_t on = c.hw_id == 1 ? 0 : 1;
    EXPECT_EQ(sc_config.sub1g_type, on * 2);
    EXPECT_EQ(sc_config.support_sub1g_rxtx, on);
    EXPECT_EQ(sc_config.support_sub1g_flash, on);
    EXPECT_EQ(sc_config.support_sub1g_apply, on);
    EXPECT_EQ(sc_config.support_dingdong, on);
    EXPECT_EQ(sc_config.support_rtc, 1) << "no other field is touched";
}

INSTANTIATE_TEST_SUITE_P(Lines, ScLoadVariant, testing::ValuesIn(VARIANTS),
                         [](const testing::TestParamInfo<variant_case_t> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
