// SPDX-License-Identifier: MIT
// Runs the real do_before_app on the simulated board once for every sequence
// of outcomes up to a given length: of the RTC's reads, of the run's changes
// of the system clock (each succeeds or fails), of which standard
// descriptors are closed at its start, with a profile with and without RTC.
//
// Each run is checked twice. First against the rule for the clock the run
// leaves, stated here once and checked by invariants() from nothing but what
// the board recorded of the run (its events, its two clocks, the log) and the
// run's inputs:
//
//   1. The latest read that succeeds (gives a time after 1970) decides. At or
//      after the minimum, the run's last change of the system clock is to a
//      reading of the run at or after the minimum, and the RTC is not
//      written. Earlier, or no read succeeding, the last change is to the
//      minimum, and the RTC is written once, with the minimum. Any change
//      before the last is the copy's, to a reading of the run; a run changes
//      the clock at most twice.
//   2. A profile without RTC never opens the RTC: its one change of the
//      clock is to the minimum, and the RTC keeps its time.
//   3. The system clock ends where the last change that succeeded put it, or
//      as it was before the run when none did: a change that fails leaves the
//      clock its time.
//   4. A run never fails silently: every change of the clock that fails is
//      logged with its value, the minimum's by the start-up's own line, a
//      reading's by the copy's; a copy that leaves the clock unset is said;
//      each reading shows in its read line.
//   5. The wait is bounded: the RTC is opened once and closed last, and read
//      at most six times, the copy's tries (until the first that succeeds,
//      five at most) and one read more; each failed try of the copy is
//      followed by one sleep of 10 ms, and nothing else sleeps.
//   6. Every run ends with status 0, nothing on standard error and nothing
//      reaching the RTC's descriptor, whichever standard descriptors it was
//      started without; without standard output the log alone is lost.
//
// Then against rule(), a model of the start-up's steps, which gives the exact
// calls of each case: every read, and every change of the clock in order.
// The two are independent statements: a misreading that the model shares
// with the program still breaks the invariants.
//
// The profile of the runs is the example's minimal form: only the keys the
// clock's path reads, with the example's values (the full example, 16.7 KB,
// would cost each run its load). The shorter scripts run on the full example
// too, and each must give the log and events of the same case on the
// minimal one.
//
// One process forks and execs every run itself, as many at a time as there
// are cores: a run costs the program's own start and little else.
#include "sb_setup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <linux/capability.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

const long long MIN_TIME = 1562112000; // 2019-07-03 00:00:00 UTC
// The system clock before each run: later than the minimum, and no reading
// of any run, so a run that should set the clock and does not shows.
const long long CLOCK_BEFORE = 1600000000;
// What the RTC holds past the script: a good time of its own.
const long long RTC_OWN_TIME = MIN_TIME + 100 * 86400;
// The copy reads at most five times, then the start-up once more.
const int MOST_READS = 6;
// A run changes the clock at most twice: the copy, then the minimum or the
// last reading.
const int MOST_CLOCK_SETS = 2;
const int STANDARD_FDS = 3;
const char SET_MIN_FIELDS[] = "sec=0 min=0 hour=0 mday=3 mon=6 year=119 wday=3 yday=183 isdst=0";

enum Outcome { FAILS_EIO, FAILS_EINTR, EARLIER, AT_MINIMUM, LATER, OUTCOMES };
const char *const OUTCOME_NAMES[OUTCOMES] = {"EIO", "EINTR", "earlier", "at", "later"};

// A reading of read `i` (from 0): each read's own value, so that the clock
// shows which one it took. 0 for a failed read.
long long reading_of(Outcome o, int i)
{
    switch (o) {
    case EARLIER:
        return MIN_TIME - 1 - i;
    case AT_MINIMUM:
        return MIN_TIME;
    case LATER:
        return MIN_TIME + 86400LL * (i + 1);
    default:
        return 0;
    }
}

std::string script_word(Outcome o, int i)
{
    if (o == FAILS_EIO || o == FAILS_EINTR)
        return OUTCOME_NAMES[o];
    return std::to_string(reading_of(o, i));
}

