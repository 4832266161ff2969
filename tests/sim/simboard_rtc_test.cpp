// SPDX-License-Identifier: MIT
// The simulated RTC: "/dev/rtc0" opens, reads, sets and fails as the board
// folder's rtc/ says.
#include "simboard_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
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

// Exercises "/dev/rtc0" through open, ioctl and close, with the simulated device steered by small
// files under the board folder's rtc/: time holds its seconds since 1970, reads and read_fail
// shape the coming reads, and open_fail and set_fail refuse by merely existing. Most tests write
// those files, make the calls and then compare the result, errno, the rtc/time file and the
// recorded events. Expected times are kept as plain calendar fields, converted for a set and
// compared one by one after a read. The last tests cover descriptors that are closed or reused and
// requests the device does not know.
struct Fields {
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
};

// Nothing is checked or normalised, so the set tests can hand the device impossible dates as they
// stand.
rtc_time to_rtc(const Fields &f)
{
    rtc_time r;
    r.tm_sec = f.sec;
    r.tm_min = f.min;
    r.tm_hour = f.hour;
    r.tm_mday = f.mday;
    r.tm_mon = f.mon;
    r.tm_year = f.year;
    r.tm_wday = f.wday;
    r.tm_yday = f.yday;
    r.tm_isdst = f.isdst;
    return r;
}

std::string fields_text(const Fields &f)
{
    // Nine ints of at most 11 characters and 51 characters of labels and spaces make 150, so the
    // text always fits with its closing NUL.
    char text[160];
    std::snprintf(text, sizeof text,
                  "sec=%d min=%d hour=%d mday=%d mon=%d year=%d wday=%d yday=%d isdst=%d", f.sec,
                  f.min, f.hour, f.mday, f.mon, f.year, f.wday, f.yday, f.isdst);
    return text;
}

// EXPECT rather than ASSERT, so that one wrong read reports every field that differs.
void expect_fields(const rtc_time &r, const Fields &f)
{
    EXPECT_EQ(r.tm_sec, f.sec);
    EXPECT_EQ(r.tm_min, f.min);
    EXPECT_EQ(r.tm_hour, f.hour);
    EXPECT_EQ(r.tm_mday, f.mday);
    EXPECT_EQ(r.tm_mon, f.mon);
    EXPECT_EQ(r.tm_year, f.year);
    EXPECT_EQ(r.tm_wday, f.wday);
    EXPECT_EQ(r.tm_yday, f.yday);
    EXPECT_EQ(r.tm_isdst, f.isdst);
}

using RtcTest = Board;

