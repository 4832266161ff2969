// Access to the real-time clock "/dev/rtc0".
//
// The device is opened and closed in one place each, and every other function
// works on the shared descriptor. Every read, write and copy asks the board
// table first: a profile may claim an RTC that the board does not carry.
#include "misc_rtc.h"

#include "base_log.h"
#include "misc_board.h"

#include <cstddef>
#include <cstdlib>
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

// Converts a broken-down UTC time: the process zone is swapped for UTC around
// one mktime and restored exactly as it was, set or unset. Without memory to
// remember the zone by, the time counts as not convertible rather than leave
// the process in another zone.
time_t rtc_mktime_utc(struct tm *tm)
{
    const char *old = std::getenv("TZ");
    char *saved = nullptr;
    if (old != nullptr) {
        saved = strdup(old);
        if (saved == nullptr)
            return (time_t)-1;
    }

    setenv("TZ", "UTC 0", 1);
    tzset();
    const time_t t = mktime(tm);
    if (saved != nullptr)
        setenv("TZ", saved, 1);
    else
        unsetenv("TZ");
    tzset();
    std::free(saved);
    return t;
}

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
    const time_t t = utc ? rtc_mktime_utc(&tm) : mktime(&tm);
    // A time_t wider than long (a 32-bit build with 64-bit time) is logged
    // whole; every other build logs the line exactly as log readers know it.
    if (sizeof(time_t) > sizeof(long))
        __wrap_printf("func:%s line:%d t=%lld.\n", "misc_rtc_read", RTC_READ_LOG_LINE,
                      (long long)t);
    else
        __wrap_printf("func:%s line:%d t=%ld.\n", "misc_rtc_read", RTC_READ_LOG_LINE, (long)t);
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

int misc_rtc_to_sysclock(int utc)
{
    if (misc_board_support_rtc() == 0) {
        __wrap_printf("Product does not support rtc.\n");
        return 0;
    }

    time_t t = 0;
    int tries = 0;
    for (;;) {
        t = misc_rtc_read(utc);
        if (t > 0)
            break;
        __wrap_printf("misc_rtc_read failed. ret(%d)\n", (int)t);
        usleep(RTC_RETRY_SLEEP_US);
        if (++tries == RTC_READ_TRIES)
            return -1;
    }

    struct timeval tv;
    tv.tv_sec = t;
    tv.tv_usec = 0;
    if (settimeofday(&tv, nullptr) < 0) {
        // Whole in a 32-bit build with 64-bit time, as in the read's line.
        if (sizeof(time_t) > sizeof(long))
            __wrap_printf("misc_rtc_to_sysclock settimeofday() failed,sec:%lld\n", (long long)t);
        else
            __wrap_printf("misc_rtc_to_sysclock settimeofday() failed,sec:%d\n", (int)t);
        return -1;
    }
    return 0;
}
