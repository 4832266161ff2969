// SPDX-License-Identifier: MIT
// Access to the real-time clock "/dev/rtc0".
//
// The device is opened and closed in one place each, and every other function
// works on the shared descriptor. Every read, write and copy asks the board
// table first: a profile may claim an RTC that the board does not carry.
#include "misc_rtc.h"

#include "base_log.h"
#include "misc_board.h"
#include "misc_log_time.h"
#include "misc_rtc_time.h"

#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

// The transfer record is a struct tm: the driver fills or takes exactly its
// nine leading fields, which struct rtc_time mirrors.
static_assert(sizeof(struct rtc_time) == 9 * sizeof(int), "rtc_time is nine ints");
static_assert(offsetof(struct tm, tm_sec) == offsetof(struct rtc_time, tm_sec) &&
                  offsetof(struct tm, tm_isdst) == offsetof(struct rtc_time, tm_isdst),
              "rtc_time is the head of struct tm");

namespace
{

// The copy gives up after this many reads, sleeping after every failed one.
const int RTC_READ_TRIES = 5;
const useconds_t RTC_RETRY_SLEEP_US = 10000;
// The read logs this fixed line number, which log readers key on.
const int RTC_READ_LOG_LINE = 577;

} // namespace

// 0 would be a valid descriptor, so "closed" is -1 from the start.
int g_rtc_fd = -1;

int misc_rtc_open()
{
    if (g_rtc_fd >= 0)
        return 0;
    g_rtc_fd = open(MISC_RTC_DEVICE, O_RDWR);
    if (g_rtc_fd < 0) {
        __wrap_printf("misc_rtc_open failed!\n");
        return -1;
    }
    return 0;
}

void misc_rtc_close()
{
    if (g_rtc_fd < 0) {
        __wrap_printf("warning: rtc closed already!\n");
        return;
    }
    close(g_rtc_fd);
    g_rtc_fd = -1;
}

time_t misc_rtc_read(int utc)
{
    if (g_rtc_fd < 0)
        return 0;
    if (misc_board_support_rtc() == 0) {
        __wrap_printf("Product does not support rtc.\n");
        return 0;
    }

    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    if (ioctl(g_rtc_fd, RTC_RD_TIME, &tm) < 0) {
        __wrap_printf("Could not read time from RTC");
        return 0;
    }
    // Let the conversion decide daylight saving by itself.
    tm.tm_isdst = -1;
    const time_t t = utc ? misc_rtc_utc_seconds(&tm) : mktime(&tm);
    MISC_LOG_TIME_T("func:%s line:%d t=", ld, ".\n", t, "misc_rtc_read", RTC_READ_LOG_LINE);
    return t;
}

void misc_rtc_write(time_t seconds, int utc)
{
    if (g_rtc_fd < 0) {
        __wrap_printf("misc_rtc_write (g_rtc_fd < 0)\n");
        return;
    }
    if (misc_board_support_rtc() == 0) {
        __wrap_printf("Product does not support rtc.\n");
        return;
    }

    // localtime, not localtime_r: it follows a TZ changed since the last tzset.
    const struct tm *broken = utc ? gmtime(&seconds) : localtime(&seconds);
    if (broken == nullptr) {
        // A time the platform cannot break down has no calendar form to send.
        __wrap_printf("Could not set the RTC time");
        return;
    }
    struct tm tm = *broken;
    tm.tm_isdst = 0;
    if (ioctl(g_rtc_fd, RTC_SET_TIME, &tm) < 0)
        __wrap_printf("Could not set the RTC time");
}

int misc_rtc_set_sysclock(time_t seconds)
{
    struct timeval tv;
    tv.tv_sec = seconds;
    tv.tv_usec = 0;
    if (settimeofday(&tv, nullptr) == 0)
        return 0;
    MISC_LOG_TIME_T("misc_rtc_to_sysclock settimeofday() failed,sec:", d, "\n", seconds);
    return -1;
}

int misc_rtc_copy_to_sysclock(int utc, time_t *reading)
{
    *reading = 0;
    if (misc_board_support_rtc() == 0) {
        __wrap_printf("Product does not support rtc.\n");
        return 0;
    }

    for (int tries = 0; tries < RTC_READ_TRIES; ++tries) {
        const time_t t = misc_rtc_read(utc);
        if (t > 0) {
            *reading = t;
            return misc_rtc_set_sysclock(t);
        }
        MISC_LOG_TIME_T("misc_rtc_read failed. ret(", d, ")\n", t);
        usleep(RTC_RETRY_SLEEP_US);
    }
    return -1;
}

int misc_rtc_to_sysclock(int utc)
{
    time_t reading;
    return misc_rtc_copy_to_sysclock(utc, &reading);
}