// The event text leaves the descriptor out because its number is known only once the open
// succeeds; the test adds it then. A refused open has none to add.
struct OpenCase {
    const char *name;
    const char *setup[2]; // files to create; nullptr ends
    int err;              // 0: opens
    const char *event;    // without the descriptor
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class RtcOpenTest : public Board, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(RtcOpenTest, OpensAsTheFolderSays)
{
    const OpenCase &c = GetParam();
    for (const char *file : c.setup) {
        // An unused slot is skipped. The files are created empty, as the open depends on their
        // presence and not on their content.
        if (file != nullptr)
            put(file, "");
    }
    // Cleared first, so that an errno left over from setting up cannot pass for the open's own.
    errno = 0;
    const int fd = open(RTC, O_RDWR);
    if (c.err == 0) {
        ASSERT_GE(fd, 0);
        EXPECT_EQ(close(fd), 0);
        EXPECT_EQ(events(), (std::vector<std::string>{std::string(c.event) + " " + fd_text(fd),
                                                      "rtc_close " + fd_text(fd)}));
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(events(), std::vector<std::string>{c.event});
    }
}

// The device exists as soon as the rtc/ folder does, which the .keep file brings about without a
// time. open_fail wins over a time that is present.
INSTANTIATE_TEST_SUITE_P(
    Folder, RtcOpenTest,
    ::testing::Values(OpenCase{"no_rtc", {nullptr, nullptr}, ENOENT, "rtc_open ENOENT"},
                      OpenCase{"rtc", {"rtc/time", nullptr}, 0, "rtc_open ok"},
                      OpenCase{"rtc_without_time", {"rtc/.keep", nullptr}, 0, "rtc_open ok"},
                      OpenCase{
                          "open_fail", {"rtc/time", "rtc/open_fail"}, EACCES, "rtc_open EACCES"}),
    [](const ::testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

// The seconds are a long long so that the table can hold times past 2038 even where time_t has 32
// bits. The text is the form in which a read event shows the time.
struct Instant {
    long long seconds;
    const char *text;
    Fields fields;
};

// Worked out by hand; the C library's gmtime_r agrees where this build's
// time_t holds the time (checked below). The driver hands out the fields of
// times past 2038 too: only a 32-bit program's own conversion fails on them.
const Instant INSTANTS[] = {
    {0, "1970-01-01 00:00:00", {0, 0, 0, 1, 0, 70, 4, 0, 0}},
    {951782400, "2000-02-29 00:00:00", {0, 0, 0, 29, 1, 100, 2, 59, 0}},
    {1562112000, "2019-07-03 00:00:00", {0, 0, 0, 3, 6, 119, 3, 183, 0}},
    {1751371200, "2025-07-01 12:00:00", {0, 0, 12, 1, 6, 125, 2, 181, 0}},
    {1583020799, "2020-02-29 23:59:59", {59, 59, 23, 29, 1, 120, 6, 59, 0}},
    {2147483647, "2038-01-19 03:14:07", {7, 14, 3, 19, 0, 138, 2, 18, 0}},
    {2147483648, "2038-01-19 03:14:08", {8, 14, 3, 19, 0, 138, 2, 18, 0}},
    {2208988800, "2040-01-01 00:00:00", {0, 0, 0, 1, 0, 140, 0, 0, 0}},
    {4294967296, "2106-02-07 06:28:16", {16, 28, 6, 7, 1, 206, 0, 37, 0}},
    {253402300799, "9999-12-31 23:59:59", {59, 59, 23, 31, 11, 8099, 5, 364, 0}},
};

// The C library's breakdown of `seconds`, where this build's time_t holds it.
bool oracle_fields(long long seconds, Fields *f)
{
    // Casting back shows whether the value survived: in a 32-bit time_t, 2147483648 turns into
    // -2147483648 and no longer matches. The caller's fields are then left unset, so it must look
    // at the result first.
    const time_t t = (time_t)seconds;
    struct tm tm;
    if ((long long)t != seconds || gmtime_r(&t, &tm) == nullptr)
        return false;
    *f = Fields{tm.tm_sec,  tm.tm_min,  tm.tm_hour, tm.tm_mday, tm.tm_mon,
                tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
    return true;
}

// Sets TZ for one test and unsets it afterwards, however the test ends.
struct ZoneFor {
    explicit ZoneFor(const char *tz)
    {
        // The C library takes up a changed TZ for certain only at tzset, so both steps are needed,
        // here and in the destructor.
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneFor()
    {
        unsetenv("TZ");
        tzset();
    }
};

TEST_F(RtcTest, ReadGivesTheUtcFieldsOfRtcTime)
{
    // A zone far from UTC, in summer time in July: the RTC must not care.
    const ZoneFor zone("EST5EDT,M3.2.0,M11.1.0");
    put("rtc/time", "0\n");
    const int fd = open(RTC, O_RDONLY);
    ASSERT_GE(fd, 0);
    // One descriptor serves the whole table while the file changes underneath, so each read has to
    // take the time from the file afresh and not from the open.
    for (const Instant &i : INSTANTS) {
        SCOPED_TRACE(i.text);
        put("rtc/time", std::to_string(i.seconds) + "\n");
        rtc_time r;
        // Every field starts as -1, so one that the read fails to fill cannot pass as a correct
        // zero.
        std::memset(&r, 0xff, sizeof r);
        ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
        expect_fields(r, i.fields);

        Fields oracle;
        // With a 32-bit time_t the C library cannot check the later rows; these rest on the table
        // alone.
        if (oracle_fields(i.seconds, &oracle))
            expect_fields(r, oracle);
        EXPECT_EQ(events().back(), std::string("rtc_read ok ") + i.text);
    }
    close(fd);
}

// Across every calendar case this build's C library can break down, before
// 1970 included: the fields agree with gmtime_r, and setting them back gives
// the same seconds.
TEST_F(RtcTest, ReadAgreesWithTheCLibraryAndSetReadsBack)
{
    const bool wide = sizeof(time_t) > 4;
    // With a 64-bit time_t the range runs from about 2,180 years before 1970 to about 8,710 after
    // it. Otherwise it covers just what 32 bits hold.
    const long long first = wide ? -(1LL << 36) : INT32_MIN;
    const long long last = wide ? (1LL << 38) : INT32_MAX;
    // Some 1000 times, an odd step apart, not a whole number of days or
    // weeks: every time of day, weekday and month comes up.
    const long long step = (last - first) / 1000 | 1;
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    // The division is done before the | 1, which then makes the step odd. In the wide range
    // 343597383680 / 1000 gives 343597383, nearly eleven years, and the loop makes 1001 rounds.
    for (long long seconds = first; seconds <= last; seconds += step) {
        SCOPED_TRACE(seconds);
        put("rtc/time", std::to_string(seconds));
        rtc_time r = {};
        ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
        Fields oracle;
        ASSERT_TRUE(oracle_fields(seconds, &oracle));
        expect_fields(r, oracle);
        // A set refuses years before 1970, so earlier times are only read.
        if (r.tm_year >= 70) {
            // The time is put to zero first; otherwise the file would already hold the expected
            // seconds and a set that did nothing would pass.
            put("rtc/time", "0");
            ASSERT_EQ(ioctl(fd, RTC_SET_TIME, &r), 0);
            EXPECT_EQ(get("rtc/time"), std::to_string(seconds) + "\n");
        }
        // This test looks at no events, and without this the file would grow through a thousand
        // rounds.
        std::filesystem::remove(dir_ + "/events");
    }
    close(fd);
}

TEST_F(RtcTest, TimeWhoseYearNoFieldHoldsIsAnOverflow)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    // The expected events are gathered alongside the calls and compared in full at the end, so a
    // missing, extra or misplaced one shows up.
    std::vector<std::string> want = {"rtc_open ok " + fd_text(fd)};
    // The first years past what tm_year holds, either way, and the ends of
    // what the file can say.
    const char *const times[] = {"67768036191676800", "-67768040609827201", "9223372036854775807",
                                 "-9223372036854775808"};
    for (const char *t : times) {
        SCOPED_TRACE(t);
        put("rtc/time", t);
        rtc_time r = {};
        errno = 0;
        // The time file itself is valid 64-bit text; it is the int tm_year that cannot take the
        // result, hence EOVERFLOW.
        EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
        EXPECT_EQ(errno, EOVERFLOW);
        want.push_back("rtc_read EOVERFLOW");
    }
    // The last second whose year tm_year holds.
    put("rtc/time", "67768036191676799");
    rtc_time r = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    // tm_year counts from 1900, so INT_MAX stands for 2147483647 + 1900 = 2147485547, the year in
    // the event below. One second more is the first entry of the failing list.
    expect_fields(r, Fields{59, 59, 23, 31, 11, INT_MAX, 3, 364, 0});
    close(fd);
    want.push_back("rtc_read ok 2147485547-12-31 23:59:59");
    want.push_back("rtc_close " + fd_text(fd));
    EXPECT_EQ(events(), want);
}

TEST_F(RtcTest, DoesNotAdvanceByItself)
{
    put("rtc/time", "1562112000");
    const int fd = open(RTC, O_RDWR);
    rtc_time first = {}, second = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &first), 0);
    // A second and a half is sure to cross a whole second, wherever in a second the first read
    // fell, so a running clock would show.
    ASSERT_EQ(usleep(1500000), 0);
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &second), 0);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    close(fd);
}

