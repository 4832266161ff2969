// SPDX-License-Identifier: MIT
// sc_load_config on documents at and one past each bound of
// sc_profile_bounds.h, and on files that are not regular: each either loads or
// fails, at once, and a failure leaves no trace. A profile's file times have
// no say in it.
#include "sc_load_fixture.h"
#include "sc_profile_bounds.h"
#include "sc_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char HEAD[] = "<dvr support_rtc=\"1\"";

// A dvr element with `count` '=' bytes in all: support_rtc, then attributes
// of their own, the last one's value holding `in_value` '=' bytes of the
// count.
std::string with_attributes(unsigned count, unsigned in_value = 0)
{
    std::string doc = HEAD;
    for (unsigned i = 1; i + in_value < count; ++i) {
        char attr[32];
        std::snprintf(attr, sizeof attr, " a%04u=\"%u\"", i, i);
        doc += attr;
    }
    if (in_value > 0) {
        doc += " url=\"http://x/?" + std::string(in_value - 1, '=') + "\"";
    }
    return doc + "/>";
}

// `count` elements: dvr and, nested inside it, the rest.
std::string with_nested_elements(unsigned count)
{
    std::string doc = std::string(HEAD) + ">";
    for (unsigned i = 1; i < count; ++i) {
        doc += "<a>";
    }
    for (unsigned i = 1; i < count; ++i) {
        doc += "</a>";
    }
    return doc + "</dvr>";
}

// `count` '<' before a name: dvr, one in a quoted value, one in a comment,
// the rest child elements.
std::string with_markup_in_quotes_and_comments(unsigned count)
{
    std::string doc = std::string(HEAD) + " note=\"<b\"><!-- <c -->";
    for (unsigned i = 3; i < count; ++i) {
        doc += "<a/>";
    }
    return doc + "</dvr>";
}

// `count` '<' bytes in all: dvr and its end tag, a comment holding a '<'
// before the byte 0x7F, and empty comments.
std::string with_nodes(unsigned count)
{
    std::string doc = std::string(HEAD) + "><!-- <\x7f -->";
    for (unsigned i = 4; i < count; ++i) {
        doc += "<!---->";
    }
    return doc + "</dvr>";
}

// A profile of exactly `size` bytes.
std::string of_size(size_t size)
{
    std::string doc = std::string(HEAD) + "/>\n";
    return doc + std::string(size - doc.size(), ' ');
}

std::string example_profile()
{
    std::ifstream in(DBA_EXAMPLE_PROFILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The full example with a hundred comments of a line each ahead of its dvr
// element, as profiles annotated by hand carry them.
std::string example_with_comments()
{
    const std::string example = example_profile();
    const size_t dvr = example.find("<dvr");
    std::string comments;
    for (int i = 0; i < 100; ++i) {
        comments += "<!-- note " + std::to_string(i) +
                    ": the keys below are set for the board this image ships on -->\n";
    }
    return example.substr(0, dvr) + comments + example.substr(dvr);
}

struct bound_case_t {
    const char *label;
    std::string (*make)();
    bool loads;
};

void PrintTo(const bound_case_t &c, std::ostream *os)
{
    *os << c.label;
}

const bound_case_t BOUND_CASES[] = {
    {"ExampleProfile", example_profile, true},
    {"ExampleWithAHundredComments", example_with_comments, true},
    {"MostAttributes", [] { return with_attributes(SC_PROFILE_ATTRIBUTES_MAX); }, true},
    {"OneAttributeMore", [] { return with_attributes(SC_PROFILE_ATTRIBUTES_MAX + 1); }, false},
    {"MostAttributesWithEqualsInAValue",
     [] { return with_attributes(SC_PROFILE_ATTRIBUTES_MAX, 3); }, true},
    {"EqualsInAValueCountsOneMore",
     [] { return with_attributes(SC_PROFILE_ATTRIBUTES_MAX + 1, 3); }, false},
    {"MostElements", [] { return with_nested_elements(SC_PROFILE_ELEMENTS_MAX); }, true},
    {"OneElementMore", [] { return with_nested_elements(SC_PROFILE_ELEMENTS_MAX + 1); }, false},
    {"MostElementsWithMarkupInQuotesAndComments",
     [] { return with_markup_in_quotes_and_comments(SC_PROFILE_ELEMENTS_MAX); }, true},
    {"MarkupInQuotesAndCommentsCountsOneMore",
     [] { return with_markup_in_quotes_and_comments(SC_PROFILE_ELEMENTS_MAX + 1); }, false},
    {"MostNodes", [] { return with_nodes(SC_PROFILE_NODES_MAX); }, true},
    {"OneNodeMore", [] { return with_nodes(SC_PROFILE_NODES_MAX + 1); }, false},
    {"SizeLimit", [] { return of_size(SC_PROFILE_BYTES_MAX); }, true},
    {"OneByteMore", [] { return of_size(SC_PROFILE_BYTES_MAX + 1); }, false},
};

class ScLoadBound : public ScLoadConfig, public testing::WithParamInterface<bound_case_t>
{
};

TEST_P(ScLoadBound, LoadsOrFailsWithoutTrace)
{
    const std::string bytes = GetParam().make();
    ASSERT_GT(bytes.size(), 20u);
    write_profile(bytes);
    if (GetParam().loads) {
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(g_sc_config_loaded, 1);
        EXPECT_EQ(sc_config.support_rtc, 1);
        return;
    }
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(g_sc_config_loaded, 0);
    EXPECT_EQ(g_hw_id, -1);
    EXPECT_EQ(log_, "");
    EXPECT_TRUE(sc_config_is_zero());
}

INSTANTIATE_TEST_SUITE_P(Documents, ScLoadBound, testing::ValuesIn(BOUND_CASES),
                         [](const testing::TestParamInfo<bound_case_t> &info) {
                             return std::string(info.param.label);
                         });

// "dvr.xml" as something other than a regular file, made in the working
// directory; each makes what it names or fails the test.
void make_fifo()
{
    ASSERT_EQ(mkfifo("dvr.xml", 0600), 0) << std::strerror(errno);
}

void make_directory()
{
    ASSERT_EQ(mkdir("dvr.xml", 0700), 0) << std::strerror(errno);
}

void make_link_to_dev_zero()
{
    ASSERT_EQ(symlink("/dev/zero", "dvr.xml"), 0) << std::strerror(errno);
}

void make_socket()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "dvr.xml");
    const int bound = bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    const int error = errno;
    close(fd);
    ASSERT_EQ(bound, 0) << std::strerror(error);
}

