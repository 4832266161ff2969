// The simulated board's model, through the very entry points a program calls:
// this binary is linked against libsimboard ahead of the C library, so its
// open, ioctl, write, settimeofday... are the board's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <linux/rtc.h>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>
#include <vector>

extern "C" {
// The headers declare these checked variants only in fortified builds, so they are declared here
// by hand. C linkage makes them bind to the unmangled symbols that such a build would call.
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);
}

namespace
{

// The environment variable that names the board's folder. Board::use sets it, and tests that want
// no board unset it.
const char BOARD_VARIABLE[] = "SIMBOARD_DIR";
const char RTC[] = "/dev/rtc0";
// What Board::get returns for a file that does not exist, so that an absent file and an empty one
// compare differently.
const char MISSING[] = "<missing>";

// ---- safety ----------------------------------------------------------------

// Every test here calls entry points that set the clock. Should the board
// ever fail to interpose, the real clock must still not change: the right to
// change it is given up before any test runs, and nothing runs while it is
// still held. (Run under setpriv --bounding-set=-sys_time as well.)
bool holds_clock_right()
{
    // A pid of 0 asks about the calling thread. Version 3 capability sets are 64 bits wide, passed
    // as two 32-bit words, hence the array.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // When the question cannot be answered the right counts as held, which makes NoClockRight stop
    // the run instead of going on in doubt.
    if (syscall(SYS_capget, &header, data) != 0)
        return true;
    // Permitted matters as much as effective, because a process may raise a permitted capability
    // to effective again at any time. CAP_SYS_TIME is 25, so this looks at bit 25 of word 0.
    return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0 ||
           (data[CAP_TO_INDEX(CAP_SYS_TIME)].permitted & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

// Gives up CAP_SYS_TIME once for the whole process. GoogleTest runs SetUp before the first test,
// and a fatal failure in it keeps the tests from running.
class NoClockRight : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Without CAP_SETPCAP this fails, and the bounding set is then
        // already what an unprivileged process has.
        prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
        // The sets are read first and written back with one bit cleared, since capset replaces
        // them whole and the other capabilities must stay as they were.
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (auto &d : data) {
                // Comparing addresses picks out the one word that holds the capability. Its mask
                // means a different capability in the other word.
                if (&d == &data[CAP_TO_INDEX(CAP_SYS_TIME)]) {
                    d.effective &= ~CAP_TO_MASK(CAP_SYS_TIME);
                    d.permitted &= ~CAP_TO_MASK(CAP_SYS_TIME);
                    d.inheritable &= ~CAP_TO_MASK(CAP_SYS_TIME);
                }
            }
            // The result is not looked at here: the assertion below reads the sets afresh and
            // judges by what the process really holds.
            syscall(SYS_capset, &header, data);
        }
        ASSERT_FALSE(holds_clock_right()) << "this process may set the real clock; run it under "
                                             "setpriv --bounding-set=-sys_time --";
    }
};

// Registration happens during static initialisation, before main can start the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const ::testing::Environment *const g_no_clock_right =
    ::testing::AddGlobalTestEnvironment(new NoClockRight);

// ---- the board folder --------------------------------------------------------

std::string make_folder()
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/simboard-test.XXXXXX";
    const char *made = mkdtemp(name);
    // The pointer refers to the local array and is copied into the returned string before that
    // array goes away. An empty string means that no folder could be made.
    return made != nullptr ? made : "";
}