TEST_F(RtcTest, MissingTimeReadsAsTheEpoch)
{
    // Makes the rtc/ folder exist while leaving rtc/time out.
    put("rtc/.keep", "");
    const int fd = open(RTC, O_RDWR);
    rtc_time r = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    expect_fields(r, INSTANTS[0].fields);
    close(fd);
}

// The board's two ways of deciding a read: rtc/read_fail fails the first
// reads, rtc/reads scripts each read in turn, and both count every read.
struct ReadCase {
    const char *name;
    const char *script;    // nullptr: no rtc/reads
    const char *read_fail; // nullptr: no rtc/read_fail
    // What each read shows, in order: its event after "rtc_read ", for a
    // failed read its errno, and for a good one the year it gives.
    struct Read {
        const char *event;
        int err;
        int tm_year;
    } reads[6];
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadTest : public Board, public ::testing::WithParamInterface<ReadCase>
{
};

// The RTC's own time is 2025-07-01 12:00:00, so that a scripted time shows
// apart from it.
TEST_P(ReadTest, EachReadAsTheFolderSays)
{
    const ReadCase &c = GetParam();
    put("rtc/time", "1751371200\n");
    if (c.script != nullptr)
        put("rtc/reads", c.script);
    if (c.read_fail != nullptr)
        put("rtc/read_fail", c.read_fail);
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<std::string> want = {"rtc_open ok " + fd_text(fd)};
    for (const ReadCase::Read &read : c.reads) {
        if (read.event == nullptr)
            break;
        SCOPED_TRACE(read.event);
        rtc_time r = {};
        errno = 0;
        const int result = ioctl(fd, RTC_RD_TIME, &r);
        EXPECT_EQ(result, read.err == 0 ? 0 : -1);
        EXPECT_EQ(errno, read.err);
        if (read.err == 0) {
            EXPECT_EQ(r.tm_year, read.tm_year);
        }
        if (read.err == EINVAL)
            want.push_back("rtc_script EINVAL \"soon\"");
        want.push_back(std::string("rtc_read ") + read.event);
    }
    EXPECT_EQ(events(), want);
    // Reading never changes the RTC's time.
    EXPECT_EQ(get("rtc/time"), "1751371200\n");
    close(fd);
}

const ReadCase::Read EARLIER = {"ok 2019-07-02 23:59:59", 0, 119};
const ReadCase::Read AT_MINIMUM = {"ok 2019-07-03 00:00:00", 0, 119};
const ReadCase::Read OWN_TIME = {"ok 2025-07-01 12:00:00", 0, 125};
const ReadCase::Read FAILS_EIO = {"EIO", EIO, 0};
const ReadCase::Read FAILS_EINTR = {"EINTR", EINTR, 0};

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadTest,
    ::testing::Values(
        ReadCase{"read_fail_none", nullptr, "0\n", {OWN_TIME, OWN_TIME, OWN_TIME, OWN_TIME}},
        ReadCase{"read_fail_one", nullptr, "1\n", {FAILS_EIO, OWN_TIME, OWN_TIME, OWN_TIME}},
        ReadCase{"read_fail_three", nullptr, "3", {FAILS_EIO, FAILS_EIO, FAILS_EIO, OWN_TIME}},
        ReadCase{"read_fail_all",
                 nullptr,
                 "all\n",
                 {FAILS_EIO, FAILS_EIO, FAILS_EIO, FAILS_EIO, FAILS_EIO, FAILS_EIO}},
        ReadCase{"read_fail_more_than_read",
                 nullptr,
                 "9\n",
                 {FAILS_EIO, FAILS_EIO, FAILS_EIO, FAILS_EIO}},
        ReadCase{"every_kind",
                 "EIO EINTR 1562111999 1562112000\n",
                 nullptr,
                 {FAILS_EIO, FAILS_EINTR, EARLIER, AT_MINIMUM, OWN_TIME, OWN_TIME}},
        ReadCase{"blanks_of_any_kind",
                 "\t1562112000 \n\n EINTR\n",
                 nullptr,
                 {AT_MINIMUM, FAILS_EINTR, OWN_TIME}},
        ReadCase{"empty_script", "", "1\n", {FAILS_EIO, OWN_TIME}},
        // read_fail counts every read, scripted or not.
        ReadCase{
            "read_fail_past_the_script", "1562112000", "2\n", {AT_MINIMUM, FAILS_EIO, OWN_TIME}},
        ReadCase{"script_over_read_fail",
                 "1562112000 1562111999",
                 "all\n",
                 {AT_MINIMUM, EARLIER, FAILS_EIO}},
        ReadCase{"unknown_word", "soon 1562112000", nullptr, {{"EINVAL", EINVAL, 0}, AT_MINIMUM}},
        ReadCase{"past_2038", "4294967296", nullptr, {{"ok 2106-02-07 06:28:16", 0, 206}}}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST_F(RtcTest, ReadFailCountsAnewInAnotherFolder)
{
    put("rtc/time", "0");
    put("rtc/read_fail", "1");
    // Each folder gets a count of one and a time of its own, so both the fresh count and the
    // switch can be seen.
    const std::string other = make_folder();
    put("rtc/time", "1562112000", other);
    put("rtc/read_fail", "1", other);

    const int fd = open(RTC, O_RDWR);
    rtc_time r = {};
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
    // The first folder's single failure is now used up. After the switch the same open descriptor
    // must fail once more before it reads.
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    // The descriptor acts on the folder named now.
    use(other);
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    // 119 is 2019, the second folder's time; the first folder's would give 70.
    EXPECT_EQ(r.tm_year, 119);
    close(fd);
}

TEST_F(RtcTest, ScriptKillEndsTheProcessAtItsRead)
{
    put("rtc/time", "1751371200\n");
    put("rtc/reads", "1562112000 KILL 1562112000");
    // The statement runs in a child process, so the kill spares the test itself. The events it
    // recorded lie in the board folder, where the parent can read them afterwards.
    EXPECT_EXIT(
        {
            const int fd = open(RTC, O_RDWR);
            rtc_time r = {};
            ioctl(fd, RTC_RD_TIME, &r);
            ioctl(fd, RTC_RD_TIME, &r);
            // Not reached: the second read ends the process.
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const std::vector<std::string> seen = events();
    // The open and two reads, with no close. The KILL event has to be written before the signal,
    // as nothing in the child runs after it. ASSERT guards the indexing below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "rtc_read ok 2019-07-03 00:00:00");
    EXPECT_EQ(seen[2], "rtc_read KILL");
}

// 2019-07-03 00:00:00 UTC, as a program would pass it.
const Fields MINIMUM = {0, 0, 0, 3, 6, 119, 3, 183, 0};

TEST_F(RtcTest, SetRewritesTheTimeAndRecordsEveryField)
{
    put("rtc/time", "1751371200\n");
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    const rtc_time set = to_rtc(MINIMUM);
    ASSERT_EQ(ioctl(fd, RTC_SET_TIME, &set), 0);
    // The set stores whole seconds and a line end, whatever the form of the text it replaces.
    EXPECT_EQ(get("rtc/time"), "1562112000\n");

    rtc_time back = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &back), 0);
    expect_fields(back, MINIMUM);
    close(fd);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "rtc_open ok " + fd_text(fd),
                            "rtc_set ok sec=0 min=0 hour=0 mday=3 mon=6 year=119 wday=3 yday=183 "
                            "isdst=0",
                            "rtc_read ok 2019-07-03 00:00:00",
                            "rtc_close " + fd_text(fd),
                        }));
}

