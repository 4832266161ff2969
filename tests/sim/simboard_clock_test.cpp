// SPDX-License-Identifier: MIT
// Changes of the system clock are recorded on the board and never made;
// sleeps are recorded and not slept.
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

using ClockTest = Board;

TEST_F(ClockTest, SettimeofdayChangesOnlyTheBoardClock)
{
    put("clock", "1700000000\n");
    const time_t real_before = time(nullptr);
    const timeval tv = {1562112000, 250000};
    // Without the right to set the clock, a forwarded call would fail.
    ASSERT_EQ(settimeofday(&tv, nullptr), 0);
    // 1562112000 lies in July 2019, so on a machine with a later date a call that reached the real
    // clock would make time() fall below real_before.
    EXPECT_GE(time(nullptr), real_before);
    // The clock file holds whole seconds; the 250000 microseconds show up in the event alone.
    EXPECT_EQ(get("clock"), "1562112000\n");
    EXPECT_EQ(events(), std::vector<std::string>{"settimeofday ok 1562112000.250000"});
}

// One call of settimeofday and what it must give. with_time and with_zone choose between passing a
// value and passing null, so tv is mere filler where with_time is false.
struct SettimeCase {
    const char *name;
    bool with_time;
    timeval tv;
    bool with_zone;
    bool clock_fail;
    int err; // 0: accepted
    // The one line expected in the event log: the outcome, the time or "-" when none is passed,
    // then tz= with the two zone fields when a zone is passed.
    const char *event;
};

void PrintTo(const SettimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettimeofdayTest : public Board, public ::testing::WithParamInterface<SettimeCase>
{
};

// The starting clock differs from the tv of each case, so a write that should not have happened
// shows in the clock file.
TEST_P(SettimeofdayTest, RefusesAsTheSystemWould)
{
    const SettimeCase &c = GetParam();
    put("clock", "1700000000\n");
    // The file is empty: that it exists is what makes the board refuse with EPERM.
    if (c.clock_fail)
        put("clock_fail", "");
    const struct timezone zone = {-540, 0};
    // put may leave a value in errno, so it is cleared for the check below to see what
    // settimeofday itself set.
    errno = 0;
    const int result = settimeofday(c.with_time ? &c.tv : nullptr, c.with_zone ? &zone : nullptr);
    if (c.err == 0) {
        EXPECT_EQ(result, 0);
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, c.err);
    }
    // A zone alone leaves the clock alone, as does every refusal.
    EXPECT_EQ(get("clock"), "1700000000\n");
    EXPECT_EQ(events(), std::vector<std::string>{c.event});
}

// The limits are tried at their edge: 1000000 is the first microsecond count too large, and -1 the
// first negative second. A refused time is logged as given, not carried over into seconds, hence
// 1562112000.1000000.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettimeofdayTest,
    ::testing::Values(
        SettimeCase{"clock_fail",
                    true,
                    {1562112000, 0},
                    false,
                    true,
                    EPERM,
                    "settimeofday EPERM 1562112000.000000"},
        // The C library takes a time or a zone, never both.
        SettimeCase{"time_and_zone",
                    true,
                    {1562112000, 0},
                    true,
                    false,
                    EINVAL,
                    "settimeofday EINVAL 1562112000.000000 tz=-540,0"},
        SettimeCase{"zone_only", false, {0, 0}, true, false, 0, "settimeofday ok - tz=-540,0"},
        SettimeCase{"zone_only_clock_fail",
                    false,
                    {0, 0},
                    true,
                    true,
                    EPERM,
                    "settimeofday EPERM - tz=-540,0"},
        SettimeCase{"microseconds_too_large",
                    true,
                    {1562112000, 1000000},
                    false,
                    false,
                    EINVAL,
                    "settimeofday EINVAL 1562112000.1000000"},
        SettimeCase{"negative_seconds",
                    true,
                    {-1, 0},
                    false,
                    false,
                    EINVAL,
                    "settimeofday EINVAL -1.000000"}),
    [](const ::testing::TestParamInfo<SettimeCase> &info) { return std::string(info.param.name); });