// Gives each test a folder of its own and points the board at it through the environment. Tests
// set the board's state with put, call the C library's entry points, then check the files with get
// and the recorded calls with events.
class Board : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The assertion comes before use, so an empty name gets neither into the environment nor
        // into the list that TearDown deletes.
        dir_ = make_folder();
        ASSERT_FALSE(dir_.empty());
        use(dir_);
    }

    void TearDown() override
    {
        // The variable goes first, so that file calls made while the folders are being deleted
        // find no board named.
        unsetenv(BOARD_VARIABLE);
        for (const std::string &d : folders_)
            std::filesystem::remove_all(d);
    }

    // Points the board at a folder and notes it for deletion. It leaves dir_ alone, so get, events
    // and a plain put still refer to the first folder after a test has switched to another.
    void use(const std::string &dir)
    {
        folders_.push_back(dir);
        // The 1 lets a second call replace the folder named before. setenv copies the text, so the
        // string need not outlive the call.
        setenv(BOARD_VARIABLE, dir.c_str(), 1);
    }

    // Writes a file of the board, replacing what it held, in dir_ unless another folder is given.
    // Parent folders are made on the way, so put("rtc/.keep", "") is enough to give the board an
    // rtc folder.
    void put(const std::string &name, const std::string &content, const std::string &dir = "")
    {
        const std::filesystem::path path = (dir.empty() ? dir_ : dir) + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the test makes its next call.
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string get(const std::string &name) const
    {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        if (!in)
            return MISSING;
        std::ostringstream text;
        // Copying from an empty file sets a failure flag on text but leaves it usable, so the
        // result is then an empty string and not MISSING.
        text << in.rdbuf();
        return text.str();
    }

    // Returns the recorded calls, oldest first. A missing events file gives an empty list, so
    // tests can compare with an empty vector when nothing was to be recorded.
    std::vector<std::string> events() const
    {
        std::vector<std::string> lines;
        std::ifstream in(dir_ + "/events");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The folder made in SetUp, which the helpers use by default.
    std::string dir_;
    // Each folder ever passed to use, for TearDown to delete.
    std::vector<std::string> folders_;
};

// Descriptor numbers depend on what the process has open, so expected event lines are put together
// with this at run time.
std::string fd_text(int fd)
{
    return "fd=" + std::to_string(fd);
}

// ---- the RTC -----------------------------------------------------------------

struct Fields {
    // Holds the members of rtc_time in their order and with their conventions: months count from
    // 0, years from 1900, weekdays from Sunday as 0 and days of the year from 0. For 2019-07-03
    // that is mon=6, year=119, wday=3 and yday=183 (181 days up to the end of June, plus 2).
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
};

rtc_time to_rtc(const Fields &f)
{
    // Left uninitialised because the nine assignments below cover the whole structure.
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

// Builds the field list exactly as an rtc_set event shows it, so the order and the spelling of the
// labels are part of what the tests check.
std::string fields_text(const Fields &f)
{
    // Nine ints of at most 11 characters take 99, the labels and spaces 51 and the terminator 1,
    // so 151 bytes are the most this can need.
    char text[160];
    std::snprintf(text, sizeof text,
                  "sec=%d min=%d hour=%d mday=%d mon=%d year=%d wday=%d yday=%d isdst=%d", f.sec,
                  f.min, f.hour, f.mday, f.mon, f.year, f.wday, f.yday, f.isdst);
    return text;
}

// Uses EXPECT and not ASSERT, so one run reports each field that differs. Callers in a loop add a
// SCOPED_TRACE to tell which instant failed.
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

// One state of the board's folder and what opening the RTC then gives.
struct OpenCase {
    const char *name;
    const char *setup[2]; // files to create; nullptr ends
    int err;              // 0: opens
    const char *event;    // without the descriptor
};

// GoogleTest finds this overload by argument type and prints the case's name where it would
// otherwise dump the structure's bytes. The other case types have one for the same reason.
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
    // The files are created empty, as opening depends on which files exist and not on what they
    // hold.
    for (const char *file : c.setup) {
        if (file != nullptr)
            put(file, "");
    }
    // Cleared so that a value left by an earlier call cannot pass for the one expected below.
    errno = 0;
    const int fd = open(RTC, O_RDWR);
    if (c.err == 0) {
        ASSERT_GE(fd, 0);
        EXPECT_EQ(close(fd), 0);
        // A successful open is recorded with its descriptor and has a matching close. A refused
        // one, below, leaves a single line with the error's name and no descriptor.
        EXPECT_EQ(events(), (std::vector<std::string>{std::string(c.event) + " " + fd_text(fd),
                                                      "rtc_close " + fd_text(fd)}));
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(events(), std::vector<std::string>{c.event});
    }
}

// The rtc folder decides whether the device exists: without it the open gives ENOENT, while a
// folder holding only .keep opens even with no time file. open_fail turns the open into EACCES
// although the time is there.
INSTANTIATE_TEST_SUITE_P(
    Folder, RtcOpenTest,
    ::testing::Values(OpenCase{"no_rtc", {nullptr, nullptr}, ENOENT, "rtc_open ENOENT"},
                      OpenCase{"rtc", {"rtc/time", nullptr}, 0, "rtc_open ok"},
                      OpenCase{"rtc_without_time", {"rtc/.keep", nullptr}, 0, "rtc_open ok"},
                      OpenCase{
                          "open_fail", {"rtc/time", "rtc/open_fail"}, EACCES, "rtc_open EACCES"}),
    [](const ::testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

// A name for the test and a way to call one opening function. The common signature hides what
// differs, such as the directory argument or the mode.
struct OpenVariant {
    const char *name;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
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
         // A real directory that does not contain the device. openat ignores it for an absolute
         // path, and the board must do so too.
         const int d = open("/tmp", O_RDONLY | O_DIRECTORY);
         const int fd = openat(d, p, f);
         // Closing may change errno, so users of these calls can rely on the returned descriptor
         // only. The test below checks nothing more.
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

// Runs one opening function against the RTC, a GPIO file that exists and one that does not, then
// compares the whole record. The record shows which calls reached the board.
TEST_P(OpenVariantTest, ReachesTheRtcAndTheGpioFiles)
{
    put("rtc/time", "1562112000\n");
    put("gpio/gpio4/value", "1\n");

    const int rtc = GetParam().call(RTC, O_RDWR);
    ASSERT_GE(rtc, 0);
    rtc_time r = {};
    // The creat variants drop the O_RDWR passed in and ask for writing only, yet reading the time
    // must work through their descriptor as well.
    EXPECT_EQ(ioctl(rtc, RTC_RD_TIME, &r), 0);
    EXPECT_EQ(r.tm_year, 119);
    close(rtc);

    const int gpio = GetParam().call("/sys/class/gpio/gpio4/value", O_RDWR);
    ASSERT_GE(gpio, 0);
    // creat must neither truncate nor create a sysfs file.
    EXPECT_EQ(get("gpio/gpio4/value"), "1\n");
    close(gpio);
    // With creat this would make an ordinary file. On the board it has to fail and leave the
    // folder without gpio9/value, as the next line checks.
    EXPECT_LT(GetParam().call("/sys/class/gpio/gpio9/value", O_RDWR), 0);
    EXPECT_EQ(get("gpio/gpio9/value"), MISSING);

    // Closing the RTC is recorded, closing a GPIO file is not, so the two kinds of device leave
    // different traces.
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
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, which is why the tables spell them this way.
                             return std::string(info.param.name);
                         });

// One moment in three forms: the number in rtc/time, the text in an rtc_read event and the fields
// the ioctl returns.
struct Instant {
    long long seconds;
    const char *text;
    Fields fields;
};

// Worked out by hand; the C library's gmtime_r agrees (checked below).
const Instant INSTANTS[] = {
    {0, "1970-01-01 00:00:00", {0, 0, 0, 1, 0, 70, 4, 0, 0}},
    {951782400, "2000-02-29 00:00:00", {0, 0, 0, 29, 1, 100, 2, 59, 0}},
    {1562112000, "2019-07-03 00:00:00", {0, 0, 0, 3, 6, 119, 3, 183, 0}},
    {1751371200, "2025-07-01 12:00:00", {0, 0, 12, 1, 6, 125, 2, 181, 0}},
    {1583020799, "2020-02-29 23:59:59", {59, 59, 23, 29, 1, 120, 6, 59, 0}},
    {2147483647, "2038-01-19 03:14:07", {7, 14, 3, 19, 0, 138, 2, 18, 0}},
};

// Sets TZ for one test and unsets it afterwards, however the test ends.
struct ZoneFor {
    // tzset makes the C library take up the new TZ now; changing the variable alone need not
    // affect functions that do not look at it again.
    explicit ZoneFor(const char *tz)
    {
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
    // Opened once for the whole loop. The file is rewritten between reads, so the board has to
    // look at rtc/time on each ioctl and not just on opening.
    const int fd = open(RTC, O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const Instant &i : INSTANTS) {
        SCOPED_TRACE(i.text);
        put("rtc/time", std::to_string(i.seconds) + "\n");
        rtc_time r;
        // Sets each field to -1, which none of the expected values is, so a field the board fails
        // to fill in shows up.
        std::memset(&r, 0xff, sizeof r);
        ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
        expect_fields(r, i.fields);

        const time_t t = (time_t)i.seconds;
        struct tm oracle;
        // Checks the hand-worked weekday and day of the year against a second source, so a slip in
        // the table is not mistaken for a fault of the board.
        ASSERT_NE(gmtime_r(&t, &oracle), nullptr);
        EXPECT_EQ(r.tm_yday, oracle.tm_yday);
        EXPECT_EQ(r.tm_wday, oracle.tm_wday);
        EXPECT_EQ(events().back(), std::string("rtc_read ok ") + i.text);
    }
    close(fd);
}

TEST_F(RtcTest, DoesNotAdvanceByItself)
{
    put("rtc/time", "1562112000");
    const int fd = open(RTC, O_RDWR);
    rtc_time first = {}, second = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &first), 0);
    ASSERT_EQ(usleep(1500000), 0);
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &second), 0);
    // Comparing bytes is valid because rtc_time is nine ints with no padding between them.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    close(fd);
}