// -1 is free to mean refusal because an accepted date is never before 1970 and so never gives
// negative seconds.
struct SetCase {
    const char *name;
    Fields fields;
    long long seconds; // the new rtc/time; -1: refused with EINVAL
};

void PrintTo(const SetCase &c, std::ostream *os)
{
    *os << c.name;
}

class RtcSetTest : public Board, public ::testing::WithParamInterface<SetCase>
{
};

TEST_P(RtcSetTest, TakesOnlyValidCalendarFields)
{
    const SetCase &c = GetParam();
    put("rtc/time", "1751371200\n");
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    const rtc_time set = to_rtc(c.fields);
    errno = 0;
    const int result = ioctl(fd, RTC_SET_TIME, &set);
    close(fd);
    if (c.seconds < 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(get("rtc/time"), "1751371200\n");
        // Event 0 is the open and event 2 the close, so the set is at 1. A refused set still
        // records all nine fields as they were passed.
        EXPECT_EQ(events()[1], "rtc_set EINVAL " + fields_text(c.fields));
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(get("rtc/time"), std::to_string(c.seconds) + "\n");
        EXPECT_EQ(events()[1], "rtc_set ok " + fields_text(c.fields));
    }
}

// Months count from 0, so month 3 is April and 12 is already out of range. Year 200 is 2100, which
// divides by 100 but not by 400 and so has no 29 February, unlike 2000. A 60th second is refused,
// so leap seconds cannot be set.
INSTANTIATE_TEST_SUITE_P(
    Fields, RtcSetTest,
    ::testing::Values(SetCase{"epoch", {0, 0, 0, 1, 0, 70, 4, 0, 0}, 0},
                      SetCase{"leap_day", {59, 59, 23, 29, 1, 120, 6, 59, 0}, 1583020799},
                      SetCase{"last_32bit_second", {7, 14, 3, 19, 0, 138, 2, 18, 0}, 2147483647},
                      // The driver counts in 64 bits, whatever the program's time_t.
                      SetCase{"past_2038", {0, 0, 0, 1, 0, 140, 0, 0, 0}, 2208988800},
                      SetCase{"year_9999", {59, 59, 23, 31, 11, 8099, 5, 364, 0}, 253402300799},
                      // The weekday, the day of the year and daylight saving are not the
                      // RTC's business: recorded as given, the time comes from the date.
                      SetCase{"odd_wday_yday_isdst", {0, 0, 0, 3, 6, 119, 6, 7, 1}, 1562112000},
                      SetCase{"year_1969", {59, 59, 23, 31, 11, 69, 3, 364, 0}, -1},
                      SetCase{"month_12", {0, 0, 0, 1, 12, 119, 0, 0, 0}, -1},
                      SetCase{"month_negative", {0, 0, 0, 1, -1, 119, 0, 0, 0}, -1},
                      SetCase{"day_0", {0, 0, 0, 0, 6, 119, 0, 0, 0}, -1},
                      SetCase{"april_31", {0, 0, 0, 31, 3, 119, 0, 0, 0}, -1},
                      SetCase{"february_29_2019", {0, 0, 0, 29, 1, 119, 0, 0, 0}, -1},
                      SetCase{"february_29_2100", {0, 0, 0, 29, 1, 200, 0, 0, 0}, -1},
                      SetCase{"hour_24", {0, 0, 24, 3, 6, 119, 0, 0, 0}, -1},
                      SetCase{"minute_60", {0, 60, 0, 3, 6, 119, 0, 0, 0}, -1},
                      SetCase{"second_60", {60, 0, 0, 3, 6, 119, 0, 0, 0}, -1},
                      SetCase{"second_negative", {-1, 0, 0, 3, 6, 119, 0, 0, 0}, -1}),
    [](const ::testing::TestParamInfo<SetCase> &info) { return std::string(info.param.name); });

