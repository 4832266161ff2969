// SPDX-License-Identifier: MIT
#include "sb_rtc.h"

#include "sb_fd.h"
#include "sb_folder.h"
#include "sb_format.h"
#include "sb_real.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/rtc.h>

// The requests as the driver numbers them. MIPS encodes an ioctl's direction
// with other bits than ARM and x86 do: there "read" is bit 30, "write" bit 31.
#if defined(__mips__)
static_assert(RTC_RD_TIME == 0x40247009, "RTC_RD_TIME as the driver numbers it");
static_assert(RTC_SET_TIME == 0x8024700a, "RTC_SET_TIME as the driver numbers it");
#else
static_assert(RTC_RD_TIME == 0x80247009, "RTC_RD_TIME as the driver numbers it");
static_assert(RTC_SET_TIME == 0x4024700a, "RTC_SET_TIME as the driver numbers it");
#endif
static_assert(sizeof(struct rtc_time) == 36, "nine ints on every ABI");

const char SB_RTC_DEVICE[] = "/dev/rtc0";

namespace
{

// Board folder entries.
const char RTC_DIR[] = "/rtc";
// The simulated RTC needs a real descriptor, and it reads nothing: a file of
// the folder that keeps what reached the descriptor behind the board's back.
const char RTC_WRITTEN[] = "/rtc/written";
const char RTC_TIME[] = "/rtc/time";
const char RTC_READ_FAIL[] = "/rtc/read_fail";
const char RTC_SET_FAIL[] = "/rtc/set_fail";
const char RTC_OPEN_FAIL[] = "/rtc/open_fail";
const char RTC_READS[] = "/rtc/reads";
const char READ_FAIL_ALL[] = "all";

// The words of the read script that fail a read, and how.
struct ScriptError {
    const char *word;
    int err;
};
const ScriptError SCRIPT_ERRORS[] = {{"EIO", EIO}, {"EINTR", EINTR}};
// The script word that ends the process at its read, as a power cut would.
const char SCRIPT_KILL[] = "KILL";

// "The first N reads" count from the first read on a folder; another folder
// starts its own count.
struct RtcReads {
    std::string dir;
    long long count = 0;
};
RtcReads &rtc_reads()
{
    static auto *reads = new RtcReads;
    return *reads;
}

std::string rtc_fields(const struct rtc_time &r)
{
    return sb_format("sec=%d min=%d hour=%d mday=%d mon=%d year=%d wday=%d yday=%d isdst=%d",
                     r.tm_sec, r.tm_min, r.tm_hour, r.tm_mday, r.tm_mon, r.tm_year, r.tm_wday,
                     r.tm_yday, r.tm_isdst);
}

// The number of this read on the folder, from 1.
long long rtc_read_number(const std::string &dir)
{
    RtcReads &reads = rtc_reads();
    if (reads.dir != dir) {
        reads.dir = dir;
        reads.count = 0;
    }
    return ++reads.count;
}

bool rtc_read_fails(const std::string &dir, long long number)
{
    std::string text;
    if (!sb_read_file(dir + RTC_READ_FAIL, &text))
        return false;
    if (text.compare(0, sizeof READ_FAIL_ALL - 1, READ_FAIL_ALL) == 0)
        return true;
    return number <= sb_read_number(dir + RTC_READ_FAIL, 0);
}

// The word of the read script for read `number`; false when there is no
// script or it has fewer words.
bool rtc_script_word(const std::string &dir, long long number, std::string *word)
{
    return sb_read_word(dir + RTC_READS, number, word);
}

// A whole word of decimal digits, with an optional leading '-'.
bool script_seconds(const std::string &word, long long *seconds)
{
    const char *text = word.c_str();
    const char *digits = text[0] == '-' ? text + 1 : text;
    if (!std::isdigit((unsigned char)digits[0]))
        return false;
    const int saved = errno;
    char *end = nullptr;
    errno = 0;
    *seconds = std::strtoll(text, &end, 10);
    const bool ok = *end == '\0' && errno != ERANGE;
    errno = saved;
    return ok;
}

// The RTC's calendar is the driver's, in 64-bit arithmetic of its own: the
// board's C library may have a 32-bit time_t, the kernel does not. Days are
// counted from 1970-01-01 in the proleptic Gregorian calendar, by eras of
// 400 years (146097 days) that begin on March 1, so that a leap day is the
// last day of its year.
const long long SECONDS_PER_DAY = 86400;
const long long DAYS_PER_ERA = 146097;
// From 0000-03-01 to 1970-01-01.
const long long EPOCH_DAYS = 719468;
// Some 36 billion years either way: beyond every year an int holds, and far
// enough from the ends of long long that the arithmetic below cannot overflow.
const long long SECONDS_LIMIT = 1LL << 60;

long long floor_div(long long a, long long b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Days since 1970-01-01 of a date with a month 0-11 and a day 1-31.
long long days_from_civil(long long year, int mon, int mday)
{
    const int m = mon + 1;
    const long long y = year - (m <= 2 ? 1 : 0);
    const long long era = floor_div(y, 400);
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + mday - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * DAYS_PER_ERA + doe - EPOCH_DAYS;
}

bool is_leap(long long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The fields of the driver's record for `seconds` since the epoch, UTC;
// false when the year does not fit its int.
bool rtc_fields_of(long long seconds, struct rtc_time *r)
{
    if (seconds > SECONDS_LIMIT || seconds < -SECONDS_LIMIT)
        return false;
    const long long days = floor_div(seconds, SECONDS_PER_DAY);
    const long long secs = seconds - days * SECONDS_PER_DAY;
    const long long z = days + EPOCH_DAYS;
    const long long era = floor_div(z, DAYS_PER_ERA);
    const long long doe = z - era * DAYS_PER_ERA;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int mday = (int)(doy - (153 * mp + 2) / 5 + 1);
    const int mon = (int)(mp < 10 ? mp + 2 : mp - 10);
    const long long year = yoe + era * 400 + (mon <= 1 ? 1 : 0);
    if (year - 1900 > INT_MAX || year - 1900 < INT_MIN)
        return false;

    r->tm_sec = (int)(secs % 60);
    r->tm_min = (int)(secs / 60 % 60);
    r->tm_hour = (int)(secs / 3600);
    r->tm_mday = mday;
    r->tm_mon = mon;
    r->tm_year = (int)(year - 1900);
    // 1970-01-01 was a Thursday.
    r->tm_wday = (int)(days - floor_div(days + 4, 7) * 7 + 4);
    r->tm_yday = (int)(days - days_from_civil(year, 0, 1));
    // The driver keeps UTC and knows nothing of daylight saving.
    r->tm_isdst = 0;
    return true;
}

// What the RTC holds for read `number`: false with an errno-style *err when
// the read fails. The script, where it has a word for the read, decides
// alone; past it the read goes by read_fail and the RTC's time.
bool rtc_time_of_read(const std::string &dir, long long number, long long *seconds, int *err)
{
    std::string word;
    if (!rtc_script_word(dir, number, &word)) {
        if (rtc_read_fails(dir, number)) {
            *err = EIO;
            return false;
        }
        *seconds = sb_read_number(dir + RTC_TIME, 0);
        return true;
    }
    for (const ScriptError &e : SCRIPT_ERRORS) {
        if (word == e.word) {
            *err = e.err;
            return false;
        }
    }
    if (word == SCRIPT_KILL) {
        sb_event(dir, "rtc_read KILL");
        raise(SIGKILL);
    }
    if (script_seconds(word, seconds))
        return true;
    sb_event(dir, "rtc_script EINVAL " + sb_c_quote(word.data(), word.size()));
    *err = EINVAL;
    return false;
}

int rtc_read(const std::string &dir, void *arg)
{
    if (arg == nullptr) {
        sb_event(dir, "rtc_read EFAULT");
        return EFAULT;
    }
    long long seconds = 0;
    int err = 0;
    if (!rtc_time_of_read(dir, rtc_read_number(dir), &seconds, &err)) {
        sb_event(dir, "rtc_read " + sb_outcome(err));
        return err;
    }
    // The driver hands out the fields of whatever time the RTC holds,
    // whether or not the program's time_t can hold it.
    struct rtc_time r;
    if (!rtc_fields_of(seconds, &r)) {
        sb_event(dir, "rtc_read EOVERFLOW");
        return EOVERFLOW;
    }
    std::memcpy(arg, &r, sizeof r);
    sb_event(dir,
             sb_format("rtc_read ok %04lld-%02d-%02d %02d:%02d:%02d", (long long)r.tm_year + 1900,
                       r.tm_mon + 1, r.tm_mday, r.tm_hour, r.tm_min, r.tm_sec));
    return 0;
}

// The kernel's own check before any driver sees the time: it takes no year
// before 1970 and no field out of its calendar range.
bool rtc_time_valid(const struct rtc_time &r)
{
    static const int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r.tm_year < 70 || r.tm_mon < 0 || r.tm_mon >= 12)
        return false;
    const long long year = (long long)r.tm_year + 1900;
    const int days = MONTH_DAYS[r.tm_mon] + (r.tm_mon == 1 && is_leap(year) ? 1 : 0);
    return r.tm_mday >= 1 && r.tm_mday <= days && r.tm_hour >= 0 && r.tm_hour < 24 &&
           r.tm_min >= 0 && r.tm_min < 60 && r.tm_sec >= 0 && r.tm_sec < 60;
}

int rtc_set(const std::string &dir, const void *arg)
{
    if (arg == nullptr) {
        sb_event(dir, "rtc_set EFAULT");
        return EFAULT;
    }
    struct rtc_time r;
    std::memcpy(&r, arg, sizeof r);

    int err = 0;
    if (!rtc_time_valid(r)) {
        err = EINVAL;
    } else if (sb_file_exists(dir + RTC_SET_FAIL)) {
        err = EIO;
    } else {
        // Only the date and the time of day count; wday, yday and isdst are
        // the caller's business, as for the driver.
        const long long t =
            days_from_civil((long long)r.tm_year + 1900, r.tm_mon, r.tm_mday) * SECONDS_PER_DAY +
            r.tm_hour * 3600LL + r.tm_min * 60LL + r.tm_sec;
        if (!sb_write_file(dir + RTC_TIME, sb_format("%lld\n", t)))
            err = EIO;
    }
    sb_event(dir, "rtc_set " + sb_outcome(err) + " " + rtc_fields(r));
    return err;
}

} // namespace

int sb_rtc_open(const std::string &dir, int flags, const SbRealOpen &real)
{
    std::lock_guard<std::mutex> hold(sb_lock());
    int err = 0;
    int fd = -1;
    if (!sb_file_exists(dir + RTC_DIR)) {
        err = ENOENT;
    } else if (sb_file_exists(dir + RTC_OPEN_FAIL)) {
        err = EACCES;
    } else {
        // Made first: the fortified variants take no mode to create it.
        static const auto real_open = SB_REAL(open);
        static const auto real_close = SB_REAL(close);
        const std::string stand_in = dir + RTC_WRITTEN;
        const int made = real_open(stand_in.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0)
            real_close(made);
        fd = real(stand_in.c_str(), (flags & (O_ACCMODE | O_CLOEXEC | O_NONBLOCK)) | O_APPEND, 0);
        if (fd < 0)
            err = errno;
    }
    if (err != 0) {
        sb_event(dir, "rtc_open " + sb_outcome(err));
        errno = err;
        return -1;
    }
    sb_track(fd, Tracked{FdKind::rtc, SB_RTC_DEVICE, std::string(), dir});
    sb_event(dir, sb_format("rtc_open ok fd=%d", fd));
    return fd;
}

bool sb_rtc_ioctl(int fd, unsigned long request, void *arg, int *result)
{
    std::lock_guard<std::mutex> hold(sb_lock());
    const Tracked *t = sb_lookup(fd);
    if (t == nullptr || t->kind != FdKind::rtc)
        return false;
    const std::string dir = sb_board_of(*t);

    // The kernel takes the request as 32 bits: a number that went through a
    // signed int on its way here still names the same request.
    const uint32_t req = static_cast<uint32_t>(request);
    int err;
    if (req == RTC_RD_TIME) {
        err = rtc_read(dir, arg);
    } else if (req == RTC_SET_TIME) {
        err = rtc_set(dir, arg);
    } else {
        err = EINVAL;
        sb_event(dir, sb_format("rtc_ioctl EINVAL request=0x%lx", request));
    }
    *result = err == 0 ? 0 : -1;
    if (err != 0)
        errno = err;
    return true;
}

ssize_t sb_rtc_write(const Tracked &t, const void *buf, size_t count)
{
    std::lock_guard<std::mutex> hold(sb_lock());
    sb_event(sb_board_of(t), "rtc_write EINVAL " + sb_c_quote(buf, buf != nullptr ? count : 0));
    errno = EINVAL;
    return -1;
}

void sb_rtc_closed(const std::string &dir, int fd)
{
    sb_event(dir, sb_format("rtc_close fd=%d", fd));
}
