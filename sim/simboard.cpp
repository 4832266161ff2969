// The simulated board: replaces the few C library entry points through which
// the program reaches its hardware, so that the real, unchanged executable
// runs on a PC. "/dev/rtc0" becomes the RTC of the board folder, the files
// under "/sys/class/gpio/" its GPIO lines, and a change of the system clock is
// recorded and never made. README.md beside this file describes the folder
// and the events.

// The entry points defined here must carry the plain names that programs of
// this platform link against: no 64-bit time or offset redirections of the
// declarations (the 64-bit-time names are replaced separately below) and no
// fortified inline definitions of open.
#undef _FORTIFY_SOURCE
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include "sb_folder.h"
#include "sb_format.h"
#include "sb_real.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/rtc.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>
#include <utility>

#define SB_EXPORT extern "C" __attribute__((visibility("default")))

// Declared by the headers only when fortified, yet called by fortified code.
extern "C" {
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);
}

static_assert(RTC_RD_TIME == 0x80247009, "RTC_RD_TIME as the driver numbers it");
static_assert(RTC_SET_TIME == 0x4024700a, "RTC_SET_TIME as the driver numbers it");
static_assert(sizeof(struct rtc_time) == 36, "nine ints on every ABI");

namespace
{

const char RTC_DEVICE[] = "/dev/rtc0";
// The simulated RTC needs a real descriptor that reads and writes nothing.
const char RTC_STAND_IN[] = "/dev/null";
const char GPIO_ROOT[] = "/sys/class/gpio";

// Board folder entries.
const char RTC_DIR[] = "/rtc";
const char RTC_TIME[] = "/rtc/time";
const char RTC_READ_FAIL[] = "/rtc/read_fail";
const char RTC_SET_FAIL[] = "/rtc/set_fail";
const char RTC_OPEN_FAIL[] = "/rtc/open_fail";
const char CLOCK[] = "/clock";
const char CLOCK_FAIL[] = "/clock_fail";
const char GPIO_DIR[] = "/gpio";
const char READ_FAIL_ALL[] = "all";

const long long USEC_PER_SEC = 1000000;
const long long NSEC_PER_SEC = 1000000000;

// What a write of each accepted word leaves in the line's files: sysfs stores
// the direction, and an output starts at the level the word names ("out"
// drives the line low).
struct DirectionWord {
    const char *word;
    const char *direction;
    const char *value; // nullptr: the level is left alone
};
const DirectionWord DIRECTION_WORDS[] = {
    {"in", "in\n", nullptr},
    {"out", "out\n", "0\n"},
    {"high", "out\n", "1\n"},
    {"low", "out\n", "0\n"},
};

enum class FdKind { rtc, gpio_direction, gpio_value, gpio_other };

struct Tracked {
    FdKind kind;
    std::string shown;    // the path the program opened
    std::string file;     // the board file behind it (GPIO)
    std::string open_dir; // the board folder at the open
    dev_t dev = 0;        // identity of the open file, so that a number
    ino_t ino = 0;        // reused behind the library's back is not taken for it
};

// One lock for all of the library's state, the events file included, so
// that the events of several threads come out in the order they happened.
std::mutex g_lock;

// Never destroyed: descriptors are closed by exit handlers after static
// destructors may have run.
std::map<int, Tracked> &tracked()
{
    static auto *fds = new std::map<int, Tracked>;
    return *fds;
}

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

bool g_warned_no_board = false;

// Some headers declare pointer arguments that must not be null, and the
// compiler would then drop our checks; a program may still pass null, and the
// system answers EFAULT rather than crash.
template <typename T> T *unassumed(T *p)
{
    asm volatile("" : "+r"(p));
    return p;
}

// Starts tracking fd as the file t describes.
void track(int fd, Tracked t)
{
    struct stat st;
    if (fstat(fd, &st) == 0) {
        t.dev = st.st_dev;
        t.ino = st.st_ino;
    }
    tracked()[fd] = std::move(t);
}

// The tracked file behind fd, or null. A descriptor closed without passing
// through this library (a close inside the C library, say) may come back as
// another file under the same number: that one is not ours.
const Tracked *lookup(int fd)
{
    const auto it = tracked().find(fd);
    if (it == tracked().end())
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != it->second.dev || st.st_ino != it->second.ino) {
        tracked().erase(it);
        return nullptr;
    }
    return &it->second;
}