// The steps share one board and build on each other: two refusals keep the first clock, the
// accepted call moves it, and the last refusal must keep the moved value.
TEST_F(ClockTest, ClockSettimeSetsOnlyTheRealtimeClock)
{
    put("clock", "1700000000\n");
    const timespec ts = {1562112000, 123};
    // ts itself is valid, as its use further down shows, so the clock id alone causes this
    // refusal.
    EXPECT_EQ(clock_settime(CLOCK_MONOTONIC, &ts), -1);
    EXPECT_EQ(errno, EINVAL);
    // Nanoseconds end at 999999999, so this is one too many, now with a clock id that is accepted.
    const timespec bad = {1562112000, 1000000000};
    EXPECT_EQ(clock_settime(CLOCK_REALTIME, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(get("clock"), "1700000000\n");

    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &ts), 0);
    EXPECT_EQ(get("clock"), "1562112000\n");

    put("clock_fail", "");
    // A valid time that differs from the board's clock: the refusal can come from clock_fail
    // alone, and a stray write would be seen.
    const timespec later = {1751371200, 0};
    EXPECT_EQ(clock_settime(CLOCK_REALTIME, &later), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(get("clock"), "1562112000\n");
    // Here clock=1 is CLOCK_MONOTONIC and clock=0 is CLOCK_REALTIME. The fraction is padded to
    // nine digits, so 123 nanoseconds read .000000123.
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "clock_settime EINVAL clock=1 1562112000.000000123",
                            "clock_settime EINVAL clock=0 1562112000.1000000000",
                            "clock_settime ok clock=0 1562112000.000000123",
                            "clock_settime EPERM clock=0 1751371200.000000000",
                        }));
}

TEST_F(ClockTest, ScriptDecidesEachChangeInTurnThenClockFail)
{
    // Calls refused for their arguments take no word of the script.
    put("clock", "1700000000\n");
    put("clock_sets", "EPERM ok\nsoon");
    put("clock_fail", "");
    const timeval first = {1562112000, 0}, second = {1562112001, 0}, third = {1562112002, 0};
    const timeval bad = {1562112000, -1};
    const timespec fourth = {1562112003, 0};
    errno = 0;
    EXPECT_EQ(settimeofday(&bad, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(settimeofday(&first, nullptr), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(get("clock"), "1700000000\n");
    EXPECT_EQ(settimeofday(&second, nullptr), 0);
    EXPECT_EQ(get("clock"), "1562112001\n");
    errno = 0;
    EXPECT_EQ(settimeofday(&third, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    // Past the script, clock_fail decides.
    EXPECT_EQ(clock_settime(CLOCK_REALTIME, &fourth), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(get("clock"), "1562112001\n");
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "settimeofday EINVAL 1562112000.-00001",
                            "settimeofday EPERM 1562112000.000000",
                            "settimeofday ok 1562112001.000000",
                            "settimeofday EINVAL 1562112002.000000",
                            "clock_settime EPERM clock=0 1562112003.000000000",
                        }));
}

TEST_F(ClockTest, WithoutABoardEveryClockChangeFailsWithEperm)
{
    // dir_ still names the folder after this, so events() at the end can check that nothing was
    // written there.
    unsetenv(BOARD_VARIABLE);
    const timeval tv = {1562112000, 0};
    const timespec ts = {1562112000, 0};
    timex change = {};
    // A nonzero modes field is what turns adjtimex from a query into a change.
    change.modes = ADJ_OFFSET;
    change.offset = 1000;

    ::testing::internal::CaptureStderr();
    // errno is cleared before each call because all of them expect EPERM; a value left by the
    // previous call would otherwise satisfy the next check.
    errno = 0;
    EXPECT_EQ(settimeofday(&tv, nullptr), -1);
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_EQ(clock_settime(CLOCK_REALTIME, &ts), -1);
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_EQ(adjtimex(&change), -1);
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_EQ(clock_adjtime(CLOCK_REALTIME, &change), -1);
    EXPECT_EQ(errno, EPERM);
    const timeval delta = {1, 0};
    errno = 0;
    EXPECT_EQ(adjtime(&delta, nullptr), -1);
    EXPECT_EQ(errno, EPERM);
    const std::string warnings = ::testing::internal::GetCapturedStderr();

    // One warning per process at most, whatever came before in it.
    size_t lines = 0;
    for (char c : warnings)
        lines += c == '\n' ? 1 : 0;
    EXPECT_LE(lines, 1u) << warnings;

    // A query that changes nothing is the system's to answer.
    timex query = {};
    // On success adjtimex returns the clock state, which is above 0 when the clock is not
    // synchronised, for example, so the test asks for 0 or more.
    EXPECT_GE(adjtimex(&query), 0);
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(Board, UsleepIsRecorded)
{
    EXPECT_EQ(usleep(10000), 0);
    // A sleep of zero still leaves an event, so the log shows the call was made.
    EXPECT_EQ(usleep(0), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"usleep 10000", "usleep 0"}));
}

} // namespace