const char NO_RTC_PROFILE[] = "<dvr support_rtc=\"0\"/>\n";
// What the clock's path reads of the profile: whether it has an RTC, and the
// board's name and first sensor, by which the board table says whether the
// board has one.
const char *const CLOCK_KEYS[] = {"support_rtc", "board_type", "ipc_sensor"};
// Scripts this long or shorter run on the full example too.
const int FULL_PROFILE_DEPTH = 2;
const char FILE_PREFIX[] = "File(product/exe/do_before_app/do_before_app.cpp) ";

struct Options {
    std::string exe, lib, profile;
    std::vector<std::string> emulator;
    int depth = MOST_READS;
    int clock_fail_depth = 4; // scripts this long or shorter meet every sequence of clock outcomes
    int closed_depth = 3;     // ... and every choice of closed standard descriptors
    int jobs = 0;
};

struct Case {
    bool rtc = true;   // the profile's support_rtc
    bool full = false; // the full example, not its minimal form
    std::vector<Outcome> script;
    unsigned set_fails = 0; // bit i: the run's clock change i fails
    unsigned closed = 0;    // bit fd: standard descriptor fd is closed at the start
};

bool set_fails(const Case &c, int i)
{
    return i < MOST_CLOCK_SETS && (c.set_fails >> i & 1U) != 0;
}