void forget(int fd)
{
    std::lock_guard<std::mutex> hold(g_lock);
    tracked().erase(fd);
}

// The folder a call on a tracked descriptor acts on: the current one, or the
// one it was opened on when the variable has since been unset.
std::string board_of(const Tracked &t)
{
    std::string dir;
    return sb_board_dir(&dir) ? dir : t.open_dir;
}

// ---- RTC -----------------------------------------------------------------

template <typename Real> int rtc_open(const std::string &dir, int flags, Real real)
{
    std::lock_guard<std::mutex> hold(g_lock);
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
    track(fd, Tracked{FdKind::rtc, RTC_DEVICE, std::string(), dir});
    sb_event(dir, sb_format("rtc_open ok fd=%d", fd));
    return fd;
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

// True when `fd` is a simulated RTC; *result is then the ioctl's result.
bool rtc_ioctl(int fd, unsigned long request, void *arg, int *result)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const Tracked *t = lookup(fd);
    if (t == nullptr || t->kind != FdKind::rtc)
        return false;
    const std::string dir = board_of(*t);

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

// ---- GPIO ----------------------------------------------------------------

// The path below the GPIO root ("" for the root itself), or nullptr.
const char *gpio_rest(const char *path)
{
    const size_t n = sizeof GPIO_ROOT - 1;
    if (std::strncmp(path, GPIO_ROOT, n) != 0)
        return nullptr;
    if (path[n] == '\0')
        return path + n;
    return path[n] == '/' ? path + n + 1 : nullptr;
}

FdKind gpio_kind(const std::string &file)
{
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name == "direction")
        return FdKind::gpio_direction;
    if (name == "value")
        return FdKind::gpio_value;
    return FdKind::gpio_other;
}

template <typename Real>
int gpio_open(const std::string &dir, const char *path, const char *rest, int flags, mode_t mode,
              Real real)
{
    std::lock_guard<std::mutex> hold(g_lock);
    std::string file = dir + GPIO_DIR;
    if (rest[0] != '\0')
        file += std::string("/") + rest;
    // Sysfs has a fixed set of files: none is created, and a write replaces
    // a content that an open never truncates.
    const int fd = real(file.c_str(), flags & ~(O_CREAT | O_EXCL | O_TRUNC), mode);
    const int err = fd < 0 ? errno : 0;
    sb_event(dir, "gpio_open " + sb_outcome(err) + " " + path);
    if (fd < 0) {
        errno = err;
        return -1;
    }
    track(fd, Tracked{gpio_kind(file), path, file, dir});
    return fd;
}

// The whole file becomes `content`, whatever the descriptor's offset.
int replace_content(int fd, const void *content, size_t size)
{
    if (ftruncate(fd, 0) < 0)
        return errno;
    const ssize_t n = pwrite(fd, content, size, 0);
    if (n < 0)
        return errno;
    return (size_t)n == size ? 0 : EIO;
}

int gpio_direction_write(int fd, const Tracked &t, const void *buf, size_t count)
{
    const char *text = static_cast<const char *>(buf);
    size_t len = 0;
    while (len < count && text[len] != '\0' && text[len] != '\n')
        ++len;
    const std::string word(text, len);
    for (const DirectionWord &w : DIRECTION_WORDS) {
        if (word != w.word)
            continue;
        const int err = replace_content(fd, w.direction, std::strlen(w.direction));
        const std::string value = t.file.substr(0, t.file.rfind('/')) + "/value";
        if (err == 0 && w.value != nullptr && sb_file_exists(value) &&
            !sb_write_file(value, w.value))
            return errno;
        return err;
    }
    return EINVAL;
}