TEST_F(RtcTest, MissingTimeReadsAsTheEpoch)
{
    // Creates the rtc folder without a time file, so the device opens and the read has nothing to
    // go by.
    put("rtc/.keep", "");
    const int fd = open(RTC, O_RDWR);
    rtc_time r = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    expect_fields(r, INSTANTS[0].fields);
    close(fd);
}

struct ReadFailCase {
    const char *name;
    const char *read_fail;
    // "FFFo" with a count of 3 means that the first three reads fail and the fourth gives the
    // time.
    const char *outcomes; // one letter per read: F fails, o succeeds
};

void PrintTo(const ReadFailCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadFailTest : public Board, public ::testing::WithParamInterface<ReadFailCase>
{
};

// Walks through the letters with one ioctl for each, building the expected record alongside. The
// whole record is compared at the end, so a read recorded twice or not at all also fails.
TEST_P(ReadFailTest, FailsTheFirstReads)
{
    const ReadFailCase &c = GetParam();
    put("rtc/time", "1751371200\n");
    put("rtc/read_fail", c.read_fail);
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<std::string> want = {"rtc_open ok " + fd_text(fd)};
    for (const char *o = c.outcomes; *o != '\0'; ++o) {
        rtc_time r = {};
        errno = 0;
        const int result = ioctl(fd, RTC_RD_TIME, &r);
        if (*o == 'F') {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(errno, EIO);
            // A failed read is recorded without a time.
            want.push_back("rtc_read EIO");
        } else {
            EXPECT_EQ(result, 0);
            // 1751371200 is 2025-07-01 12:00:00, and 2025 - 1900 = 125.
            EXPECT_EQ(r.tm_year, 125);
            want.push_back("rtc_read ok 2025-07-01 12:00:00");
        }
    }
    EXPECT_EQ(events(), want);
    close(fd);
}

// The count may come with or without a line end. A count of 9 outlasts the four reads made, and
// "all" fails all six.
INSTANTIATE_TEST_SUITE_P(Counts, ReadFailTest,
                         ::testing::Values(ReadFailCase{"none", "0\n", "oooo"},
                                           ReadFailCase{"one", "1\n", "Fooo"},
                                           ReadFailCase{"three", "3", "FFFo"},
                                           ReadFailCase{"all", "all\n", "FFFFFF"},
                                           ReadFailCase{"more_than_read", "9\n", "FFFF"}),
                         [](const ::testing::TestParamInfo<ReadFailCase> &info) {
                             return std::string(info.param.name);
                         });

// Uses up the single failure of the first folder, then switches to a second one that also asks for
// one failure. That one must fail once more, so the count belongs to the folder and not to the
// process or the descriptor.
TEST_F(RtcTest, ReadFailCountsAnewInAnotherFolder)
{
    put("rtc/time", "0");
    put("rtc/read_fail", "1");
    const std::string other = make_folder();
    // The second folder is filled before the board is pointed at it.
    put("rtc/time", "1562112000", other);
    put("rtc/read_fail", "1", other);

    const int fd = open(RTC, O_RDWR);
    rtc_time r = {};
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    // The descriptor acts on the folder named now.
    use(other);
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), 0);
    // The first folder holds 0, which would read as year 70, so 119 shows that the time came from
    // the second.
    EXPECT_EQ(r.tm_year, 119);
    close(fd);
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
    // The new time is written as decimal seconds and a line end, the form the tests themselves
    // use.
    EXPECT_EQ(get("rtc/time"), "1562112000\n");

    rtc_time back = {};
    ASSERT_EQ(ioctl(fd, RTC_RD_TIME, &back), 0);
    expect_fields(back, MINIMUM);
    // Closed before the record is read, so that the rtc_close line is part of it.
    close(fd);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "rtc_open ok " + fd_text(fd),
                            "rtc_set ok sec=0 min=0 hour=0 mday=3 mon=6 year=119 wday=3 yday=183 "
                            "isdst=0",
                            "rtc_read ok 2019-07-03 00:00:00",
                            "rtc_close " + fd_text(fd),
                        }));
}

