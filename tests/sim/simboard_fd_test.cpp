// SPDX-License-Identifier: MIT
// Descriptors: every open variant the headers may pick reaches the board, and
// a descriptor is the board's only from its open to its close.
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

extern "C" {
// The C library's fortified headers put these in place of open and its kin when the flags are not
// known at compile time. They are declared here so that the test can call them by name in any
// build. They take no mode, so the flags must not ask for a file to be created.
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);
}

namespace
{

using namespace simboard_test;

// Gives the variants one signature. The lambdas in the table capture nothing, which is what lets
// them convert to this plain function pointer.
struct OpenVariant {
    const char *name;
    int (*call)(const char *path, int flags);
};

void PrintTo(const OpenVariant &c, std::ostream *os)
{
    *os << c.name;
}

// Each variant the headers may pick must reach the board, with any directory
// descriptor: the board's paths are absolute.
const OpenVariant OPEN_VARIANTS[] = {
    {"open", [](const char *p, int f) { return open(p, f); }},
    {"open64", [](const char *p, int f) { return open64(p, f); }},
    {"openat", [](const char *p, int f) { return openat(AT_FDCWD, p, f); }},
    {"openat_dir",
     [](const char *p, int f) {
         // /tmp is not the board's, so neither this open nor its close may appear in the events
         // the test expects.
         const int d = open("/tmp", O_RDONLY | O_DIRECTORY);
         const int fd = openat(d, p, f);
         close(d);
         return fd;
     }},
    {"openat64", [](const char *p, int f) { return openat64(AT_FDCWD, p, f); }},
    {"__open_2", [](const char *p, int f) { return __open_2(p, f); }},
    {"__open64_2", [](const char *p, int f) { return __open64_2(p, f); }},
    {"__openat_2", [](const char *p, int f) { return __openat_2(AT_FDCWD, p, f); }},
    {"__openat64_2", [](const char *p, int f) { return __openat64_2(AT_FDCWD, p, f); }},
    {"creat", [](const char *p, int) { return creat(p, 0644); }},
    {"creat64", [](const char *p, int) { return creat64(p, 0644); }},
};

class OpenVariantTest : public Board, public ::testing::WithParamInterface<OpenVariant>
{
};

TEST_P(OpenVariantTest, ReachesTheRtcAndTheGpioFiles)
{
    // Seconds since 1970: 1562112000 is 2019-07-03 00:00:00 UTC, the time expected in the rtc_read
    // event.
    put("rtc/time", "1562112000\n");
    put("gpio/gpio4/value", "1\n");

    const int rtc = GetParam().call(RTC, O_RDWR);
    ASSERT_GE(rtc, 0);
    rtc_time r = {};
    EXPECT_EQ(ioctl(rtc, RTC_RD_TIME, &r), 0);
    // tm_year counts from 1900, so 119 is 2019.
    EXPECT_EQ(r.tm_year, 119);
    close(rtc);

    const int gpio = GetParam().call("/sys/class/gpio/gpio4/value", O_RDWR);
    ASSERT_GE(gpio, 0);
    // creat must neither truncate nor create a sysfs file.
    EXPECT_EQ(get("gpio/gpio4/value"), "1\n");
    close(gpio);
    // No file was put for gpio9, so the open must fail for creat as well, and the check after it
    // shows that none was made.
    EXPECT_LT(GetParam().call("/sys/class/gpio/gpio9/value", O_RDWR), 0);
    EXPECT_EQ(get("gpio/gpio9/value"), MISSING);

    // The refused open is logged too, while closing the gpio descriptor leaves no line. rtc is
    // closed by now and serves just as the number the events show.
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "rtc_open ok " + fd_text(rtc),
                            "rtc_read ok 2019-07-03 00:00:00",
                            "rtc_close " + fd_text(rtc),
                            "gpio_open ok /sys/class/gpio/gpio4/value",
                            "gpio_open ENOENT /sys/class/gpio/gpio9/value",
                        }));
}

INSTANTIATE_TEST_SUITE_P(All, OpenVariantTest, ::testing::ValuesIn(OPEN_VARIANTS),
                         [](const ::testing::TestParamInfo<OpenVariant> &info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so a new variant's name must keep to them and be unique.
                             return std::string(info.param.name);
                         });

} // namespace
