// SPDX-License-Identifier: MIT
// The RTC module on the simulated board: the binary is linked with the
// simboard library, whose open, ioctl and settimeofday stand in for the
// kernel's. Each test runs in a process of its own, so g_rtc_fd starts closed.
#include "misc_rtc.h"
#include "sb_setup.h"
#include "sc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Noon leaves room for the nine-hour Tokyo shift used below: 03:00 and 21:00 both stay on the same
// date.
const time_t LATER = 1735732800; // 2025-01-01 12:00:00 UTC

class RtcTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "misc_rtc_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(setenv("SIMBOARD_DIR", dir_.c_str(), 1), 0);
        describe("clock 1700000000");
        std::memset(&sc_config, 0, sizeof sc_config);
    }

    // Closes before the folder goes. TZ is not put back here, so a test that changes it relies on
    // having its own process.
    void TearDown() override
    {
        // The check is needed because closing a closed device prints a warning.
        if (g_rtc_fd >= 0)
            misc_rtc_close();
        unsetenv("SIMBOARD_DIR");
        // With an error_code, remove_all reports a failed removal here instead of throwing out of
        // the teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Sets the board up through its one writer (sim/README.md, "Describing a
    // board").
    void describe(const std::string &description) { ASSERT_EQ(sb_setup(dir_, description), ""); }

    void rtc_at(time_t t) { describe("rtc " + std::to_string((long long)t)); }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::string read(const std::string &file) const
    {
        std::ifstream in(fs::path(dir_) / file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Matches at the start of the line only, so "rtc_" gathers opens, reads, sets and closes
    // alike. Without an events file the result is empty.
    std::vector<std::string> events(const char *prefix) const
    {
        std::vector<std::string> lines;
        std::ifstream in(fs::path(dir_) / "events");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    std::string dir_;
};

TEST_F(RtcTest, OpenIsIdempotentAndCloseTwiceWarns)
{
    rtc_at(LATER);
    testing::internal::CaptureStdout();
    ASSERT_EQ(misc_rtc_open(), 0);
    const int fd = g_rtc_fd;
    EXPECT_GE(fd, 0);
    // The second open succeeds on the same descriptor; the single rtc_open event below shows the
    // device was not opened again.
    EXPECT_EQ(misc_rtc_open(), 0);
    EXPECT_EQ(g_rtc_fd, fd);
    misc_rtc_close();
    EXPECT_EQ(g_rtc_fd, -1);
    misc_rtc_close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning: rtc closed already!\n");
    EXPECT_EQ(events("rtc_open").size(), 1u);
    EXPECT_EQ(events("rtc_close").size(), 1u);
}

// rtc_at is not called, so the folder holds no rtc/time for the open to find.
TEST_F(RtcTest, MissingDeviceStaysClosed)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_rtc_open(), -1);
    EXPECT_EQ(g_rtc_fd, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "misc_rtc_open failed!\n");
}

TEST_F(RtcTest, ClosedDeviceReadsZeroAndRefusesWrites)
{
    rtc_at(LATER);
    testing::internal::CaptureStdout();
    // A failed read returns 0 and prints nothing; the one captured message comes from the write.
    EXPECT_EQ(misc_rtc_read(1), 0);
    misc_rtc_write(LATER, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "misc_rtc_write (g_rtc_fd < 0)\n");
    EXPECT_TRUE(events("rtc_").empty());
}

TEST_F(RtcTest, CopyFromClosedDeviceTriesFiveTimes)
{
    rtc_at(LATER);
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_rtc_to_sysclock(1), -1);
    std::string want;
    for (int i = 0; i < 5; ++i)
        want += "misc_rtc_read failed. ret(0)\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
    // One 10 ms sleep is requested per failed try, 50 ms in all.
    EXPECT_EQ(events("usleep 10000").size(), 5u);
    EXPECT_TRUE(events("settimeofday").empty());
}