TEST_F(RtcTest, SetFailKeepsTheTime)
{
    put("rtc/time", "1751371200\n");
    // The file's presence is enough; it stays empty.
    put("rtc/set_fail", "");
    const int fd = open(RTC, O_RDWR);
    const rtc_time set = to_rtc(MINIMUM);
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_SET_TIME, &set), -1);
    EXPECT_EQ(errno, EIO);
    // The fields are checked before the device is asked.
    rtc_time bad = set;
    bad.tm_mon = 12;
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_SET_TIME, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
    close(fd);
    EXPECT_EQ(get("rtc/time"), "1751371200\n");
    // Only the first set reached the failing device; the second was refused for its month and is
    // the event after this one.
    EXPECT_EQ(events()[1], "rtc_set EIO " + fields_text(MINIMUM));
}

TEST_F(RtcTest, OtherRequestsAndNullArgumentsFail)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    errno = 0;
    // A genuine RTC request, but not one that the simulation carries out. It gets EINVAL and is
    // recorded by number.
    EXPECT_EQ(ioctl(fd, RTC_UIE_ON, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    // A null pointer is answered with EFAULT and not followed. The events then carry no time or
    // fields, as there was nothing to read them from.
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_SET_TIME, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    close(fd);
    // 0x7003 on ARM and x86; MIPS numbers a request without data with a
    // direction bit of its own.
    char other[64];
    std::snprintf(other, sizeof other, "rtc_ioctl EINVAL request=0x%lx",
                  static_cast<unsigned long>(RTC_UIE_ON));
    EXPECT_EQ(events(),
              (std::vector<std::string>{"rtc_open ok " + fd_text(fd), other, "rtc_read EFAULT",
                                        "rtc_set EFAULT", "rtc_close " + fd_text(fd)}));
}

TEST_F(RtcTest, CloseUntracksAndOtherDescriptorsPassThrough)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    ASSERT_EQ(close(fd), 0);
    rtc_time r = {};
    errno = 0;
    // Once closed, the number means nothing to the simulation or to the kernel, so the answer is
    // EBADF, and no event is recorded for it.
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
    EXPECT_EQ(errno, EBADF);

    // The real ioctl answers on a real descriptor.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "hello", 5), 5);
    int pending = 0;
    // FIONREAD reports the bytes waiting in the pipe, 5 for "hello", an answer that only the
    // kernel can give.
    EXPECT_EQ(ioctl(pipe_fds[0], FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 5);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"rtc_open ok " + fd_text(fd), "rtc_close " + fd_text(fd)}));
}