// Fields to set and the seconds they should become. The fields in the event are compared as given,
// even when the call is refused.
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
    // Passed on unchecked, including values outside the calendar, since judging them is the
    // board's task.
    const rtc_time set = to_rtc(c.fields);
    errno = 0;
    const int result = ioctl(fd, RTC_SET_TIME, &set);
    close(fd);
    // The epoch case expects 0 seconds and is accepted, so only values below 0 stand for a
    // refusal.
    if (c.seconds < 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(get("rtc/time"), "1751371200\n");
        EXPECT_EQ(events()[1], "rtc_set EINVAL " + fields_text(c.fields));
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(get("rtc/time"), std::to_string(c.seconds) + "\n");
        EXPECT_EQ(events()[1], "rtc_set ok " + fields_text(c.fields));
    }
}

// The refused dates sit just past a limit: 1969 lies before the epoch, and 2100 (year=200) is no
// leap year because it divides by 100 but not by 400. The leap day of 2020 shows that February 29
// itself is not the objection.
INSTANTIATE_TEST_SUITE_P(
    Fields, RtcSetTest,
    ::testing::Values(SetCase{"epoch", {0, 0, 0, 1, 0, 70, 4, 0, 0}, 0},
                      SetCase{"leap_day", {59, 59, 23, 29, 1, 120, 6, 59, 0}, 1583020799},
                      SetCase{"last_32bit_second", {7, 14, 3, 19, 0, 138, 2, 18, 0}, 2147483647},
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

// With set_fail present a valid time gets EIO, while invalid fields still get EINVAL. Neither call
// may touch rtc/time.
TEST_F(RtcTest, SetFailKeepsTheTime)
{
    put("rtc/time", "1751371200\n");
    put("rtc/set_fail", "");
    const int fd = open(RTC, O_RDWR);
    const rtc_time set = to_rtc(MINIMUM);
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_SET_TIME, &set), -1);
    EXPECT_EQ(errno, EIO);
    // The fields are checked before the device is asked.
    rtc_time bad = set;
    // Only the month differs from the valid time, so the change from EIO to EINVAL can come from
    // nothing else.
    bad.tm_mon = 12;
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_SET_TIME, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
    close(fd);
    EXPECT_EQ(get("rtc/time"), "1751371200\n");
    EXPECT_EQ(events()[1], "rtc_set EIO " + fields_text(MINIMUM));
}

