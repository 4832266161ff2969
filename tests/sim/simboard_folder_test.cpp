// SPDX-License-Identifier: MIT
// The board folder: events are appended, and without SIMBOARD_DIR nothing is
// the board's.
#include "simboard_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/rtc.h>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace simboard_test;

TEST_F(Board, EventsAreAppended)
{
    put("events", "earlier line\n");
    EXPECT_EQ(usleep(1), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"earlier line", "usleep 1"}));
}

// kill_at ends the process right after the Nth event of its word, which is
// recorded first; a word that only begins an event's word is none.
TEST_F(Board, KillAtTheNamedEvent)
{
    struct Case {
        const char *kill_at;
        int recorded; // sleeps recorded before the end
    };
    for (const Case &c : {Case{"usleep", 1}, Case{"usleep 3\n", 3}, Case{" usleep\t2", 2}}) {
        SCOPED_TRACE(c.kill_at);
        std::remove((dir_ + "/events").c_str());
        put("kill_at", c.kill_at);
        EXPECT_EXIT(
            {
                for (int i = 0; i < 5; ++i)
                    usleep(1);
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        EXPECT_EQ(events(), std::vector<std::string>(c.recorded, "usleep 1"));
    }
    put("kill_at", "usle");
    EXPECT_EXIT(
        {
            usleep(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Board, WithoutABoardDevicesPassThrough)
{
    put("rtc/time", "0");
    put("gpio/gpio4/value", "1\n");
    unsetenv(BOARD_VARIABLE);
    const int rtc = open(RTC, O_RDWR);
    if (rtc >= 0)
        close(rtc);
    const int gpio = open("/sys/class/gpio/gpio4/value", O_RDONLY);
    if (gpio >= 0)
        close(gpio);
    const timeval tv = {1562112000, 0};
    EXPECT_EQ(settimeofday(&tv, nullptr), -1);
    // Nothing was recorded, nor taken from the folder left behind.
    EXPECT_EQ(get("events"), MISSING);
}

} // namespace