TEST_F(RtcTest, WriteIsRefusedAndWhatBypassesItKept)
{
    // The driver takes no write; bytes sent there by mistake show as an
    // event, or in rtc/written when they bypass the board (as the C
    // library's own writes do).
    put("rtc/time", "1562112000");
    const int fd = open(RTC, O_RDWR);
    errno = 0;
    EXPECT_EQ(write(fd, "t=1.\n", 5), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(get("rtc/written"), "");
    EXPECT_EQ(syscall(SYS_write, fd, "log\n", 4), 4);
    close(fd);
    EXPECT_EQ(get("rtc/time"), "1562112000");
    EXPECT_EQ(get("rtc/written"), "log\n");
    EXPECT_EQ(events(), (std::vector<std::string>{"rtc_open ok " + fd_text(fd),
                                                  "rtc_write EINVAL \"t=1.\\n\"",
                                                  "rtc_close " + fd_text(fd)}));
}

TEST_F(RtcTest, ReusedNumberIsNotTheRtc)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    // Closed behind the library's back, the number comes back as a plain file.
    ASSERT_EQ(syscall(SYS_close, fd), 0);
    const std::string plain = dir_ + "/plain";
    put("plain", "x");
    const int again = open(plain.c_str(), O_RDWR);
    // The lowest free number is handed out, so the plain file takes the old RTC number. Without
    // that the check below would prove nothing.
    ASSERT_EQ(again, fd);
    rtc_time r = {};
    errno = 0;
    EXPECT_EQ(ioctl(again, RTC_RD_TIME, &r), -1);
    // ENOTTY is the kernel's answer for a regular file. A stale record of the number would have
    // given a successful read instead.
    EXPECT_EQ(errno, ENOTTY);
    close(again);
}

TEST_F(RtcTest, RequestWidenedThroughAnIntStillNamesIt)
{
    put("rtc/time", "1562112000");
    const int fd = open(RTC, O_RDWR);
    // On ARM and x86 the request is 0x80247009, whose top bit makes it negative as an int. Widened
    // to a 64-bit long it becomes 0xffffffff80247009, so a match on the full width would miss it;
    // only the low 32 bits name the request.
    const int narrow = static_cast<int>(RTC_RD_TIME);
    rtc_time r = {};
    EXPECT_EQ(ioctl(fd, static_cast<unsigned long>(static_cast<long>(narrow)), &r), 0);
    EXPECT_EQ(r.tm_year, 119);
    EXPECT_EQ(r.tm_mday, 3);
    close(fd);
}

} // namespace