void make_link_to_regular_file()
{
    std::ofstream("profile.xml") << HEAD << "/>";
    ASSERT_EQ(symlink("profile.xml", "dvr.xml"), 0) << std::strerror(errno);
}

struct special_case_t {
    const char *label;
    void (*make)();
    bool loads;
};

void PrintTo(const special_case_t &c, std::ostream *os)
{
    *os << c.label;
}

const special_case_t SPECIAL_CASES[] = {
    {"FifoWithoutWriter", make_fifo, false},
    {"Directory", make_directory, false},
    {"LinkToDevZero", make_link_to_dev_zero, false},
    {"Socket", make_socket, false},
    {"LinkToRegularFile", make_link_to_regular_file, true},
};

class ScLoadSpecialFile : public ScLoadConfig, public testing::WithParamInterface<special_case_t>
{
  protected:
    void TearDown() override
    {
        if (!dir_.empty()) {
            std::remove("profile.xml");
        }
        ScLoadConfig::TearDown();
    }
};

// The load runs in a child that the alarm ends after a second: a load that
// waits, on a FIFO's writer for instance, fails the test instead of hanging
// it.
TEST_P(ScLoadSpecialFile, LoadReturnsAtOnce)
{
    GetParam().make();
    if (HasFatalFailure()) {
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        alarm(1);
        const int rc = sc_load_config();
        const bool clean = rc == 0 ? g_sc_config_loaded == 1 && sc_config.support_rtc == 1
                                   : g_sc_config_loaded == 0 && sc_config_is_zero();
        _exit(!clean ? 3 : rc == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        << "the load did not return within a second";
    ASSERT_TRUE(WIFEXITED(status)) << "the load ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), GetParam().loads ? 0 : 1)
        << "0: loaded, 1: failed cleanly, 3: failed and left a trace";
}

INSTANTIATE_TEST_SUITE_P(Files, ScLoadSpecialFile, testing::ValuesIn(SPECIAL_CASES),
                         [](const testing::TestParamInfo<special_case_t> &info) {
                             return std::string(info.param.label);
                         });

// Gives path both times at seconds, which may lie past what the build's
// time_t holds: the kernel's own 64-bit times where it has a call for them
// beside the 32-bit one.
int set_file_times(const char *path, int64_t seconds)
{
#ifdef SYS_utimensat_time64
    const struct {
        int64_t sec;
        int64_t nsec;
    } times[2] = {{seconds, 0}, {seconds, 0}};
    return static_cast<int>(syscall(SYS_utimensat_time64, AT_FDCWD, path, times, 0));
#else
    static_assert(sizeof(time_t) == 8, "a kernel with one utimensat takes 64-bit times");
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    return utimensat(AT_FDCWD, path, times, 0);
#endif
}

struct file_time_case_t {
    const char *label;
    int64_t seconds;
};

void PrintTo(const file_time_case_t &c, std::ostream *os)
{
    *os << c.label;
}

// A kernel that sets its clock from an RTC past 2038 gives the files it then
// writes or reads such times; a 32-bit time_t holds only the first.
const file_time_case_t FILE_TIME_CASES[] = {
    {"Year2019", INT64_C(1562112000)},
    {"OnePast32Bits", INT64_C(2147483648)},
    {"Year2040", INT64_C(2208988800)},
};

class ScLoadFileTime : public ScLoadConfig, public testing::WithParamInterface<file_time_case_t>
{
};

// The example loads whole: every field as the same text parsed in memory
// gives it.
TEST_P(ScLoadFileTime, ExampleLoadsWhole)
{
    const std::string bytes = example_profile();
    write_profile(bytes);
    ASSERT_EQ(set_file_times("dvr.xml", GetParam().seconds), 0) << std::strerror(errno);
    ASSERT_EQ(load(), 0);

    TiXmlDocument doc;
    doc.Parse(bytes.c_str());
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    ASSERT_NE(dvr, nullptr);
    static sc_config_t expected; // zero, padding included, as the record starts
    sc_read_profile(dvr, &expected);
    sc_apply_hw_variant(&expected, g_hw_id);
    EXPECT_EQ(std::memcmp(&sc_config, &expected, sizeof expected), 0);
    EXPECT_EQ(g_sc_config_loaded, 1);
}

INSTANTIATE_TEST_SUITE_P(Times, ScLoadFileTime, testing::ValuesIn(FILE_TIME_CASES),
                         [](const testing::TestParamInfo<file_time_case_t> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
