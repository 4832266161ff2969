// SPDX-License-Identifier: MIT
// Sysfs GPIO routines and the hardware-variant probe on the simulated board:
// the binary is linked with the simboard library, whose open and write stand
// in for the kernel's, and every case gets a board folder of its own.
#include "misc_gpio.h"
#include "sb_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

class GpioTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "misc_gpio_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(setenv("SIMBOARD_DIR", dir_.c_str(), 1), 0);
    }

    void TearDown() override
    {
        unsetenv("SIMBOARD_DIR");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Exports a file of line gpio ("direction" or "value") holding text,
    // through the board's one writer (sim/README.md, "Describing a board").
    void put(int gpio, const char *file, const std::string &text)
    {
        ASSERT_EQ(sb_setup(dir_, "gpio " + std::to_string(gpio) + " " + file + " " +
                                     sb_setup_quoted(text)),
                  "");
    }

    // The two stand-ins below for a misbehaving driver's file are made by
    // hand: a board's description holds contents, not the host's devices.

    // Makes the file of line gpio a link to a device that fails the way a
    // misbehaving driver would.
    void link(int gpio, const char *file, const char *target)
    {
        const fs::path path = line_dir(gpio) / file;
        fs::create_directories(path.parent_path());
        fs::create_symlink(target, path);
    }

    // Makes the file of line gpio a folder.
    void folder(int gpio, const char *file) { fs::create_directories(line_dir(gpio) / file); }

    std::optional<std::string> content(int gpio, const char *file) const
    {
        std::ifstream in(line_dir(gpio) / file, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The GPIO events of the run so far, in order.
    Lines gpio_events() const
    {
        Lines lines;
        std::ifstream in(fs::path(dir_) / "events");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("gpio_", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    static std::string open_event(const char *how, int gpio, const char *file)
    {
        return std::string("gpio_open ") + how + " /sys/class/gpio/gpio" + std::to_string(gpio) +
               "/" + file;
    }

    static std::string write_event(int gpio, const char *shown)
    {
        return "gpio_write ok /sys/class/gpio/gpio" + std::to_string(gpio) + "/direction \"" +
               shown + "\"";
    }

  private:
    fs::path line_dir(int gpio) const
    {
        return fs::path(dir_) / "gpio" / ("gpio" + std::to_string(gpio));
    }

    std::string dir_;
};

const int LINE = 7;

// ---------------------------------------------------------------------------
// misc_gpio_set_dir

struct DirCase {
    const char *label;
    std::optional<std::string> before; // nullopt: the line is not exported
    int direction;
    int result;
    std::string log;
    std::optional<std::string> after;
    const char *written; // bytes written, in the board's C notation; null for none
};

void PrintTo(const DirCase &c, std::ostream *os)
{
    *os << c.label;
}

const DirCase DIR_CASES[] = {
    {"MissingIn", std::nullopt, 0, -1, "open gpio7 direction failed!\n", std::nullopt, nullptr},
    {"MissingOut", std::nullopt, 1, -1, "open gpio7 direction failed!\n", std::nullopt, nullptr},
    {"InStaysIn", "in\n", 0, 0, "", "in\n", nullptr},
    {"OutToIn", "out\n", 0, 0, "set gpio:7 dir in.\n", "in\n", "in\\0"},
    {"OutStaysOut", "out\n", 1, 0, "", "out\n", nullptr},
    {"InToOut", "in\n", 1, 0, "set gpio:7 dir out:in\n.\n", "out\n", "out\\0"},
    // Any non-zero direction means output.
    {"NegativeMeansOut", "in\n", -3, 0, "set gpio:7 dir out:in\n.\n", "out\n", "out\\0"},
    // Only the leading word counts, and it must be whole.
    {"InPrefixIsEnough", "inward", 0, 0, "", "inward", nullptr},
    {"OutPrefixIsEnough", "outer", 1, 0, "", "outer", nullptr},
    {"HalfWordIsNotIn", "i", 0, 0, "set gpio:7 dir in.\n", "in\n", "in\\0"},
    {"HalfWordIsNotOut", "ou\n", 1, 0, "set gpio:7 dir out:ou\n.\n", "out\n", "out\\0"},
    {"EmptyToIn", "", 0, 0, "set gpio:7 dir in.\n", "in\n", "in\\0"},
    {"EmptyToOut", "", 1, 0, "set gpio:7 dir out:.\n", "out\n", "out\\0"},
    // The old content is logged as read: at most its first 16 bytes.
    {"LongContentCut", "abcdefghijklmnopqrstuvwxyz\n", 1, 0,
     "set gpio:7 dir out:abcdefghijklmnop.\n", "out\n", "out\\0"},
};

class GpioSetDirTest : public GpioTest, public testing::WithParamInterface<DirCase>
{
};

TEST_P(GpioSetDirTest, ResultLogAndWrite)
{
    const DirCase &c = GetParam();
    if (c.before)
        put(LINE, "direction", *c.before);

    testing::internal::CaptureStdout();
    const int result = misc_gpio_set_dir(LINE, c.direction);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(content(LINE, "direction"), c.after);
    Lines expected = {open_event(c.before ? "ok" : "ENOENT", LINE, "direction")};
    if (c.written)
        expected.push_back(write_event(LINE, c.written));
    EXPECT_EQ(gpio_events(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GpioSetDirTest, testing::ValuesIn(DIR_CASES),
                         [](const testing::TestParamInfo<DirCase> &info) {
                             return std::string(info.param.label);
                         });

// A driver that refuses the new direction: /dev/full reads as zero bytes (so
// neither word is there) and fails every write. The change is still logged,
// and the short write alone makes the result.
TEST_F(GpioTest, SetDirWriteRefused)
{
    link(LINE, "direction", "/dev/full");
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_gpio_set_dir(LINE, 0), -1);
    EXPECT_EQ(misc_gpio_set_dir(LINE, 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "set gpio:7 dir in.\nset gpio:7 dir out:.\n");
}

// A direction that opens but cannot be read (reading address 0 of the
// process's own memory fails): nothing is written.
TEST_F(GpioTest, SetDirReadFails)
{
    link(LINE, "direction", "/proc/self/mem");
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_gpio_set_dir(LINE, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read gpio:7 dir failed.\n");
    EXPECT_EQ(gpio_events(), Lines{open_event("ok", LINE, "direction")});
}

// ---------------------------------------------------------------------------
// misc_gpio_get_value

struct ValueCase {
    const char *label;
    std::optional<std::string> file; // nullopt: the line is not exported
    int result;
    int level; // stored level; on failure the sentinel must stay
    std::string log;
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.label;
}

const int UNTOUCHED = 42;

const ValueCase VALUE_CASES[] = {
    {"OneWithLineEnd", "1\n", 0, 1, ""},
    {"ZeroWithLineEnd", "0\n", 0, 0, ""},
    {"BareZero", "0", 0, 0, ""},
    {"AnyNonZeroIsHigh", "7", 0, 1, ""},
    {"BlankAndSign", " -2", 0, 1, ""},
    {"PlusSign", "+1\n", 0, 1, ""},
    {"NegativeZero", "-0\n", 0, 0, ""},
    {"NoDigitsIsLow", "x1\n", 0, 0, ""},
    // Only four bytes are read: the 1 in the fifth is never seen.
    {"FifthByteUnread", "00001\n", 0, 0, ""},
    {"Empty", "", -1, UNTOUCHED, "read gpio7 value failed!\n"},
    {"Missing", std::nullopt, -1, UNTOUCHED, "open gpio7 value failed!\n"},
};

class GpioValueTest : public GpioTest, public testing::WithParamInterface<ValueCase>
{
};

TEST_P(GpioValueTest, LevelAndLog)
{
    const ValueCase &c = GetParam();
    if (c.file)
        put(LINE, "value", *c.file);

    int level = UNTOUCHED;
    testing::internal::CaptureStdout();
    const int result = misc_gpio_get_value(LINE, &level);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(log, c.log);
    // A read leaves the line alone.
    EXPECT_EQ(content(LINE, "value"), c.file);
    EXPECT_EQ(gpio_events(), Lines{open_event(c.file ? "ok" : "ENOENT", LINE, "value")});
}

INSTANTIATE_TEST_SUITE_P(Cases, GpioValueTest, testing::ValuesIn(VALUE_CASES),
                         [](const testing::TestParamInfo<ValueCase> &info) {
                             return std::string(info.param.label);
                         });

// A value that opens but fails to read (a folder) is a failure like an empty
// one.
TEST_F(GpioTest, ValueReadFails)
{
    folder(LINE, "value");
    int level = UNTOUCHED;
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_gpio_get_value(LINE, &level), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read gpio7 value failed!\n");
    EXPECT_EQ(level, UNTOUCHED);
}

// The pointer is checked before the line is touched at all.
TEST_F(GpioTest, NullLevelPointer)
{
    put(LINE, "value", "1\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_gpio_get_value(LINE, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ptr is null.\n");
    EXPECT_EQ(gpio_events(), Lines{});
}

// ---------------------------------------------------------------------------
// misc_probe_hw_id

struct ProbeCase {
    const char *label;
    std::optional<std::string> value4; // nullopt: no value file
    std::optional<std::string> value5;
    int result;
};

void PrintTo(const ProbeCase &c, std::ostream *os)
{
    *os << c.label;
}

const ProbeCase PROBE_CASES[] = {
    {"BothLow", "0\n", "0\n", 0},
    {"OnlyLowLineHigh", "0\n", "1\n", 1},
    {"OnlyHighLineHigh", "1\n", "0\n", 2},
    {"BothHigh", "1\n", "1\n", 3},
    {"Gpio4Unreadable", std::nullopt, "1\n", -1},
    {"Gpio5Unreadable", "1\n", std::nullopt, -1},
    {"Gpio4Empty", "", "1\n", -1},
    {"Gpio5Empty", "1\n", "", -1},
};

class GpioProbeTest : public GpioTest, public testing::WithParamInterface<ProbeCase>
{
};

// Both lines are made inputs first, GPIO 4 then GPIO 5, and then read in the
// same order; a failed read of GPIO 4 ends the probe before GPIO 5 is read.
TEST_P(GpioProbeTest, LevelsFormTheVariant)
{
    const ProbeCase &c = GetParam();
    put(4, "direction", "in\n");
    put(5, "direction", "in\n");
    if (c.value4)
        put(4, "value", *c.value4);
    if (c.value5)
        put(5, "value", *c.value5);

    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_probe_hw_id(), c.result);
    const std::string log = testing::internal::GetCapturedStdout();

    Lines expected = {open_event("ok", 4, "direction"), open_event("ok", 5, "direction"),
                      open_event(c.value4 ? "ok" : "ENOENT", 4, "value")};
    std::string expected_log;
    if (!c.value4)
        expected_log = "open gpio4 value failed!\n";
    else if (c.value4->empty())
        expected_log = "read gpio4 value failed!\n";
    else {
        expected.push_back(open_event(c.value5 ? "ok" : "ENOENT", 5, "value"));
        if (!c.value5)
            expected_log = "open gpio5 value failed!\n";
        else if (c.value5->empty())
            expected_log = "read gpio5 value failed!\n";
    }
    EXPECT_EQ(log, expected_log);
    EXPECT_EQ(gpio_events(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GpioProbeTest, testing::ValuesIn(PROBE_CASES),
                         [](const testing::TestParamInfo<ProbeCase> &info) {
                             return std::string(info.param.label);
                         });

// Lines left as outputs are turned into inputs, each logged and written.
TEST_F(GpioTest, ProbeMakesBothLinesInputs)
{
    put(4, "direction", "out\n");
    put(5, "direction", "out\n");
    put(4, "value", "1\n");
    put(5, "value", "0\n");

    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_probe_hw_id(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "set gpio:4 dir in.\nset gpio:5 dir in.\n");
    EXPECT_EQ(content(4, "direction"), "in\n");
    EXPECT_EQ(content(5, "direction"), "in\n");
    EXPECT_EQ(gpio_events(), (Lines{open_event("ok", 4, "direction"), write_event(4, "in\\0"),
                                    open_event("ok", 5, "direction"), write_event(5, "in\\0"),
                                    open_event("ok", 4, "value"), open_event("ok", 5, "value")}));
}

// A direction that cannot be set does not stop the probe: GPIO 5 is still made
// an input, and the levels still decide.
TEST_F(GpioTest, ProbeGoesOnWhenSetDirFails)
{
    put(5, "direction", "out\n");
    put(4, "value", "1\n");
    put(5, "value", "1\n");

    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_probe_hw_id(), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "open gpio4 direction failed!\nset gpio:5 dir in.\n");
    EXPECT_EQ(content(5, "direction"), "in\n");
    EXPECT_EQ(gpio_events(), (Lines{open_event("ENOENT", 4, "direction"),
                                    open_event("ok", 5, "direction"), write_event(5, "in\\0"),
                                    open_event("ok", 4, "value"), open_event("ok", 5, "value")}));
}

// Neither line exported: both directions are tried, then the first read fails.
TEST_F(GpioTest, ProbeWithoutLines)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_probe_hw_id(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "open gpio4 direction failed!\nopen gpio5 direction failed!\n"
              "open gpio4 value failed!\n");
    EXPECT_EQ(gpio_events(),
              (Lines{open_event("ENOENT", 4, "direction"), open_event("ENOENT", 5, "direction"),
                     open_event("ENOENT", 4, "value")}));
}

} // namespace