ssize_t gpio_write(int fd, const Tracked &t, const void *buf, size_t count)
{
    static const auto real_write = SB_REAL(write);
    std::lock_guard<std::mutex> hold(g_lock);
    ssize_t result = (ssize_t)count;
    int err = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        err = errno;
    else if ((flags & O_ACCMODE) == O_RDONLY)
        err = EBADF;
    else if (buf == nullptr && count > 0)
        err = EFAULT;
    else if (count == 0 && t.kind != FdKind::gpio_other)
        err = 0; // sysfs hands an empty write to no one
    else if (t.kind == FdKind::gpio_direction)
        err = gpio_direction_write(fd, t, buf, count);
    else if (t.kind == FdKind::gpio_value)
        err = replace_content(fd, buf, count);
    else if ((result = real_write(fd, buf, count)) < 0)
        err = errno;

    sb_event(board_of(t), "gpio_write " + sb_outcome(err) + " " + t.shown + " " +
                              sb_c_quote(buf, buf != nullptr ? count : 0));
    if (err != 0) {
        errno = err;
        return -1;
    }
    return result;
}

// ---- open ----------------------------------------------------------------

bool needs_mode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Every open variant ends here. `real(path, flags, mode)` is the C library's
// own variant; a path of the board is given to it mapped. A relative path
// never names the board, so the directory descriptor of openat is the real
// variant's business.
template <typename Real> int board_open(const char *path, int flags, mode_t mode, Real real)
{
    std::string dir;
    if (path != nullptr && sb_board_dir(&dir)) {
        if (std::strcmp(path, RTC_DEVICE) == 0)
            return rtc_open(dir, flags, real);
        if (const char *rest = gpio_rest(path))
            return gpio_open(dir, path, rest, flags, mode, real);
    }
    const int fd = real(path, flags, mode);
    // The number may have been ours before a close we did not see (stdio
    // closes through the C library's insides).
    if (fd >= 0)
        forget(fd);
    return fd;
}

mode_t mode_arg(int flags, va_list args)
{
    return needs_mode(flags) ? (mode_t)va_arg(args, int) : 0;
}

// ---- the system clock ----------------------------------------------------

// Without a board there is nothing to record a clock change in, and the real
// clock is never changed.
int refuse_without_board(const char *what)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_warned_no_board) {
        g_warned_no_board = true;
        const std::string text =
            sb_format("simboard: SIMBOARD_DIR is not set: %s refused (EPERM); this library "
                      "never changes the real clock\n",
                      what);
        static const auto real_write = SB_REAL(write);
        (void)!real_write(2, text.data(), text.size());
    }
    errno = EPERM;
    return -1;
}

// Writes the simulated clock unless the board refuses any change; errno-style.
int set_board_clock(const std::string &dir, long long seconds)
{
    if (sb_file_exists(dir + CLOCK_FAIL))
        return EPERM;
    return sb_write_file(dir + CLOCK, sb_format("%lld\n", seconds)) ? 0 : EIO;
}

int finish(int err)
{
    if (err == 0)
        return 0;
    errno = err;
    return -1;
}