// A request the board does not know gives EINVAL, and a known one with a null argument gives
// EFAULT. Each is recorded.
TEST_F(RtcTest, OtherRequestsAndNullArgumentsFail)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_UIE_ON, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    errno = 0;
    EXPECT_EQ(ioctl(fd, RTC_SET_TIME, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    close(fd);
    // RTC_UIE_ON is number 3 in the group 'p', and 'p' is 0x70, hence the request 0x7003.
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "rtc_open ok " + fd_text(fd), "rtc_ioctl EINVAL request=0x7003",
                            "rtc_read EFAULT", "rtc_set EFAULT", "rtc_close " + fd_text(fd)}));
}

TEST_F(RtcTest, CloseUntracksAndOtherDescriptorsPassThrough)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    ASSERT_EQ(close(fd), 0);
    rtc_time r = {};
    errno = 0;
    // The number is no longer open, so the call fails with EBADF. The comparison at the end also
    // shows that it leaves no line in the record.
    EXPECT_EQ(ioctl(fd, RTC_RD_TIME, &r), -1);
    EXPECT_EQ(errno, EBADF);

    // The real ioctl answers on a real descriptor.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "hello", 5), 5);
    int pending = 0;
    // FIONREAD reports the bytes waiting in the pipe, the five written above. A board that claimed
    // each descriptor could not give this answer.
    EXPECT_EQ(ioctl(pipe_fds[0], FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 5);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"rtc_open ok " + fd_text(fd), "rtc_close " + fd_text(fd)}));
}

