// SPDX-License-Identifier: MIT
#include "sb_clock.h"

#include "sb_fd.h"
#include "sb_folder.h"
#include "sb_format.h"
#include "sb_real.h"

#include <cerrno>
#include <string>

namespace
{

const char CLOCK[] = "/clock";
const char CLOCK_FAIL[] = "/clock_fail";

const long long USEC_PER_SEC = 1000000;
const long long NSEC_PER_SEC = 1000000000;

const char CLOCK_SETS[] = "/clock_sets";
// The words of the clock-change script.
const char SET_OK[] = "ok";
const char SET_EPERM[] = "EPERM";

// Guarded by sb_lock and shared by all refused calls, so a second refusal is silent whichever
// function it came from.
bool g_warned_no_board = false;

// "The Nth change" counts from the first change on a folder, as the RTC's
// reads do; another folder starts its own count.
struct ClockSets {
    std::string dir;
    long long count = 0;
};

long long clock_set_number(const std::string &dir)
{
    static auto *sets = new ClockSets;
    if (sets->dir != dir) {
        sets->dir = dir;
        sets->count = 0;
    }
    return ++sets->count;
}

// Whether this change of the clock is refused: the script's word for it, or
// past the script, clock_fail. errno-style; EINVAL for a word of neither kind.
int clock_refusal(const std::string &dir)
{
    std::string word;
    if (!sb_read_word(dir + CLOCK_SETS, clock_set_number(dir), &word))
        return sb_file_exists(dir + CLOCK_FAIL) ? EPERM : 0;
    if (word == SET_OK)
        return 0;
    return word == SET_EPERM ? EPERM : EINVAL;
}

// Writes the simulated clock unless the board refuses the change; errno-style.
int set_board_clock(const std::string &dir, long long seconds)
{
    if (const int err = clock_refusal(dir))
        return err;
    return sb_write_file(dir + CLOCK, sb_format("%lld\n", seconds)) ? 0 : EIO;
}

// Called last, after the event is logged, so that the file work in between cannot overwrite errno.
int finish(int err)
{
    if (err == 0)
        return 0;
    errno = err;
    return -1;
}

} // namespace

// Must be called without the lock held: std::mutex is not recursive.
int sb_refuse_without_board(const char *what)
{
    std::lock_guard<std::mutex> hold(sb_lock());
    if (!g_warned_no_board) {
        g_warned_no_board = true;
        const std::string text =
            sb_format("simboard: SIMBOARD_DIR is not set: %s refused (EPERM); this library "
                      "never changes the real clock\n",
                      what);
        static const auto real_write = SB_REAL(write);
        (void)!real_write(2, text.data(), text.size());
    }
    // Set after the write, which may change errno itself.
    errno = EPERM;
    return -1;
}

int sb_settimeofday(bool has_tv, long long sec, long long usec, const struct timezone *tz)
{
    std::string dir;
    if (!sb_board_dir(&dir))
        return sb_refuse_without_board("settimeofday");
    std::lock_guard<std::mutex> hold(sb_lock());
    // Built before the checks, so refused calls are logged with their arguments too; 5 s and 7 us
    // show as 5.000007.
    std::string shown = has_tv ? sb_format("%lld.%06lld", sec, usec) : "-";
    if (tz != nullptr)
        shown += sb_format(" tz=%d,%d", tz->tz_minuteswest, tz->tz_dsttime);

    // Arguments are judged before the board is asked: usec 1000000 gives EINVAL even where the
    // board refuses changes, while 999999 goes on to it. A zone alone leaves the clock file
    // untouched.
    int err;
    if (has_tv && tz != nullptr)
        err = EINVAL; // the C library takes a time or a zone, never both
    else if (!has_tv && tz == nullptr)
        err = EFAULT;
    else if (has_tv && (sec < 0 || usec < 0 || usec >= USEC_PER_SEC))
        err = EINVAL;
    else if (!has_tv)
        err = sb_file_exists(dir + CLOCK_FAIL) ? EPERM : 0; // the zone alone
    else
        err = set_board_clock(dir, sec);
    sb_event(dir, "settimeofday " + sb_outcome(err) + " " + shown);
    return finish(err);
}

int sb_clock_settime(clockid_t clock, bool has_ts, long long sec, long long nsec)
{
    std::string dir;
    if (!sb_board_dir(&dir))
        return sb_refuse_without_board("clock_settime");
    std::lock_guard<std::mutex> hold(sb_lock());
    const std::string shown = has_ts ? sb_format("%lld.%09lld", sec, nsec) : "-";

    // A missing time is reported ahead of a wrong clock, so both together give EFAULT.
    int err;
    if (!has_ts)
        err = EFAULT;
    else if (clock != CLOCK_REALTIME)
        err = EINVAL; // no other clock can be set
    else if (sec < 0 || nsec < 0 || nsec >= NSEC_PER_SEC)
        err = EINVAL;
    else
        err = set_board_clock(dir, sec);
    sb_event(dir, sb_format("clock_settime %s clock=%d %s", sb_outcome(err).c_str(), (int)clock,
                            shown.c_str()));
    return finish(err);
}

bool sb_timex_reads_only(unsigned int modes)
{
    // Compared whole, not as a bit test: ADJ_OFFSET_SS_READ shares bits with modes that do set the
    // clock.
    return modes == 0 || modes == ADJ_OFFSET_SS_READ;
}

bool sb_record_sleep(useconds_t usec)
{
    std::string dir;
    if (!sb_board_dir(&dir))
        return false;
    // Recorded, not slept: a run on the board takes no wall time, and the
    // simulated RTC does not advance anyway.
    std::lock_guard<std::mutex> hold(sb_lock());
    sb_event(dir, sb_format("usleep %u", (unsigned)usec));
    return true;
}