int board_settimeofday(bool has_tv, long long sec, long long usec, const struct timezone *tz)
{
    std::string dir;
    if (!sb_board_dir(&dir))
        return refuse_without_board("settimeofday");
    std::lock_guard<std::mutex> hold(g_lock);
    std::string shown = has_tv ? sb_format("%lld.%06lld", sec, usec) : "-";
    if (tz != nullptr)
        shown += sb_format(" tz=%d,%d", tz->tz_minuteswest, tz->tz_dsttime);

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

int board_clock_settime(clockid_t clock, bool has_ts, long long sec, long long nsec)
{
    std::string dir;
    if (!sb_board_dir(&dir))
        return refuse_without_board("clock_settime");
    std::lock_guard<std::mutex> hold(g_lock);
    const std::string shown = has_ts ? sb_format("%lld.%09lld", sec, nsec) : "-";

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

// A slewing call that only reads passes through; one that would change the
// clock is refused, board or not.
bool timex_reads_only(const struct timex *tx)
{
    return tx != nullptr && (tx->modes == 0 || tx->modes == ADJ_OFFSET_SS_READ);
}

} // namespace

// ---- the replaced entry points --------------------------------------------

SB_EXPORT int open(const char *path, int flags, ...)
{
    static const auto real = SB_REAL(open);
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_arg(flags, args);
    va_end(args);
    return board_open(path, flags, mode,
                      [](const char *p, int f, mode_t m) { return real(p, f, m); });
}

SB_EXPORT int open64(const char *path, int flags, ...)
{
    static const auto real = SB_REAL(open64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_arg(flags, args);
    va_end(args);
    return board_open(path, flags, mode,
                      [](const char *p, int f, mode_t m) { return real(p, f, m); });
}

SB_EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    static const auto real = SB_REAL(openat);
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_arg(flags, args);
    va_end(args);
    return board_open(path, flags, mode,
                      [dirfd](const char *p, int f, mode_t m) { return real(dirfd, p, f, m); });
}

SB_EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    static const auto real = SB_REAL(openat64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_arg(flags, args);
    va_end(args);
    return board_open(path, flags, mode,
                      [dirfd](const char *p, int f, mode_t m) { return real(dirfd, p, f, m); });
}

SB_EXPORT int __open_2(const char *path, int flags)
{
    static const auto real = SB_REAL(__open_2);
    return board_open(path, flags, 0, [](const char *p, int f, mode_t) { return real(p, f); });
}

SB_EXPORT int __open64_2(const char *path, int flags)
{
    static const auto real = SB_REAL(__open64_2);
    return board_open(path, flags, 0, [](const char *p, int f, mode_t) { return real(p, f); });
}

SB_EXPORT int __openat_2(int dirfd, const char *path, int flags)
{
    static const auto real = SB_REAL(__openat_2);
    return board_open(path, flags, 0,
                      [dirfd](const char *p, int f, mode_t) { return real(dirfd, p, f); });
}

SB_EXPORT int __openat64_2(int dirfd, const char *path, int flags)
{
    static const auto real = SB_REAL(__openat64_2);
    return board_open(path, flags, 0,
                      [dirfd](const char *p, int f, mode_t) { return real(dirfd, p, f); });
}

SB_EXPORT int creat(const char *path, mode_t mode)
{
    static const auto real = SB_REAL(open);
    return board_open(path, O_CREAT | O_WRONLY | O_TRUNC, mode,
                      [](const char *p, int f, mode_t m) { return real(p, f, m); });
}

SB_EXPORT int creat64(const char *path, mode_t mode)
{
    static const auto real = SB_REAL(open64);
    return board_open(path, O_CREAT | O_WRONLY | O_TRUNC, mode,
                      [](const char *p, int f, mode_t m) { return real(p, f, m); });
}

SB_EXPORT int close(int fd)
{
    static const auto real = SB_REAL(close);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const auto it = tracked().find(fd);
        if (it != tracked().end()) {
            if (it->second.kind == FdKind::rtc)
                sb_event(board_of(it->second), sb_format("rtc_close fd=%d", fd));
            tracked().erase(it);
        }
    }
    return real(fd);
}

SB_EXPORT ssize_t write(int fd, const void *buf, size_t count)
{
    static const auto real = SB_REAL(write);
    Tracked t;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const Tracked *found = lookup(fd);
        if (found == nullptr || found->kind == FdKind::rtc)
            return real(fd, buf, count);
        t = *found;
    }
    return gpio_write(fd, t, buf, count);
}

SB_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept
{
    static const auto real = SB_REAL(ioctl);
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    int result;
    if (rtc_ioctl(fd, request, arg, &result))
        return result;
    return real(fd, request, arg);
}

SB_EXPORT int settimeofday(const struct timeval *given, const struct timezone *tz) noexcept
{
    const struct timeval *tv = unassumed(given);
    return board_settimeofday(tv != nullptr, tv != nullptr ? (long long)tv->tv_sec : 0,
                              tv != nullptr ? (long long)tv->tv_usec : 0, tz);
}

SB_EXPORT int clock_settime(clockid_t clock, const struct timespec *given) noexcept
{
    const struct timespec *ts = unassumed(given);
    return board_clock_settime(clock, ts != nullptr, ts != nullptr ? (long long)ts->tv_sec : 0,
                               ts != nullptr ? (long long)ts->tv_nsec : 0);
}