// A descriptor number alone does not identify the RTC. After a raw close the board has had no
// chance to forget the number, yet it must notice that another file now has it.
TEST_F(RtcTest, ReusedNumberIsNotTheRtc)
{
    put("rtc/time", "0");
    const int fd = open(RTC, O_RDWR);
    ASSERT_GE(fd, 0);
    // Closed behind the library's back, the number comes back as a plain file.
    ASSERT_EQ(syscall(SYS_close, fd), 0);
    const std::string plain = dir_ + "/plain";
    // put opens and closes the file itself, so the freed number is available again for the open
    // below.
    put("plain", "x");
    const int again = open(plain.c_str(), O_RDWR);
    // An assertion because the test shows something only if the number really was reused. The
    // kernel hands out the lowest free one.
    ASSERT_EQ(again, fd);
    rtc_time r = {};
    errno = 0;
    EXPECT_EQ(ioctl(again, RTC_RD_TIME, &r), -1);
    // ENOTTY is the kernel's answer to an RTC request on a plain file, so the call was passed on.
    EXPECT_EQ(errno, ENOTTY);
    close(again);
}

// Some programs keep the request in an int. In the common Linux encoding RTC_RD_TIME is
// 0x80247009, which is negative as an int and widens to 0xffffffff80247009 where long has 64 bits.
// The board has to recognise that form too.
TEST_F(RtcTest, RequestWidenedThroughAnIntStillNamesIt)
{
    put("rtc/time", "1562112000");
    const int fd = open(RTC, O_RDWR);
    const int narrow = static_cast<int>(RTC_RD_TIME);
    rtc_time r = {};
    EXPECT_EQ(ioctl(fd, static_cast<unsigned long>(static_cast<long>(narrow)), &r), 0);
    EXPECT_EQ(r.tm_year, 119);
    EXPECT_EQ(r.tm_mday, 3);
    close(fd);
}

// ---- the system clock ----------------------------------------------------------

using ClockTest = Board;

// The call must succeed although the process has no right to set the clock, and it must change the
// clock file while the real time does not go back.
TEST_F(ClockTest, SettimeofdayChangesOnlyTheBoardClock)
{
    put("clock", "1700000000\n");
    const time_t real_before = time(nullptr);
    const timeval tv = {1562112000, 250000};
    // Without the right to set the clock, a forwarded call would fail.
    ASSERT_EQ(settimeofday(&tv, nullptr), 0);
    // The time set lies in 2019, so a real clock that had followed it would now read less than
    // before.
    EXPECT_GE(time(nullptr), real_before);
    // The file holds whole seconds; the 250000 microseconds appear only in the event.
    EXPECT_EQ(get("clock"), "1562112000\n");
    EXPECT_EQ(events(), std::vector<std::string>{"settimeofday ok 1562112000.250000"});
}

// One combination of arguments. with_time and with_zone choose between a pointer and null, and tv
// is not passed when with_time is false.
struct SettimeCase {
    const char *name;
    bool with_time;
    timeval tv;
    bool with_zone;
    bool clock_fail;
    int err; // 0: accepted
    const char *event;
};

