// SPDX-License-Identifier: MIT
// sim/simboard-run on a stand-in program: what it sets up, what it prints,
// and that it hands back the program's exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Runs the script through a shell with the probe as its program, then checks the report on
// standard output, the messages on standard error and the exit status. Each test has a temporary
// folder of its own, which also holds the captured errors and any input files, and which is
// removed at the end. The probe exits with 7, so that status shows both that the program ran and
// that the script passed its result on, while 2 stands for options refused before anything ran.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Nothing is special to the shell within single quotes except the quote itself, which is closed,
// escaped and opened again: it's becomes 'it'\''s'.
std::string quoted(const std::string &arg)
{
    std::string text = "'";
    for (char c : arg)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunScript : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/simboard-run-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        tmp_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(tmp_); }

    Result run(const std::vector<std::string> &args)
    {
        std::string command = quoted(SIMBOARD_RUN) + " --exe " + quoted(SIMBOARD_PROBE) +
                              " --lib " + quoted(SIMBOARD_LIB);
        for (const std::string &a : args)
            command += " " + quoted(a);
        const std::string err = tmp_ + "/stderr";
        // popen captures standard output only, so errors go by way of a file. The empty standard
        // input keeps the program from reading the test runner's own.
        command += " 2>" + quoted(err) + " </dev/null";
        Result r;
        FILE *pipe = popen(command.c_str(), "r");
        char chunk[512];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            r.out.append(chunk, n);
        const int wait_status = pclose(pipe);
        // WEXITSTATUS means something only after a normal exit. Any other end gives -1, which no
        // exit status can equal.
        r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        // Read only after pclose has waited for the command, when the error file is complete.
        r.err = slurp(err);
        return r;
    }

    std::string file(const std::string &name, const std::string &content)
    {
        const std::string path = tmp_ + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the content is written out
        // before the path is handed to a command.
        std::ofstream(path) << content;
        return path;
    }

    std::string tmp_;
};

// Descriptor numbers are the platform's business.
std::string without_fds(const std::string &text)
{
    return std::regex_replace(text, std::regex(" fd=[0-9]+"), " fd=N");
}

TEST_F(RunScript, PrintsLogStatusEventsClockAndRtc)
{
    const Result r =
        run({"--profile", file("profile.xml", "<dvr/>\n"), "--rtc", "2024-01-01 12:00:00",
             "--clock", "1700000000", "--gpio", "4=in,1", "--tz", "JST-9"});
    EXPECT_EQ(r.status, 7) << r.err;
    // The probe sets the system clock from the RTC and then the RTC to 2019, which explains the
    // two changes at the end. The zone is nine hours east of UTC, yet 12:00:00 stays 1704110400,
    // so the times are UTC throughout. The probe's last line has no line end; the report adds one
    // and says so.
    EXPECT_EQ(without_fds(r.out),
              "== log (standard output of the program)\n"
              "profile present\n"
              "TZ JST-9\n"
              "rtc 1704110400\n"
              "gpio4 1\n"
              "end\n"
              "== (the log has no line end at its end)\n"
              "== exit status: 7\n"
              "== events\n"
              "rtc_open ok fd=N\n"
              "rtc_read ok 2024-01-01 12:00:00\n"
              "settimeofday ok 1704110400.000000\n"
              "rtc_set ok sec=0 min=0 hour=0 mday=3 mon=6 year=119 wday=3 yday=183 isdst=0\n"
              "rtc_close fd=N\n"
              "gpio_open ok /sys/class/gpio/gpio4/value\n"
              "== system clock: 1700000000 (2023-11-14 22:13:20 UTC) -> 1704110400 "
              "(2024-01-01 12:00:00 UTC)\n"
              "== RTC: 1704110400 (2024-01-01 12:00:00 UTC) -> 1562112000 (2019-07-03 00:00:00 "
              "UTC)\n");
}

