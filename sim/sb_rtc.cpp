#include "sb_rtc.h"

#include "sb_fd.h"
#include "sb_folder.h"
#include "sb_format.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/rtc.h>

static_assert(RTC_RD_TIME == 0x80247009, "RTC_RD_TIME as the driver numbers it");
static_assert(RTC_SET_TIME == 0x4024700a, "RTC_SET_TIME as the driver numbers it");
static_assert(sizeof(struct rtc_time) == 36, "nine ints on every ABI");

const char SB_RTC_DEVICE[] = "/dev/rtc0";

namespace
{

// The simulated RTC needs a real descriptor that reads and writes nothing.
const char RTC_STAND_IN[] = "/dev/null";

// Board folder entries.
const char RTC_DIR[] = "/rtc";
const char RTC_TIME[] = "/rtc/time";
const char RTC_READ_FAIL[] = "/rtc/read_fail";
const char RTC_SET_FAIL[] = "/rtc/set_fail";
const char RTC_OPEN_FAIL[] = "/rtc/open_fail";
const char READ_FAIL_ALL[] = "all";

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

bool rtc_read_fails(const std::string &dir)
{
    RtcReads &reads = rtc_reads();
    if (reads.dir != dir) {
        reads.dir = dir;
        reads.count = 0;
    }
    ++reads.count;

    std::string text;
    if (!sb_read_file(dir + RTC_READ_FAIL, &text))
        return false;
    if (text.compare(0, sizeof READ_FAIL_ALL - 1, READ_FAIL_ALL) == 0)
        return true;
    return reads.count <= sb_read_number(dir + RTC_READ_FAIL, 0);
}

int rtc_read(const std::string &dir, void *arg)
{
    if (arg == nullptr) {
        sb_event(dir, "rtc_read EFAULT");
        return EFAULT;
    }
    if (rtc_read_fails(dir)) {
        sb_event(dir, "rtc_read EIO");
        return EIO;
    }
    const long long seconds = sb_read_number(dir + RTC_TIME, 0);
    // A 32-bit time_t cannot hold every RTC time.
    const time_t t = (time_t)seconds;
    struct tm tm;
    if ((long long)t != seconds || gmtime_r(&t, &tm) == nullptr) {
        sb_event(dir, "rtc_read EOVERFLOW");
        return EOVERFLOW;
    }
    struct rtc_time r;
    r.tm_sec = tm.tm_sec;
    r.tm_min = tm.tm_min;
    r.tm_hour = tm.tm_hour;
    r.tm_mday = tm.tm_mday;
    r.tm_mon = tm.tm_mon;
    r.tm_year = tm.tm_year;
    r.tm_wday = tm.tm_wday;
    r.tm_yday = tm.tm_yday;
    // The driver keeps UTC and knows nothing of daylight saving.
    r.tm_isdst = 0;
    std::memcpy(arg, &r, sizeof r);
    sb_event(dir, sb_format("rtc_read ok %04d-%02d-%02d %02d:%02d:%02d", r.tm_year + 1900,
                            r.tm_mon + 1, r.tm_mday, r.tm_hour, r.tm_min, r.tm_sec));
    return 0;
}

bool is_leap(long long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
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
        struct tm tm;
        std::memset(&tm, 0, sizeof tm);
        tm.tm_sec = r.tm_sec;
        tm.tm_min = r.tm_min;
        tm.tm_hour = r.tm_hour;
        tm.tm_mday = r.tm_mday;
        tm.tm_mon = r.tm_mon;
        tm.tm_year = r.tm_year;
        // Valid fields are at or after 1970, so -1 can only mean the time
        // does not fit this platform's time_t.
        const time_t t = timegm(&tm);
        if (t == (time_t)-1)
            err = ERANGE;
        else if (!sb_write_file(dir + RTC_TIME, sb_format("%lld\n", (long long)t)))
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
        fd = real(RTC_STAND_IN, flags & (O_ACCMODE | O_CLOEXEC | O_NONBLOCK), 0);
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

void sb_rtc_closed(const std::string &dir, int fd)
{
    sb_event(dir, sb_format("rtc_close fd=%d", fd));
}