SB_EXPORT int usleep(useconds_t usec)
{
    static const auto real = SB_REAL(usleep);
    std::string dir;
    if (!sb_board_dir(&dir))
        return real(usec);
    // Recorded, not slept: a run on the board takes no wall time, and the
    // simulated RTC does not advance anyway.
    std::lock_guard<std::mutex> hold(g_lock);
    sb_event(dir, sb_format("usleep %u", (unsigned)usec));
    return 0;
}

SB_EXPORT int adjtime(const struct timeval *delta, struct timeval *olddelta) noexcept
{
    static const auto real = SB_REAL(adjtime);
    if (delta == nullptr)
        return real(delta, olddelta);
    return refuse_without_board("adjtime");
}

SB_EXPORT int adjtimex(struct timex *tx) noexcept
{
    static const auto real = SB_REAL(adjtimex);
    if (timex_reads_only(unassumed(tx)))
        return real(tx);
    return refuse_without_board("adjtimex");
}

SB_EXPORT int ntp_adjtime(struct timex *tx) noexcept
{
    static const auto real = SB_REAL(ntp_adjtime);
    if (timex_reads_only(unassumed(tx)))
        return real(tx);
    return refuse_without_board("ntp_adjtime");
}

SB_EXPORT int clock_adjtime(clockid_t clock, struct timex *tx) noexcept
{
    static const auto real = SB_REAL(clock_adjtime);
    if (timex_reads_only(unassumed(tx)))
        return real(clock, tx);
    return refuse_without_board("clock_adjtime");
}

#if __TIMESIZE == 32
// A 32-bit program built with 64-bit time calls these names instead. Their
// argument layouts are the C library's 64-bit ones on a little-endian ABI.
struct sb_timeval64 {
    int64_t tv_sec;
    int64_t tv_usec;
};
struct sb_timespec64 {
    int64_t tv_sec;
    int32_t tv_nsec;
    int32_t padding;
};

SB_EXPORT int __settimeofday64(const struct sb_timeval64 *tv, const struct timezone *tz)
{
    return board_settimeofday(tv != nullptr, tv != nullptr ? (long long)tv->tv_sec : 0,
                              tv != nullptr ? (long long)tv->tv_usec : 0, tz);
}

SB_EXPORT int __clock_settime64(clockid_t clock, const struct sb_timespec64 *ts)
{
    return board_clock_settime(clock, ts != nullptr, ts != nullptr ? (long long)ts->tv_sec : 0,
                               ts != nullptr ? (long long)ts->tv_nsec : 0);
}

// The 64-bit struct timex starts, like the plain one, with its modes.
bool timex64_reads_only(const void *tx)
{
    unsigned int modes = 0;
    if (tx != nullptr)
        std::memcpy(&modes, tx, sizeof modes);
    return tx != nullptr && (modes == 0 || modes == ADJ_OFFSET_SS_READ);
}

SB_EXPORT int ___adjtimex64(void *tx)
{
    static const auto real = reinterpret_cast<int (*)(void *)>(sb_real_lookup("___adjtimex64"));
    if (timex64_reads_only(tx))
        return real(tx);
    return refuse_without_board("adjtimex");
}

SB_EXPORT int __clock_adjtime64(clockid_t clock, void *tx)
{
    static const auto real =
        reinterpret_cast<int (*)(clockid_t, void *)>(sb_real_lookup("__clock_adjtime64"));
    if (timex64_reads_only(tx))
        return real(clock, tx);
    return refuse_without_board("clock_adjtime");
}

SB_EXPORT int __adjtime64(const struct sb_timeval64 *delta, struct sb_timeval64 *olddelta)
{
    static const auto real =
        reinterpret_cast<int (*)(const struct sb_timeval64 *, struct sb_timeval64 *)>(
            sb_real_lookup("__adjtime64"));
    if (delta == nullptr)
        return real(delta, olddelta);
    return refuse_without_board("adjtime");
}

SB_EXPORT int __ioctl_time64(int fd, unsigned long request, ...)
{
    static const auto real =
        reinterpret_cast<int (*)(int, unsigned long, ...)>(sb_real_lookup("__ioctl_time64"));
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    int result;
    if (rtc_ioctl(fd, request, arg, &result))
        return result;
    return real(fd, request, arg);
}
#endif
