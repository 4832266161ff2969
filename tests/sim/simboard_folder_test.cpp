// The board folder: events are appended, and without SIMBOARD_DIR nothing is
// the board's.
#include "simboard_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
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
