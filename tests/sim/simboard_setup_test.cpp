// SPDX-License-Identifier: MIT
// The board folder's one writer: each setting writes its file, and a
// description with any fault writes nothing.
#include "sb_setup.h"
#include "simboard_fixture.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace simboard_test
{
namespace
{

class Setup : public Board
{
  protected:
    // The writer's verdict: "" when it wrote, else its message.
    std::string write(const std::string &description) { return sb_setup(dir_, description); }
};

struct Written {
    const char *description;
    const char *file;
    const char *content;
};

const Written WRITTEN[] = {
    {"clock 1700000000", "clock", "1700000000\n"},
    {"clock -5", "clock", "-5\n"},
    {"clock_fail", "clock_fail", ""},
    {"clock_sets ok  EPERM\tsoon", "clock_sets", "ok EPERM soon\n"},
    {"kill_at usleep", "kill_at", "usleep\n"},
    {"kill_at rtc_close 2", "kill_at", "rtc_close 2\n"},
    {"rtc 1562112000", "rtc/time", "1562112000\n"},
    {"rtc_read_fail all", "rtc/read_fail", "all\n"},
    {"rtc_read_fail 3", "rtc/read_fail", "3\n"},
    {"rtc_reads EIO 1562112000 KILL", "rtc/reads", "EIO 1562112000 KILL\n"},
    {"rtc_reads", "rtc/reads", "\n"},
    {"rtc_set_fail", "rtc/set_fail", ""},
    {"rtc_open_fail", "rtc/open_fail", ""},
    {"gpio 4 direction \"in\\n\"", "gpio/gpio4/direction", "in\n"},
    {"gpio 4 value \"\"", "gpio/gpio4/value", ""},
    // Every escape of the events' quoting, and C's reading of octal.
    {"gpio 4 value \"a\\t\\r\\\\\\\"\\x7f\\xFF\\0012 \"", "gpio/gpio4/value",
     "a\t\r\\\"\x7f\xff\001"
     "2 "},
    {"# a comment\n\nclock 1", "clock", "1\n"},
};

TEST_F(Setup, EachSettingWritesItsFile)
{
    for (const Written &w : WRITTEN) {
        SCOPED_TRACE(w.description);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        EXPECT_EQ(write(w.description), "");
        EXPECT_EQ(get(w.file), w.content);
    }
}

TEST_F(Setup, GpioLinesFifosAndNoRtc)
{
    put("rtc/time", "5\n");
    put("rtc/written", "x");
    put("events", "usleep 1\n");
    put("gpio/gpio5/value", "1\n");
    EXPECT_EQ(write("rtc none\ngpio 4\ngpio 5 value fifo\n"), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/rtc"));
    EXPECT_EQ(get("events"), MISSING);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/gpio/gpio4"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir_ + "/gpio/gpio5/value"));
    // A file may take a FIFO's place again.
    EXPECT_EQ(write("gpio 5 value \"0\\n\""), "");
    EXPECT_EQ(get("gpio/gpio5/value"), "0\n");
}

// What the folder keeps unless told otherwise: a later description changes
// only what it names, after clearing the earlier run's record.
TEST_F(Setup, KeepsWhatItIsNotGiven)
{
    EXPECT_EQ(write("clock 7\nrtc 9\nrtc_set_fail"), "");
    put("events", "usleep 1\n");
    put("rtc/written", "x");
    EXPECT_EQ(write("rtc 10"), "");
    EXPECT_EQ(get("clock"), "7\n");
    EXPECT_EQ(get("rtc/time"), "10\n");
    EXPECT_EQ(get("rtc/set_fail"), "");
    EXPECT_EQ(get("events"), MISSING);
    EXPECT_EQ(get("rtc/written"), MISSING);
}

// The writer's own quoting reads back as the bytes it quoted: every byte
// alone and beside a digit that would continue a shorter escape.
TEST_F(Setup, QuotedContentReadsBack)
{
    std::vector<std::string> contents = {"", "in\n", "\\\"\"\\"};
    std::string every;
    for (int c = 0; c < 256; ++c) {
        every += (char)c;
        contents.push_back(std::string(1, (char)c) + "7f");
    }
    contents.push_back(every);
    for (const std::string &content : contents) {
        const std::string quoted = sb_setup_quoted(content);
        SCOPED_TRACE(quoted);
        char cut[4] = "???";
        EXPECT_EQ(sb_setup_quote(content.data(), content.size(), cut, sizeof cut), quoted.size());
        EXPECT_EQ(std::string(cut), quoted.substr(0, 3));
        EXPECT_EQ(write("gpio 4 value " + quoted), "");
        EXPECT_EQ(get("gpio/gpio4/value"), content);
    }
}

const char *const REFUSED[] = {
    "clocks 1",
    "clock",
    "clock 1 2",
    "clock soon",
    "clock 123456789012345678901",
    "clock_fail 1",
    "clock_sets \"ok\"",
    "kill_at",
    "kill_at usleep 0",
    "kill_at usleep x",
    "kill_at Usleep",
    "rtc",
    "rtc never",
    "rtc_read_fail -1",
    "rtc_read_fail some",
    "gpio",
    "gpio x",
    "gpio 4 value",
    "gpio 4 ../value \"1\"",
    "gpio 4 value 1",
    "gpio 4 value \"1",
    "gpio 4 value \"a\"b\"",
    "gpio 4 value \"\\q\"",
    "gpio 4 value \"\\x4\"",
    "gpio 4 value \"\\\"",
};

TEST_F(Setup, AFaultAnywhereWritesNothing)
{
    put("events", "usleep 1\n");
    for (const char *bad : REFUSED) {
        SCOPED_TRACE(bad);
        const std::string error = write(std::string("clock 5\nrtc 6\n") + bad + "\n");
        EXPECT_EQ(error.rfind("line 3: ", 0), 0U) << error;
        EXPECT_EQ(get("clock"), MISSING);
        EXPECT_EQ(get("events"), "usleep 1\n");
    }
    std::filesystem::remove_all(dir_);
    EXPECT_NE(write("clock 1"), "") << "the folder must exist";
}

} // namespace
} // namespace simboard_test