void PrintTo(const SettimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettimeofdayTest : public Board, public ::testing::WithParamInterface<SettimeCase>
{
};

TEST_P(SettimeofdayTest, RefusesAsTheSystemWould)
{
    const SettimeCase &c = GetParam();
    put("clock", "1700000000\n");
    if (c.clock_fail)
        put("clock_fail", "");
    // Minutes west of Greenwich, so -540 is nine hours east. The events show it as tz=-540,0.
    const struct timezone zone = {-540, 0};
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

// In the events a null time shows as "-", and microseconds are padded to six digits, so 0 becomes
// .000000 while the invalid 1000000 keeps its seven. clock_fail refuses a lone zone as well,
// though that would not change the clock.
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

// Tries a clock that cannot be set, then nanoseconds one past the limit of 999999999, and checks
// that the file is unchanged before the one valid call.
TEST_F(ClockTest, ClockSettimeSetsOnlyTheRealtimeClock)
{
    put("clock", "1700000000\n");
    const timespec ts = {1562112000, 123};
    EXPECT_EQ(clock_settime(CLOCK_MONOTONIC, &ts), -1);
    EXPECT_EQ(errno, EINVAL);
    const timespec bad = {1562112000, 1000000000};
    EXPECT_EQ(clock_settime(CLOCK_REALTIME, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(get("clock"), "1700000000\n");

    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &ts), 0);
    // As with settimeofday, only the whole seconds reach the file.
    EXPECT_EQ(get("clock"), "1562112000\n");

    // Added only now, because the valid call above had to succeed first.
    put("clock_fail", "");
    const timespec later = {1751371200, 0};
    EXPECT_EQ(clock_settime(CLOCK_REALTIME, &later), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(get("clock"), "1562112000\n");
    // CLOCK_MONOTONIC is 1 and CLOCK_REALTIME is 0. Nanoseconds are padded to nine digits, so 123
    // shows as .000000123.
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "clock_settime EINVAL clock=1 1562112000.000000123",
                            "clock_settime EINVAL clock=0 1562112000.1000000000",
                            "clock_settime ok clock=0 1562112000.000000123",
                            "clock_settime EPERM clock=0 1751371200.000000000",
                        }));
}

TEST_F(ClockTest, WithoutABoardEveryClockChangeFailsWithEperm)
{
    // Only the environment changes. The folder stays, so events() at the end can show that nothing
    // was written to it.
    unsetenv(BOARD_VARIABLE);
    const timeval tv = {1562112000, 0};
    const timespec ts = {1562112000, 0};
    timex change = {};
    // A nonzero modes is what makes adjtimex a change; with 0 it only reads. ADJ_OFFSET asks for
    // the offset set below.
    change.modes = ADJ_OFFSET;
    change.offset = 1000;

    ::testing::internal::CaptureStderr();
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
    // Success is a clock state from 0 up, and an unsynchronised clock gives a positive one, so the
    // test cannot ask for exactly 0.
    EXPECT_GE(adjtimex(&query), 0);
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// ---- GPIO ------------------------------------------------------------------------

using GpioTest = Board;

// Reads up to the end of the file and leaves the descriptor's offset there. The tests that write
// after reading depend on that.
std::string read_all(int fd)
{
    std::string text;
    char chunk[64];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, (size_t)n);
    return text;
}

// /sys/class/gpio/ stands for the gpio folder of the board, so /sys/class/gpio/gpio17/value is
// gpio/gpio17/value there. Each file holds its own name, so a path that led to the wrong one would
// show.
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
    // Only the opens are recorded, not the reads or the closes.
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
    // O_CREAT was given above, but the file must still be absent from the folder.
    EXPECT_EQ(get("gpio/gpio5/value"), MISSING);
    // Only paths below the GPIO folder are the board's.
    const int other = open("/sys/class/gpiochip0", O_RDONLY);
    // Whether this path exists depends on the machine, so the result is not checked. It starts
    // with /sys/class/gpio but not with /sys/class/gpio/, and the record below shows that the
    // board left it alone.
    if (other >= 0)
        close(other);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "gpio_open ENOENT /sys/class/gpio/gpio5/direction",
                            "gpio_open ENOENT /sys/class/gpio/gpio5/value",
                        }));
}

