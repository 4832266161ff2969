// SPDX-License-Identifier: MIT
// do_before_app: runs once before the device's main application. It loads the
// device profile and leaves the system clock at a usable time: taken from the
// RTC where the product has one, and never earlier than a fixed minimum
// (unless the RTC device cannot be opened at all).
#include "base_log.h"
#include "do_before_app_args.h"
#include "misc_log_time.h"
#include "misc_rtc.h"
#include "sc.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

// The RTC keeps UTC on every product.
const int RTC_KEEPS_UTC = 1;

// The log may go to a pipe whose reader is gone: whatever the base library
// does with its output, a broken pipe must fail only that write, never end
// the start-up before the clock is set.
void survive_a_broken_log()
{
    std::signal(SIGPIPE, SIG_IGN);
}

// An init may start the program with a standard descriptor closed. The next
// file opened would take its number: the profile, a GPIO file or the RTC
// would then receive the log, or whatever goes to standard error. Each one
// that is closed is held by /dev/null instead, lowest first, so that each
// open lands on the number being filled.
void hold_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);
    }
}

// A clock that cannot be set (no right to, a sandbox) leaves the run to go
// on; the log says so, since nothing else will.
void set_minimum_time(const struct timeval &min_time)
{
    if (settimeofday(&min_time, nullptr) != 0)
        MISC_LOG_TIME_T("File(%s) settimeofday() failed,sec:", d, "\n", min_time.tv_sec, __FILE__);
}

// With the RTC open: the latest reading that succeeds decides. One at or
// after the minimum leaves the system clock at such a reading of this run
// and the RTC as it is; an earlier one, or none at all, sets both clocks to
// the minimum. A read that fails is no reading, so a busy RTC whose copy
// reads all fail is still copied from its last read, and a good copy is not
// undone by a last read that fails.
void set_clock_from_rtc(const struct timeval &min_time)
{
    time_t copied = 0;
    if (misc_rtc_copy_to_sysclock(RTC_KEEPS_UTC, &copied) < 0)
        __wrap_printf("File(%s) misc_rtc_to_sysclock() failed.\n", __FILE__);

    // A read that fails gives no time after 1970.
    const time_t last = misc_rtc_read(RTC_KEEPS_UTC);
    const time_t latest = last > 0 ? last : copied;
    if (latest < MISC_MIN_SYSTEM_TIME) {
        __wrap_printf("File(%s) adjust time..\n", __FILE__);
        set_minimum_time(min_time);
        misc_rtc_write(MISC_MIN_SYSTEM_TIME, RTC_KEEPS_UTC);
    } else if (copied < MISC_MIN_SYSTEM_TIME) {
        // The copy left the clock at no good reading; the last one goes in.
        misc_rtc_set_sysclock(last);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Typed by hand on a running device, it must not set the clock back.
    int args_status;
    if (dba_args_answered(argc, argv, &args_status))
        return args_status;

    hold_standard_descriptors();
    survive_a_broken_log();

    if (sc_load_config() < 0) {
        __wrap_printf("File(%s) sc_load_config failed\n", __FILE__);
        return -1;
    }

    struct timeval min_time;
    min_time.tv_sec = MISC_MIN_SYSTEM_TIME;
    min_time.tv_usec = 0;

    if (sc_get_support_rtc() == 0) {
        // Without an RTC any clock reading is a guess; the minimum is at least
        // the same guess on every boot.
        set_minimum_time(min_time);
        return 0;
    }

    if (misc_rtc_open() < 0) {
        __wrap_printf("File(%s) misc_rtc_open() failed.\n", __FILE__);
        return 0;
    }

    set_clock_from_rtc(min_time);
    misc_rtc_close();
    return 0;
}
