// SPDX-License-Identifier: MIT
// The sysfs GPIO lines: files under the folder's gpio/, written as sysfs
// takes them.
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

using GpioTest = Board;

// Opens and writes files by their /sys/class/gpio paths and checks three results: what the call
// returns, what is left in the board folder, and which event lines were recorded. The fixture's
// put and get reach the same files by their folder names, so a test lays a file down, acts on it
// through the sysfs path and then looks from the other side. A GPIO write replaces the whole
// content wherever the offset stands, unlike a write on an ordinary file, and the last test checks
// that a reused descriptor number gets the ordinary behaviour.
std::string read_all(int fd)
{
    std::string text;
    char chunk[64];
    // Reads from the current offset and leaves it at the end of the file. A failed read ends the
    // loop just as the end does, so an error shows up as missing text.
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, (size_t)n);
    return text;
}

TEST_F(GpioTest, PathsMapIntoTheFolder)
{
    const char *const files[] = {"gpio4/direction", "gpio17/value", "export", "gpio4/active_low"};
    std::vector<std::string> want;
    for (const char *file : files) {
        SCOPED_TRACE(file);
        put(std::string("gpio/") + file, std::string("content of ") + file);
        const std::string path = std::string("/sys/class/gpio/") + file;
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(read_all(fd), std::string("content of ") + file);
        close(fd);
        want.push_back("gpio_open ok " + path);
    }
    // The whole list is compared, so the test also holds that reading and closing a GPIO file
    // record no event.
    EXPECT_EQ(events(), want);
}

TEST_F(GpioTest, UnexportedLinesAndOtherPaths)
{
    put("gpio/gpio4/value", "1\n");
    errno = 0;
    EXPECT_EQ(open("/sys/class/gpio/gpio5/direction", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    // Sysfs files are never created.
    EXPECT_EQ(open("/sys/class/gpio/gpio5/value", O_WRONLY | O_CREAT, 0644), -1);
    // The refused open must not leave an empty file behind in spite of O_CREAT.
    EXPECT_EQ(get("gpio/gpio5/value"), MISSING);
    // Only paths below the GPIO folder are the board's.
    const int other = open("/sys/class/gpiochip0", O_RDONLY);
    // The host may or may not have this chip, so either result will do. The event list below is
    // the real check: the path shares the text "/sys/class/gpio" but has no slash after it, so it
    // must not be recorded.
    if (other >= 0)
        close(other);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "gpio_open ENOENT /sys/class/gpio/gpio5/direction",
                            "gpio_open ENOENT /sys/class/gpio/gpio5/value",
                        }));
}

// The bytes are a std::string with a stated length so that a case can carry NULs:
// std::string("in", 3) holds i, n and the literal's closing NUL.
struct DirectionCase {
    const char *name;
    const char *before; // direction file before
    std::string bytes;  // what the program writes
    int err;            // 0: accepted
    const char *after;  // direction file after
    const char *value;  // value file after (it starts as "7\n")
    const char *shown;  // the bytes in the event
};