TEST_F(RtcTest, CopySetsTheSystemClock)
{
    rtc_at(LATER);
    ASSERT_EQ(misc_rtc_open(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_rtc_to_sysclock(1), 0);
    // The whole message is compared, the 577 included, so any change to its wording or number
    // fails here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "func:misc_rtc_read line:577 t=1735732800.\n");
    EXPECT_EQ(read("clock"), "1735732800\n");
}

// A UTC reading swaps TZ for one conversion and leaves it exactly as found.
TEST_F(RtcTest, UtcReadRestoresTheZone)
{
    rtc_at(LATER);
    ASSERT_EQ(misc_rtc_open(), 0);
    // Unset and empty are separate states: getenv gives null for one and "" for the other, and the
    // read must not turn one into the other.
    const char *zones[] = {nullptr, "", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "GMT-5:30:00"};
    for (const char *zone : zones) {
        SCOPED_TRACE(zone ? zone : "(unset)");
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(misc_rtc_read(1), LATER);
        // Output is dropped, but the capture must still end, since gtest allows only one stdout
        // capture at a time.
        testing::internal::GetCapturedStdout();
        const char *after = std::getenv("TZ");
        if (zone) {
            ASSERT_NE(after, nullptr);
            EXPECT_STREQ(after, zone);
        } else {
            EXPECT_EQ(after, nullptr);
        }
    }
}

// With the flag 0 the RTC keeps local time under the process zone.
TEST_F(RtcTest, LocalReadAndWriteUseTheProcessZone)
{
    // POSIX zone offsets count westward as positive, so JST-9 is nine hours ahead of UTC.
    setenv("TZ", "JST-9", 1);
    tzset();
    rtc_at(LATER); // the RTC fields read 12:00, which is 03:00 UTC in Tokyo
    ASSERT_EQ(misc_rtc_open(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_rtc_read(0), LATER - 9 * 3600);
    misc_rtc_write(LATER, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(std::getenv("TZ"), "JST-9");
    const auto sets = events("rtc_set");
    ASSERT_EQ(sets.size(), 1u);
    // LATER is 12:00 UTC, which is 21:00 in Tokyo, hence hour=21 on the same day; year 125 is 2025
    // - 1900.
    EXPECT_EQ(sets[0],
              "rtc_set ok sec=0 min=0 hour=21 mday=1 mon=0 year=125 wday=3 yday=0 isdst=0");
}

TEST_F(RtcTest, UtcWriteSendsEveryField)
{
    rtc_at(LATER);
    ASSERT_EQ(misc_rtc_open(), 0);
    testing::internal::CaptureStdout();
    // 2019-07-03 00:00:00 UTC, so mon is 6 and yday 183, both counted from 0.
    misc_rtc_write(1562112000, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const auto sets = events("rtc_set");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0],
              "rtc_set ok sec=0 min=0 hour=0 mday=3 mon=6 year=119 wday=3 yday=183 isdst=0");
    EXPECT_EQ(read("rtc/time"), "1562112000\n");
}

TEST_F(RtcTest, BoardWithoutRtcRefusesEveryAccess)
{
    // Set before the open, which still succeeds: the board type is refused at each access, not
    // when opening.
    std::strcpy(sc_config.board_type, "BOARD_K40");
    rtc_at(LATER);
    ASSERT_EQ(misc_rtc_open(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(misc_rtc_to_sysclock(1), 0);
    EXPECT_EQ(misc_rtc_read(1), 0);
    misc_rtc_write(LATER, 1);
    const std::string no = "Product does not support rtc.\n";
    // One message per call: the copy gives up at once with result 0 and does not go through its
    // five tries.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), no + no + no);
    EXPECT_TRUE(events("rtc_read").empty());
    EXPECT_TRUE(events("rtc_set").empty());
    EXPECT_TRUE(events("settimeofday").empty());
}

// The copy tells which time it read, whether or not the clock took it; 0
// when no read gave one or the board has no RTC.
TEST_F(RtcTest, CopyGivesTheTimeItRead)
{
    struct Case {
        const char *name;
        const char *setup; // a line of the board's description, or nullptr
        const char *reads; // the read script
        const char *board_type;
        int result;
        time_t reading;
    };
    const Case cases[] = {
        {"second read good", nullptr, "EIO 1735732800", "", 0, LATER},
        {"clock refuses", "clock_fail", "1735732800", "", -1, LATER},
        {"an earlier time", nullptr, "EINTR 1514764800", "", 0, 1514764800},
        {"no read gives a time", nullptr, "EIO EIO EIO EIO EIO 1735732800", "", -1, 0},
        {"board without RTC", nullptr, "1735732800", "BOARD_K40", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board and a closed device for each case.
        TearDown();
        SetUp();
        rtc_at(LATER);
        describe(std::string("rtc_reads ") + c.reads);
        if (c.setup != nullptr)
            describe(c.setup);
        std::strcpy(sc_config.board_type, c.board_type);
        ASSERT_EQ(misc_rtc_open(), 0);
        testing::internal::CaptureStdout();
        time_t reading = -5;
        EXPECT_EQ(misc_rtc_copy_to_sysclock(1, &reading), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(reading, c.reading);
    }
}

} // namespace