TEST_F(RunScript, BareBoardByDefaultOfEachOption)
{
    // The program's zone is unset unless asked, whatever the caller's.
    setenv("TZ", "UTC0", 1);
    const Result r = run({"--rtc", "none"});
    unsetenv("TZ");
    EXPECT_EQ(r.status, 7) << r.err;
    // The probe goes on past each part that is absent, so a bare board still gives a full log and
    // status 7.
    EXPECT_NE(r.out.find("profile absent\nTZ unset\nrtc absent\ngpio4 absent\nend\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("== events\nrtc_open ENOENT\ngpio_open ENOENT "
                         "/sys/class/gpio/gpio4/value\n== system clock"),
              std::string::npos)
        << r.out;
    // The clock starts at the current time, and nothing changed it.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("== system clock: ([0-9]+) \\([^)]*\\) -> "
                                                    "\\1 \\([^)]*\\)\n== RTC: none -> none\n")))
        << r.out;
}

TEST_F(RunScript, FaultsReachTheBoard)
{
    const Result r = run({"--rtc", "1751371200", "--rtc-read-fail", "all", "--rtc-set-fail",
                          "--clock", "1700000000", "--clock-fail"});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.out.find("rtc read failed\nrtc set failed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rtc_read EIO\nrtc_set EIO "), std::string::npos) << r.out;
    // The refused set leaves the RTC at its starting time on both sides of the arrow.
    EXPECT_NE(r.out.find("== RTC: 1751371200 (2025-07-01 12:00:00 UTC) -> 1751371200 "),
              std::string::npos)
        << r.out;

    // A read script goes ahead of the RTC's own time.
    const Result scripted = run({"--rtc", "1751371200", "--rtc-reads", "1562112000 EIO"});
    EXPECT_NE(scripted.out.find("rtc 1562112000\n"), std::string::npos) << scripted.out;
    EXPECT_NE(without_fds(scripted.out)
                  .find("== events\nrtc_open ok fd=N\nrtc_read ok 2019-07-03 00:00:00\n"),
              std::string::npos)
        << scripted.out;

    const Result no_open = run({"--rtc-open-fail"});
    EXPECT_NE(no_open.out.find("== events\nrtc_open EACCES\n"), std::string::npos) << no_open.out;
}

TEST_F(RunScript, KeptFolderStartsEachRunWithNoEvents)
{
    const std::string dir = tmp_ + "/board";
    ASSERT_EQ(run({"--dir", dir, "--rtc", "1751371200", "--clock", "1700000000"}).status, 7);
    // The probe copied the RTC's time to the clock before it set the RTC to 2019, so the folder
    // keeps the two apart: clock 1751371200, RTC 1562112000.
    EXPECT_EQ(slurp(dir + "/clock"), "1751371200\n");

    // Only the options given change the folder: the RTC set to 2019 by the
    // first run stays, and so does the clock.
    const Result again = run({"--dir", dir});
    EXPECT_EQ(again.status, 7) << again.err;
    EXPECT_NE(again.out.find("rtc 1562112000\n"), std::string::npos) << again.out;
    // The first and last places found are the same, so there is one open in the file: the second
    // run's, with the first run's events gone.
    EXPECT_EQ(slurp(dir + "/events").find("rtc_open"), slurp(dir + "/events").rfind("rtc_open"));
    EXPECT_NE(again.out.find("== system clock: 1751371200 (2025-07-01 12:00:00 UTC) -> "
                             "1562112000 (2019-07-03 00:00:00 UTC)\n"),
              std::string::npos)
        << again.out;
}

TEST_F(RunScript, MistakesInTheOptionsRunNothing)
{
    // Besides unknown options, missing values and malformed ones, the list holds pairs that
    // contradict each other, such as a read script for a board without an RTC.
    const std::vector<std::vector<std::string>> mistakes = {
        {"--bogus"},
        {"--rtc"},
        {"--rtc", "yesterday"},
        {"--rtc", "2024-13-01 00:00:00"},
        {"--clock", "soon"},
        {"--rtc-read-fail", "some"},
        {"--rtc-reads", "EIO soon"},
        {"--rtc", "none", "--rtc-reads", "EIO"},
        {"--gpio", "4"},
        {"--rtc", "none", "--rtc-set-fail"},
        {"--profile", tmp_ + "/no-such-profile.xml"},
    };
    for (const auto &args : mistakes) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        // The probe prints its profile line before anything else, so empty output shows that it
        // was never started.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("simboard-run: "), std::string::npos) << r.err;
    }
}

} // namespace