// googletest calls this to show a parameter in its messages; the name replaces a dump of the
// struct.
void PrintTo(const DirectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class DirectionTest : public Board, public ::testing::WithParamInterface<DirectionCase>
{
};

// As a program does it: read the direction, then write the new one on the
// same descriptor, whose offset is then past the old text.
TEST_P(DirectionTest, WriteReplacesTheDirection)
{
    const DirectionCase &c = GetParam();
    put("gpio/gpio4/direction", c.before);
    // 7 is a value that no direction word writes, so finding it afterwards proves the value file
    // was left alone.
    put("gpio/gpio4/value", "7\n");
    const int fd = open("/sys/class/gpio/gpio4/direction", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), c.before);
    errno = 0;
    const ssize_t n = write(fd, c.bytes.data(), c.bytes.size());
    close(fd);
    if (c.err == 0) {
        // The caller gets its own byte count back, not the stored length: "high" returns 4
        // although the file then holds "out\n".
        EXPECT_EQ(n, (ssize_t)c.bytes.size());
    } else {
        EXPECT_EQ(n, -1);
        EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(get("gpio/gpio4/direction"), c.after);
    EXPECT_EQ(get("gpio/gpio4/value"), c.value);
    EXPECT_EQ(events().back(), std::string("gpio_write ") + (c.err == 0 ? "ok" : "EINVAL") +
                                   " /sys/class/gpio/gpio4/direction " + c.shown);
}

// The word ends at the first NUL and may carry a line end; what remains must match exactly, so
// "in\0junk" is taken and "inx" is refused. "high" and "low" are stored as "out" and show only in
// the value file. An empty write succeeds and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Words, DirectionTest,
    ::testing::Values(
        DirectionCase{"in_with_nul", "out\n", std::string("in", 3), 0, "in\n", "7\n", R"("in\0")"},
        DirectionCase{"in", "out\n", "in", 0, "in\n", "7\n", R"("in")"},
        DirectionCase{"in_with_line_end", "out\n", "in\n", 0, "in\n", "7\n", R"("in\n")"},
        DirectionCase{"in_then_junk", "out\n", std::string("in\0junk", 7), 0, "in\n", "7\n",
                      R"("in\0junk")"},
        // An output starts low, or high when asked so.
        DirectionCase{"out_with_nul", "in\n", std::string("out", 4), 0, "out\n", "0\n",
                      R"("out\0")"},
        DirectionCase{"high", "in\n", "high", 0, "out\n", "1\n", R"("high")"},
        DirectionCase{"low", "in\n", "low\n", 0, "out\n", "0\n", R"("low\n")"},
        DirectionCase{"empty", "out\n", "", 0, "out\n", "7\n", R"("")"},
        DirectionCase{"unknown_word", "out\n", "xyz", EINVAL, "out\n", "7\n", R"("xyz")"},
        DirectionCase{"word_with_tail", "out\n", "inx", EINVAL, "out\n", "7\n", R"("inx")"},
        DirectionCase{"upper_case", "out\n", "IN", EINVAL, "out\n", "7\n", R"("IN")"},
        DirectionCase{"binary", "in\n", "\x01\xff", EINVAL, "in\n", "7\n", R"("\x01\xff")"}),
    [](const ::testing::TestParamInfo<DirectionCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(GpioTest, ValueWriteReplacesTheContent)
{
    put("gpio/gpio4/value", "0\n");
    const int fd = open("/sys/class/gpio/gpio4/value", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), "0\n");
    // The offset is 2 here, yet the result is "1" and not "0\n1". Unlike a direction, a value is
    // stored as given, with no line end added.
    EXPECT_EQ(write(fd, "1", 1), 1);
    close(fd);
    EXPECT_EQ(get("gpio/gpio4/value"), "1");
    EXPECT_EQ(events().back(), R"(gpio_write ok /sys/class/gpio/gpio4/value "1")");
}

TEST_F(GpioTest, WriteOnAReadOnlyDescriptorFails)
{
    put("gpio/gpio4/direction", "out\n");
    const int fd = open("/sys/class/gpio/gpio4/direction", O_RDONLY);
    errno = 0;
    EXPECT_EQ(write(fd, "in", 3), -1);
    EXPECT_EQ(errno, EBADF);
    close(fd);
    EXPECT_EQ(get("gpio/gpio4/direction"), "out\n");
    EXPECT_EQ(events().back(), R"(gpio_write EBADF /sys/class/gpio/gpio4/direction "in\0")");
}

TEST_F(GpioTest, EventsShowTheBytesInCNotation)
{
    put("gpio/gpio4/value", "");
    // Where an escape would swallow the next character, three octal digits.
    const std::string bytes("a\"b\\c\t\r\n\0"
                            "7\x01"
                            "f\x7f\0",
                            14);
    const int fd = open("/sys/class/gpio/gpio4/value", O_WRONLY);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    EXPECT_EQ(get("gpio/gpio4/value"), bytes);
    // The first NUL stands before a 7, where "\07" would read as one escape, so it is shown as
    // \000. Likewise \x01 before f becomes \001, as f is a hex digit. The last two bytes have no
    // such neighbour and keep their short forms.
    EXPECT_EQ(events().back(),
              R"(gpio_write ok /sys/class/gpio/gpio4/value "a\"b\\c\t\r\n\0007\001f\x7f\0")");
}

TEST_F(GpioTest, BytesThatBypassTheBoardAreRecorded)
{
    // The C library's own writes (stdio's) do not pass through the board: the
    // bytes a file took behind its back show at its next write or close.
    put("gpio/gpio4/direction", "out\n");
    int fd = open("/sys/class/gpio/gpio4/direction", O_RDWR);
    EXPECT_EQ(read_all(fd), "out\n");
    ASSERT_EQ(syscall(SYS_write, fd, "log\n", 4), 4);
    EXPECT_EQ(write(fd, "in", 3), 3);
    ASSERT_EQ(syscall(SYS_write, fd, "more", 4), 4);
    close(fd);
    // A file written only through the board records nothing more.
    fd = open("/sys/class/gpio/gpio4/direction", O_RDWR);
    EXPECT_EQ(write(fd, "out", 4), 4);
    close(fd);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "gpio_open ok /sys/class/gpio/gpio4/direction",
                            R"(gpio_stray /sys/class/gpio/gpio4/direction "log\n")",
                            R"(gpio_write ok /sys/class/gpio/gpio4/direction "in\0")",
                            // At the descriptor's offset, past the replaced content.
                            R"(gpio_stray /sys/class/gpio/gpio4/direction "\0\0\0\0\0more")",
                            "gpio_open ok /sys/class/gpio/gpio4/direction",
                            R"(gpio_write ok /sys/class/gpio/gpio4/direction "out\0")",
                        }));
}

TEST_F(GpioTest, ClosedNumbersAndOtherFilesArePlain)
{
    put("gpio/gpio4/direction", "out\n");
    const int gpio = open("/sys/class/gpio/gpio4/direction", O_RDWR);
    ASSERT_GE(gpio, 0);
    close(gpio);
    // The lowest free number comes back for a file of no board.
    const std::string plain = dir_ + "/plain";
    const int fd = open(plain.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // The test says something only if the number really is reused, so it stops here otherwise.
    ASSERT_EQ(fd, gpio);
    EXPECT_EQ(write(fd, "xyz", 3), 3);
    // The second write must append. Were the number still taken for a GPIO line, the file would
    // end as a single "xyz".
    EXPECT_EQ(write(fd, "xyz", 3), 3);
    close(fd);
    EXPECT_EQ(get("plain"), "xyzxyz");
    EXPECT_EQ(events(), std::vector<std::string>{"gpio_open ok /sys/class/gpio/gpio4/direction"});
}

} // namespace