std::string describe(const Case &c)
{
    std::string text = c.rtc ? (c.full ? "[full profile]" : "") : "[no RTC]";
    for (int i = 0; i < MOST_CLOCK_SETS; ++i)
        text += std::string(text.empty() ? "" : " ") + "[clock set " + std::to_string(i + 1) +
                (set_fails(c, i) ? " fails]" : " ok]");
    for (int fd = 0; fd < STANDARD_FDS; ++fd)
        if ((c.closed >> fd & 1U) != 0)
            text += " [fd " + std::to_string(fd) + " closed]";
    for (Outcome o : c.script)
        text += std::string(" ") + OUTCOME_NAMES[o];
    return text;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool put(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A folder of its own for each run at a time, made once and reset per run.
// The working folder of each profile.
struct Slot {
    std::string root, board, work_rtc, work_full, work_no_rtc;
    Case running;
    pid_t pid = -1;
};

// The example with only the clock's keys, read by TinyXML itself; "" when
// the example cannot be read.
std::string minimal_profile(const std::string &example)
{
    TiXmlDocument full;
    if (!full.LoadFile(example.c_str()) || full.RootElement() == nullptr)
        return "";
    TiXmlElement minimal(full.RootElement()->Value());
    for (const char *key : CLOCK_KEYS)
        if (const char *value = full.RootElement()->Attribute(key))
            minimal.SetAttribute(key, value);
    TiXmlPrinter printer;
    minimal.Accept(&printer);
    return printer.Str();
}

bool make_slot(const std::string &base, int n, const Options &opt, const std::string &minimal,
               Slot *slot)
{
    slot->root = base + "/" + std::to_string(n);
    slot->board = slot->root + "/board";
    slot->work_rtc = slot->root + "/work";
    slot->work_full = slot->root + "/work-full";
    slot->work_no_rtc = slot->root + "/work-no-rtc";
    for (const std::string &dir :
         {slot->root, slot->board, slot->work_rtc, slot->work_full, slot->work_no_rtc})
        if (mkdir(dir.c_str(), 0700) != 0)
            return false;
    return put(slot->work_rtc + "/dvr.xml", minimal) &&
           put(slot->work_full + "/dvr.xml", slurp(opt.profile)) &&
           put(slot->work_no_rtc + "/dvr.xml", NO_RTC_PROFILE);
}

// The board of one run, through the board's one writer, which also clears
// the record of the slot's previous run.
bool prepare(const Slot &slot, const Case &c)
{
    std::string description = "clock " + std::to_string(CLOCK_BEFORE) + "\nclock_sets";
    for (int i = 0; i < MOST_CLOCK_SETS; ++i)
        description += set_fails(c, i) ? " EPERM" : " ok";
    description += "\nrtc " + std::to_string(RTC_OWN_TIME) + "\nrtc_reads";
    for (size_t i = 0; i < c.script.size(); ++i)
        description += " " + script_word(c.script[i], (int)i);
    description += "\n";
    char error[256];
    if (sb_setup_board(slot.board.c_str(), description.c_str(), error, sizeof error) == 0)
        return true;
    std::fprintf(stderr, "clock_sweep: %s\n", error);
    return false;
}

// Only async-signal-safe calls between fork and exec.
pid_t start(const Slot &slot, const std::vector<char *> &argv, const std::vector<char *> &envp)
{
    const std::string log = slot.root + "/log", err = slot.root + "/err";
    const std::string &work = !slot.running.rtc   ? slot.work_no_rtc
                              : slot.running.full ? slot.work_full
                                                  : slot.work_rtc;
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int fds[STANDARD_FDS] = {
        open("/dev/null", O_RDONLY | O_CLOEXEC),
        open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
        open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (chdir(work.c_str()) != 0)
        _exit(126);
    for (int fd = 0; fd < STANDARD_FDS; ++fd) {
        const bool closed = (slot.running.closed >> fd & 1U) != 0;
        if (fds[fd] < 0 || (closed ? close(fd) != 0 && errno != EBADF : dup2(fds[fd], fd) < 0))
            _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// One change of the system clock that a run makes, in order.
struct ClockSet {
    long long value;
    bool fails;
    bool minimum; // the minimum's own setting, logged by the start-up's line
};

struct Expected {
    int reads = 0;                   // how many reads the run makes
    std::vector<long long> readings; // the readings of its successful reads, in order
    std::vector<ClockSet> sets;      // the changes of the clock it makes
    bool minimum = false;            // the minimum decides: the clocks are set to it
    bool rtc_set = false;            // the RTC is written, with the minimum
    long long clock = CLOCK_BEFORE;  // the system clock afterwards
};

// The rule, as the start-up's steps make it of a case: the copy reads until
// one gives a time, five times at most, and sets the clock to it; then one
// read more. The latest read that succeeds decides: below the minimum, or
// none, the minimum goes into both clocks; at or after it, the last reading
// goes into the system clock unless the copy's was already such a reading.
// A profile without RTC sets the minimum at once.
Expected rule(const Case &c)
{
    Expected e;
    auto set = [&](long long value, bool minimum) {
        const bool fails = set_fails(c, (int)e.sets.size());
        e.sets.push_back(ClockSet{value, fails, minimum});
        if (!fails)
            e.clock = value;
    };
    if (!c.rtc) {
        e.minimum = true;
        set(MIN_TIME, true);
        return e;
    }
    long long copied = 0, last = 0;
    for (int i = 0; i < MOST_READS; ++i) {
        const bool scripted = i < (int)c.script.size();
        const long long value = scripted ? reading_of(c.script[i], i) : RTC_OWN_TIME;
        ++e.reads;
        if (value > 0)
            e.readings.push_back(value);
        if (i == MOST_READS - 1 || copied > 0) {
            last = value;
            break;
        }
        if (value > 0) {
            copied = value;
            set(value, false);
        }
    }
    const long long latest = last > 0 ? last : copied;
    e.minimum = latest < MIN_TIME;
    e.rtc_set = e.minimum;
    if (e.minimum)
        set(MIN_TIME, true);
    else if (copied < MIN_TIME)
        set(last, false);
    return e;
}

struct Seen {
    int status = -1;
    std::string log, err, rtc_written;
    std::vector<std::string> events;
    long long clock = 0, rtc = 0;
};

long long number_in(const std::string &path)
{
    return std::strtoll(slurp(path).c_str(), nullptr, 10);
}

// The values of the log's lines that begin with `prefix` and end in `suffix`.
std::vector<long long> logged_values(const std::string &log, const std::string &prefix, char suffix)
{
    std::vector<long long> values;
    for (size_t at = log.find(prefix); at != std::string::npos;
         at = log.find(prefix, at + prefix.size())) {
        const char *start = log.c_str() + at + prefix.size();
        char *end = nullptr;
        const long long v = std::strtoll(start, &end, 10);
        if (end != start && *end == suffix)
            values.push_back(v);
        else
            values.push_back(-999);
    }
    return values;
}

// What the board recorded of one run, in the terms of the invariants.
struct Record {
    struct Read {
        bool good;         // gave a time after 1970
        long long reading; // that time
    };
    struct Change {
        long long value;
        bool fails;
        bool before_last_read; // the copy's
    };
    std::vector<Read> reads;
    std::vector<Change> changes;
    std::vector<std::string> rtc_sets; // the fields each write of the RTC passed
    int opens = 0, closes = 0, sleeps = 0;
    bool rtc_closed_last = true;  // no event of the RTC after its close
    std::vector<std::string> odd; // events no run should have, or malformed
};

// The time of an `rtc_read ok` event's fields, by the C library's own
// conversion; 0 for a failed read.
long long read_time(const std::string &ev)
{
    int year, mon, mday, hour, min, sec;
    if (std::sscanf(ev.c_str(), "rtc_read ok %d-%d-%d %d:%d:%d", &year, &mon, &mday, &hour, &min,
                    &sec) != 6)
        return 0;
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return static_cast<long long>(timegm(&t));
}

Record record_of(const std::vector<std::string> &events)
{
    Record r;
    size_t last_read = events.size();
    for (size_t i = 0; i < events.size(); ++i)
        if (starts_with(events[i], "rtc_read "))
            last_read = i;
    bool after_failed_read = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string &ev = events[i];
        const bool failed_read_before = after_failed_read;
        after_failed_read = false;
        if (r.closes > 0 && starts_with(ev, "rtc_"))
            r.rtc_closed_last = false;
        if (starts_with(ev, "rtc_read ")) {
            const long long t = read_time(ev);
            r.reads.push_back(Record::Read{t > 0, t});
            after_failed_read = t <= 0;
        } else if (starts_with(ev, "settimeofday ")) {
            char word[16] = "", tail;
            long long sec = 0, usec = -1;
            const bool whole = std::sscanf(ev.c_str(), "settimeofday %15s %lld.%lld%c", word, &sec,
                                           &usec, &tail) == 3;
            const bool ok = std::strcmp(word, "ok") == 0, eperm = std::strcmp(word, "EPERM") == 0;
            if (!whole || usec != 0 || (!ok && !eperm))
                r.odd.push_back(ev);
            r.changes.push_back(Record::Change{sec, !ok, i < last_read});
        } else if (starts_with(ev, "rtc_set ")) {
            r.rtc_sets.push_back(ev.substr(ev.find(' ', 8) + 1));
            if (!starts_with(ev, "rtc_set ok "))
                r.odd.push_back(ev);
        } else if (starts_with(ev, "rtc_open "))
            ++r.opens;
        else if (starts_with(ev, "rtc_close "))
            ++r.closes;
        else if (starts_with(ev, "usleep ")) {
            ++r.sleeps;
            if (ev != "usleep 10000" || !failed_read_before)
                r.odd.push_back(ev + " (not one sleep of 10 ms after a failed read)");
        } else if (!starts_with(ev, "gpio_open ") && !starts_with(ev, "gpio_write "))
            r.odd.push_back(ev);
    }
    return r;
}

// The failed changes' lines in the log's order: true for the start-up's own
// line, false for the copy's; each with its value (-999 where none is read).
std::vector<std::pair<bool, long long>> failed_change_lines(const std::string &log)
{
    const std::string own = std::string(FILE_PREFIX) + "settimeofday() failed,sec:",
                      copy = "misc_rtc_to_sysclock settimeofday() failed,sec:";
    std::vector<std::pair<bool, long long>> lines;
    for (size_t at = 0; at < log.size(); ++at) {
        const bool is_own = log.compare(at, own.size(), own) == 0;
        if (!is_own && log.compare(at, copy.size(), copy) != 0)
            continue;
        at += (is_own ? own : copy).size();
        char *end = nullptr;
        const long long v = std::strtoll(log.c_str() + at, &end, 10);
        lines.emplace_back(is_own, end != log.c_str() + at && *end == '\n' ? v : -999);
    }
    return lines;
}

// The rule of the header, from the run's inputs and what the board recorded
// alone: empty when the run keeps it, else what it broke.
std::string invariants(const Case &c, const Seen &s)
{
    std::vector<std::string> problems;
    if (s.status != 0)
        problems.push_back("exit status " + std::to_string(s.status));
    if (!s.err.empty())
        problems.push_back("standard error is not empty");
    if (!s.rtc_written.empty())
        problems.push_back("the RTC's descriptor took bytes: " + s.rtc_written);
    const Record r = record_of(s.events);
    for (const std::string &ev : r.odd)
        problems.push_back("unexpected event: " + ev);

    std::vector<long long> readings;
    long long latest = 0; // of the reads that succeed; 0: none did
    for (const Record::Read &read : r.reads)
        if (read.good)
            readings.push_back(latest = read.reading);
    const bool by_minimum = !c.rtc || latest < MIN_TIME;
    auto is_reading = [&](long long value) {
        return std::find(readings.begin(), readings.end(), value) != readings.end();
    };

    if (!c.rtc) {
        if (r.opens + r.closes + r.reads.size() + r.rtc_sets.size() != 0)
            problems.push_back("the RTC was opened without RTC in the profile");
        if (r.changes.size() != 1)
            problems.push_back("not one change of the clock without RTC");
    } else {
        if (r.opens != 1 || r.closes != 1 || !r.rtc_closed_last)
            problems.push_back("the RTC was not opened once and closed last");
        // The copy's tries, then one read more.
        const size_t tries = r.reads.size() - 1;
        bool copy_ok = r.reads.size() >= 2 && r.reads.size() <= MOST_READS;
        for (size_t i = 0; copy_ok && i + 1 < tries; ++i)
            copy_ok = !r.reads[i].good;
        if (!copy_ok || (tries < MOST_READS - 1 && !r.reads[tries - 1].good))
            problems.push_back("made " + std::to_string(r.reads.size()) +
                               " reads, not the copy's tries until one succeeds and one more");
        int failed_tries = 0;
        for (size_t i = 0; i < tries && i < r.reads.size(); ++i)
            failed_tries += r.reads[i].good ? 0 : 1;
        if (r.sleeps != failed_tries)
            problems.push_back("slept " + std::to_string(r.sleeps) + " times after " +
                               std::to_string(failed_tries) + " failed tries");
        if (r.changes.empty() || r.changes.size() > MOST_CLOCK_SETS)
            problems.push_back("changed the clock " + std::to_string(r.changes.size()) + " times");
        for (size_t i = 0; i + 1 < r.changes.size(); ++i)
            if (!r.changes[i].before_last_read || !is_reading(r.changes[i].value))
                problems.push_back("a change of the clock before the last is not the copy's");
    }
    if (!r.changes.empty() &&
        (by_minimum ? r.changes.back().value != MIN_TIME
                    : !is_reading(r.changes.back().value) || r.changes.back().value < MIN_TIME))
        problems.push_back(std::string("the last change of the clock is not to ") +
                           (by_minimum ? "the minimum" : "a good reading of the run"));

    long long clock = CLOCK_BEFORE;
    for (const Record::Change &change : r.changes)
        if (!change.fails)
            clock = change.value;
    if (s.clock != clock)
        problems.push_back("the system clock ended at " + std::to_string(s.clock) +
                           ", not where its last change that succeeded put it");
    const bool rtc_written = c.rtc && by_minimum;
    if (r.rtc_sets !=
            (rtc_written ? std::vector<std::string>{SET_MIN_FIELDS} : std::vector<std::string>{}) ||
        s.rtc != (rtc_written ? MIN_TIME : RTC_OWN_TIME))
        problems.push_back("the RTC was written " + std::to_string(r.rtc_sets.size()) +
                           " times, ending at " + std::to_string(s.rtc) + ", where " +
                           (rtc_written ? "once with the minimum" : "never") + " is the rule");

    // Without its standard output a run's log is lost, and only then.
    const bool log_lost = (c.closed >> 1 & 1U) != 0;
    if (log_lost && !s.log.empty())
        problems.push_back("a log without standard output");
    if (!log_lost) {
        if (logged_values(s.log, "func:misc_rtc_read line:577 t=", '.') != readings)
            problems.push_back("the read lines do not show the readings");
        std::vector<std::pair<bool, long long>> failed;
        for (size_t i = 0; i < r.changes.size(); ++i)
            if (r.changes[i].fails)
                failed.emplace_back(by_minimum && i + 1 == r.changes.size(), r.changes[i].value);
        if (failed_change_lines(s.log) != failed)
            problems.push_back("the failed changes of the clock are not logged each by its line");
        bool copied = false;
        for (const Record::Change &change : r.changes)
            copied = copied || (change.before_last_read && !change.fails);
        const bool said = s.log.find(std::string(FILE_PREFIX) +
                                     "misc_rtc_to_sysclock() failed.\n") != std::string::npos;
        if (c.rtc && said == copied)
            problems.push_back(
                "the copy's failure is not said exactly when it left the clock unset");
    }

    std::string text;
    for (const std::string &p : problems)
        text += "  " + p + "\n";
    return text;
}

// The run against rule()'s exact calls: empty when it makes them, else how
// it differs.
std::string against_rule(const Case &c, const Seen &s)
{
    const Expected e = rule(c);
    std::vector<std::string> problems;
    int reads = 0, rtc_sets = 0;
    std::vector<std::string> clock_sets;
    for (const std::string &ev : s.events) {
        if (starts_with(ev, "rtc_read "))
            ++reads;
        if (starts_with(ev, "rtc_set "))
            ++rtc_sets;
        if (starts_with(ev, "settimeofday "))
            clock_sets.push_back(ev);
    }
    if (reads != e.reads)
        problems.push_back("made " + std::to_string(reads) + " reads, not " +
                           std::to_string(e.reads));

    std::vector<std::string> wanted_sets;
    std::vector<long long> failed_copies, failed_minimum;
    for (const ClockSet &set : e.sets) {
        wanted_sets.push_back(std::string("settimeofday ") + (set.fails ? "EPERM " : "ok ") +
                              std::to_string(set.value) + ".000000");
        if (set.fails)
            (set.minimum ? failed_minimum : failed_copies).push_back(set.value);
    }
    if (clock_sets != wanted_sets)
        problems.push_back("the clock changes are not the rule's");
    if (s.clock != e.clock)
        problems.push_back("the system clock ended at " + std::to_string(s.clock) + ", not at " +
                           std::to_string(e.clock));
    if (e.rtc_set ? rtc_sets != 1 || s.rtc != MIN_TIME : rtc_sets != 0 || s.rtc != RTC_OWN_TIME)
        problems.push_back("the RTC was written " + std::to_string(rtc_sets) +
                           " times, ending at " + std::to_string(s.rtc));

    if ((c.closed >> 1 & 1U) == 0) {
        if (logged_values(s.log, "func:misc_rtc_read line:577 t=", '.') != e.readings)
            problems.push_back("the read lines do not show the rule's readings");
        if (logged_values(s.log, "misc_rtc_to_sysclock settimeofday() failed,sec:", '\n') !=
            failed_copies)
            problems.push_back("the failed copies' lines do not show the rule's values");
        if (logged_values(s.log, std::string(FILE_PREFIX) + "settimeofday() failed,sec:", '\n') !=
            failed_minimum)
            problems.push_back("the failed setting of the minimum is not logged as the rule's");
    }

    std::string text;
    for (const std::string &p : problems)
        text += "  " + p + "\n";
    return text;
}

Seen collect(const Slot &slot, int wait_status)
{
    Seen s;
    s.status = WIFEXITED(wait_status)
                   ? WEXITSTATUS(wait_status)
                   : 1000 + (WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0);
    s.log = slurp(slot.root + "/log");
    s.err = slurp(slot.root + "/err");
    s.events = lines_of(slurp(slot.board + "/events"));
    s.rtc_written = slurp(slot.board + "/rtc/written");
    s.clock = number_in(slot.board + "/clock");
    s.rtc = number_in(slot.board + "/rtc/time");
    return s;
}

// Every script up to the depth; the shorter ones with every sequence of clock
// outcomes and every choice of closed descriptors as the options say. The
// profile without RTC makes no read and one change of the clock.
std::vector<Case> sweep_cases(const Options &opt)
{
    const unsigned all_sets = 1U << MOST_CLOCK_SETS;
    // None, each one alone, all three.
    const unsigned closings[] = {0, 1, 2, 4, 7};
    std::vector<Case> cases;
    auto add = [&](const Case &base, int length) {
        for (unsigned sets = 0; sets < all_sets; ++sets) {
            if (sets != 0 && length > opt.clock_fail_depth)
                break;
            for (unsigned closed : closings) {
                if (closed != 0 && length > opt.closed_depth)
                    break;
                Case c = base;
                c.set_fails = sets;
                c.closed = closed;
                cases.push_back(c);
            }
        }
    };
    Case no_rtc;
    no_rtc.rtc = false;
    add(no_rtc, 0);
    for (int length = 0; length <= opt.depth; ++length) {
        long long count = 1;
        for (int i = 0; i < length; ++i)
            count *= OUTCOMES;
        for (long long n = 0; n < count; ++n) {
            Case c;
            long long digits = n;
            for (int i = 0; i < length; ++i) {
                c.script.push_back(static_cast<Outcome>(digits % OUTCOMES));
                digits /= OUTCOMES;
            }
            add(c, length);
            if (length <= FULL_PROFILE_DEPTH) {
                c.full = true;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

// Nothing started here may hold the right to set the real clock. Without
// CAP_SETPCAP the bounding set cannot be changed, but such a process holds
// the right only in its own sets: it gives it up there, and no program it
// starts may gain it (no new privileges), whatever its file's capabilities.
bool drop_clock_right()
{
    prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    __user_cap_data_struct &word = data[CAP_TO_INDEX(CAP_SYS_TIME)];
    word.effective &= ~CAP_TO_MASK(CAP_SYS_TIME);
    word.permitted &= ~CAP_TO_MASK(CAP_SYS_TIME);
    word.inheritable &= ~CAP_TO_MASK(CAP_SYS_TIME);
    syscall(SYS_capset, &header, data);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (word.effective & CAP_TO_MASK(CAP_SYS_TIME)) == 0 &&
           (word.permitted & CAP_TO_MASK(CAP_SYS_TIME)) == 0;
}

void remove_tree(const std::string &base)
{
    const std::string command = "rm -rf '" + base + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "clock_sweep: could not remove %s\n", base.c_str());
}

// Ends the sweep on a fault of its own, removing its folders.
int give_up(const std::string &base, const char *why)
{
    remove_tree(base);
    std::fprintf(stderr, "clock_sweep: %s\n", why);
    return 2;
}

int usage(const char *why)
{
    std::fprintf(
        stderr,
        "clock_sweep: %s\n"
        "usage: clock_sweep --exe PROGRAM --lib LIBSIMBOARD --profile DVR_XML\n"
        "         [--emulator 'CMD ...'] [--depth N] [--clock-fail-depth N] [--closed-depth N]\n"
        "         [--jobs N]\n",
        why);
    return 2;
}

bool parse(int argc, char **argv, Options *opt)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--exe")
            opt->exe = value;
        else if (name == "--lib")
            opt->lib = value;
        else if (name == "--profile")
            opt->profile = value;
        else if (name == "--emulator") {
            std::istringstream words(value);
            for (std::string w; words >> w;)
                opt->emulator.push_back(w);
        } else if (name == "--depth")
            opt->depth = std::atoi(value.c_str());
        else if (name == "--clock-fail-depth")
            opt->clock_fail_depth = std::atoi(value.c_str());
        else if (name == "--closed-depth")
            opt->closed_depth = std::atoi(value.c_str());
        else if (name == "--jobs")
            opt->jobs = std::atoi(value.c_str());
        else
            return false;
    }
    // Each run starts in a folder of its own.
    for (std::string *path : {&opt->exe, &opt->lib, &opt->profile}) {
        char *whole = realpath(path->c_str(), nullptr);
        if (whole == nullptr)
            return false;
        *path = whole;
        std::free(whole);
    }
    return argc % 2 == 1 && opt->depth >= 0 && opt->depth <= MOST_READS &&
           opt->clock_fail_depth <= MOST_READS && opt->closed_depth <= MOST_READS;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (!parse(argc, argv, &opt))
        return usage("bad arguments");
    if (!drop_clock_right())
        return usage("cannot drop the right to set the clock");
    if (opt.jobs <= 0)
        opt.jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));

    char base_pattern[] = "/tmp/clock_sweep.XXXXXX";
    if (mkdtemp(base_pattern) == nullptr)
        return usage("cannot make a folder under /tmp");
    const std::string base = base_pattern;

    const std::vector<Case> cases = sweep_cases(opt);

    // One environment and command line for every run; the board folder is
    // each slot's own, so it comes last and changes per slot.
    std::vector<std::string> env_text = {"LD_PRELOAD=" + opt.lib};
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
        env_text.push_back(std::string("ASAN_OPTIONS=") + asan);
    std::vector<std::string> args_text;
    if (!opt.emulator.empty()) {
        // The preload belongs to the program, never to the emulator itself.
        args_text = opt.emulator;
        args_text.push_back("-E");
        args_text.push_back(env_text[0]);
        env_text.erase(env_text.begin());
    }
    args_text.push_back(opt.exe);

    const std::string minimal = minimal_profile(opt.profile);
    if (minimal.empty())
        return give_up(base, "cannot read the example profile");
    std::vector<Slot> slots(opt.jobs);
    std::vector<std::vector<std::string>> slot_env(opt.jobs, env_text);
    for (int n = 0; n < opt.jobs; ++n) {
        if (!make_slot(base, n, opt, minimal, &slots[n]))
            return give_up(base, "cannot set up a board folder");
        slot_env[n].push_back("SIMBOARD_DIR=" + slots[n].board);
    }
    std::vector<char *> argv_run;
    for (std::string &a : args_text)
        argv_run.push_back(&a[0]);
    argv_run.push_back(nullptr);

    const auto began = std::chrono::steady_clock::now();
    size_t next = 0, done = 0, failed = 0, broke = 0, differed = 0;
    std::map<pid_t, int> running;
    // The log and events of each case that runs on both profiles, by profile.
    std::map<std::string, std::string> compared[2];
    while (done < cases.size()) {
        for (int n = 0; n < opt.jobs && next < cases.size(); ++n) {
            Slot &slot = slots[n];
            if (slot.pid > 0)
                continue;
            slot.running = cases[next++];
            std::vector<char *> envp;
            for (std::string &e : slot_env[n])
                envp.push_back(&e[0]);
            envp.push_back(nullptr);
            if (!prepare(slot, slot.running) || (slot.pid = start(slot, argv_run, envp)) < 0)
                return give_up(base, "cannot start a run");
            running[slot.pid] = n;
        }
        int wait_status = 0;
        const pid_t pid = waitpid(-1, &wait_status, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            return give_up(base, "lost a run");
        }
        auto it = running.find(pid);
        if (it == running.end())
            continue;
        Slot &slot = slots[it->second];
        running.erase(it);
        slot.pid = -1;
        ++done;
        const Seen seen = collect(slot, wait_status);
        const std::string broken = invariants(slot.running, seen),
                          differs = against_rule(slot.running, seen);
        broke += broken.empty() ? 0 : 1;
        differed += differs.empty() ? 0 : 1;
        const Case &c = slot.running;
        if (c.rtc && c.set_fails == 0 && c.closed == 0 &&
            (int)c.script.size() <= FULL_PROFILE_DEPTH) {
            Case minimal = c;
            minimal.full = false;
            std::string seen_text = seen.log + "\n";
            for (const std::string &ev : seen.events)
                seen_text += ev + "\n";
            compared[c.full][describe(minimal)] = seen_text;
        }
        if ((!broken.empty() || !differs.empty()) && ++failed <= 5) {
            std::printf("FAILED: %s\n%s%s%s%s  log:\n%s\n  events:\n",
                        describe(slot.running).c_str(), broken.empty() ? "" : "  invariants:\n",
                        broken.c_str(), differs.empty() ? "" : "  against the rule's calls:\n",
                        differs.c_str(), seen.log.c_str());
            for (const std::string &ev : seen.events)
                std::printf("    %s\n", ev.c_str());
        }
    }
    // The minimal profile stands for the example only if no run tells them
    // apart.
    size_t differ = 0;
    for (const auto &full : compared[1]) {
        const auto minimal = compared[0].find(full.first);
        if (minimal == compared[0].end() || minimal->second != full.second) {
            if (++differ <= 5)
                std::printf("FAILED: %s: the full example gives another log or other events than "
                            "its minimal form:\n%s\n  against:\n%s\n",
                            full.first.c_str(), full.second.c_str(),
                            minimal == compared[0].end() ? "(no run)" : minimal->second.c_str());
        }
    }
    failed += differ;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    remove_tree(base);
    const std::string shown = minimal.substr(0, minimal.find_last_not_of("\n") + 1);
    std::printf(
        "clock sweep: %zu runs (every script of up to %d reads, of up to %d with every "
        "sequence of clock outcomes, of up to %d with closed standard descriptors, and "
        "the profile without RTC; the minimal profile %s, every script of up to %d reads on the "
        "full example too), %zu failed (%zu breaking the invariants, %zu not making the rule's "
        "calls), %.1f s on %d at a time\n",
        cases.size(), opt.depth, opt.clock_fail_depth, opt.closed_depth, shown.c_str(),
        FULL_PROFILE_DEPTH, failed, broke, differed, seconds, opt.jobs);
    return failed == 0 ? 0 : 1;
}
