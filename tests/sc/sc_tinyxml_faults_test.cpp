// SPDX-License-Identifier: MIT
// The TinyXML the loader runs on, held against the two faults published for
// TinyXML 2.6.2 as released: profiles that a power loss or corrupted flash
// can leave behind and on which that release never returns or aborts. With a
// fixed TinyXML each fails the load at once. Each load runs in a child
// process under an alarm, so a TinyXML that loops fails the test within
// seconds instead of stalling the suite, and one that aborts fails it too.
#include "sc_load_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A load of a profile this small takes microseconds, under an emulator too.
const unsigned WATCHDOG_SECONDS = 5;

struct FaultCase {
    const char *name;
    std::string profile;
};

void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.name;
}

const char UTF8_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char UTF8_BOM[] = "\xEF\xBB\xBF";

const FaultCase FAULT_CASES[] = {
    // CVE-2021-42260. The parser tracks the row and column of what it reads
    // (TiXmlParsingData::Stamp). In UTF-8 (a byte order mark, or a
    // declaration whose encoding is UTF-8 or none) a byte 0xEF leads three
    // bytes; when either of the two after it is the text's end, 2.6.2 does
    // not step over it, and a position tracked past it is never reached. An
    // attribute named by a lone 0xEF and ended by the next byte is refused
    // at that byte, whose position is then tracked.
    {"lead_byte_then_slash_at_the_end",
     std::string("<?xml version=\"1.0\"?>\n<dvr support_rtc=\"1\" \xEF/")},
    {"lead_byte_then_quote_at_the_end",
     std::string(UTF8_DECLARATION) + "<dvr support_rtc=\"1\" \xEF\""},
    {"lead_byte_then_gt_at_the_end_after_a_byte_order_mark",
     std::string(UTF8_BOM) + "<dvr support_rtc=\"1\" \xEF>"},
    // The text TinyXML reads ends at a NUL, as where flash was erased.
    {"lead_byte_then_slash_then_nul", std::string(UTF8_DECLARATION) +
                                          "<dvr support_rtc=\"1\" \xEF/" + std::string(1, '\0') +
                                          ">\n board_type=\"x\"/>\n"},

    // CVE-2023-34194. Inside the XML declaration, 2.6.2 skips the blanks
    // after "<?xml" or after an attribute and then compares what follows
    // with "version", "encoding" and "standalone"; when the text ends right
    // after the blanks, the comparison meets the end, where TinyXML asserts
    // it never is (StringEqual): a build with assertions, as Debian's is,
    // aborts.
    {"declaration_cut_after_its_name", "<?xml "},
    {"declaration_cut_after_an_attribute", "<?xml version=\"1.0\" "},
    {"declaration_cut_after_a_newline", "<?xml version=\"1.0\" encoding=\"UTF-8\"\n"},
    {"declaration_cut_by_a_nul", std::string("<?xml version=\"1.0\"\t") + std::string(1, '\0') +
                                     "?>\n<dvr support_rtc=\"1\"/>\n"},
};

class TinyXmlFaults : public ScLoadTest, public testing::WithParamInterface<FaultCase>
{
};

// How the child that loaded the profile ended, in words; empty when its load
// failed as it should.
std::string outcome(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status) == 0 ? "" : "the profile loaded";
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return "the load did not end within " + std::to_string(WATCHDOG_SECONDS) + " s";
    }
    if (WIFSIGNALED(status)) {
        return std::string("the load ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "the child ended with status " + std::to_string(status);
}

TEST_P(TinyXmlFaults, TheLoadFailsAtOnce)
{
    write_profile(GetParam().profile);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        signal(SIGALRM, SIG_DFL);
        alarm(WATCHDOG_SECONDS);
        _exit(sc_load_config() == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child) << std::strerror(errno);
    EXPECT_EQ(outcome(status), "");
}

INSTANTIATE_TEST_SUITE_P(Cves, TinyXmlFaults, testing::ValuesIn(FAULT_CASES),
                         [](const testing::TestParamInfo<FaultCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