struct DirectionCase {
    const char *name;
    const char *before; // direction file before
    // A std::string because the bytes may contain NUL, which would end a plain C string early.
    std::string bytes;  // what the program writes
    int err;            // 0: accepted
    const char *after;  // direction file after
    const char *value;  // value file after (it starts as "7\n")
    const char *shown;  // the bytes in the event
};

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
    // 7 is a value the board does not write on its own, so finding it afterwards proves that the
    // file was left alone.
    put("gpio/gpio4/value", "7\n");
    const int fd = open("/sys/class/gpio/gpio4/direction", O_RDWR);
    ASSERT_GE(fd, 0);
    // Besides checking the text, this moves the offset to its end. A plain write of "in" would
    // then give "out\nin" and not "in\n".
    EXPECT_EQ(read_all(fd), c.before);
    errno = 0;
    const ssize_t n = write(fd, c.bytes.data(), c.bytes.size());
    close(fd);
    if (c.err == 0) {
        // The count covers all the bytes passed, even those after the word: "in\0junk" returns 7
        // while the file holds only "in\n".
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

// A length one above the word's takes in the literal's own NUL, so std::string("in", 3) is i, n,
// NUL. A NUL or a line end closes the word, but "inx" is another word and refused. "high" and
// "low" both store "out" and set the value to 1 or 0, and an empty write succeeds without changing
// anything.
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

// A value is stored byte for byte, unlike a direction, which is stored as a word with a line end.
// The old "0\n" is gone entirely, so the write replaces it even though the offset was at its end.
TEST_F(GpioTest, ValueWriteReplacesTheContent)
{
    put("gpio/gpio4/value", "0\n");
    const int fd = open("/sys/class/gpio/gpio4/value", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), "0\n");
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
    // Three bytes, so the literal's NUL is written too and appears as \0 in the event. The refused
    // write is still recorded.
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
    // The literal is split so that \0 does not take in the 7, nor \x01 the f. The explicit length
    // of 14 keeps the NULs in the string.
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    EXPECT_EQ(get("gpio/gpio4/value"), bytes);
    // \0 before the digit 7 has to be written \000, and \x01 before f becomes \001, since f is a
    // hexadecimal digit. The last \0 can stay short because nothing follows it.
    EXPECT_EQ(events().back(),
              R"(gpio_write ok /sys/class/gpio/gpio4/value "a\"b\\c\t\r\n\0007\001f\x7f\0")");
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
    // Without the same number the rest would show nothing, so the test stops here if it differs.
    ASSERT_EQ(fd, gpio);
    EXPECT_EQ(write(fd, "xyz", 3), 3);
    // Two writes tell a plain file from a GPIO one: here they add up to "xyzxyz", while a
    // replacing write would leave "xyz".
    EXPECT_EQ(write(fd, "xyz", 3), 3);
    close(fd);
    EXPECT_EQ(get("plain"), "xyzxyz");
    EXPECT_EQ(events(), std::vector<std::string>{"gpio_open ok /sys/class/gpio/gpio4/direction"});
}

// ---- sleeping and the events file --------------------------------------------------

TEST_F(Board, UsleepIsRecorded)
{
    // The event gives the microseconds asked for, and a sleep of 0 is recorded as well. No events
    // file exists before the first call.
    EXPECT_EQ(usleep(10000), 0);
    EXPECT_EQ(usleep(0), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"usleep 10000", "usleep 0"}));
}

TEST_F(Board, EventsAreAppended)
{
    // The line already there must survive, so the board adds to the file and does not start it
    // anew.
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
    // The machine may or may not have such a device, so either result is accepted and only the
    // descriptor is given back.
    if (rtc >= 0)
        close(rtc);
    const int gpio = open("/sys/class/gpio/gpio4/value", O_RDONLY);
    if (gpio >= 0)
        close(gpio);
    const timeval tv = {1562112000, 0};
    // Fails although the folder still exists: with the variable unset there is no board clock to
    // change.
    EXPECT_EQ(settimeofday(&tv, nullptr), -1);
    // Nothing was recorded, nor taken from the folder left behind.
    EXPECT_EQ(get("events"), MISSING);
}

} // namespace
