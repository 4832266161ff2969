// SPDX-License-Identifier: MIT
// The simulated board's entry points: the few C library functions through
// which the program reaches its hardware, so that the real, unchanged
// executable runs on a PC. "/dev/rtc0" becomes the RTC of the board folder
// (sb_rtc), the files under "/sys/class/gpio/" its GPIO lines (sb_gpio), and a
// change of the system clock is recorded and never made (sb_clock); sb_fd
// knows which descriptor is which. README.md beside this file describes the
// folder and the events.

// The entry points defined here must carry the plain names that programs of
// this platform link against: no 64-bit time or offset redirections of the
// declarations (the build leaves those switches out of the whole library; the
// 64-bit-time names are replaced separately below) and no fortified inline
// definitions of open.
#undef _FORTIFY_SOURCE

#include "sb_clock.h"
#include "sb_fd.h"
#include "sb_folder.h"
#include "sb_gpio.h"
#include "sb_real.h"
#include "sb_rtc.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>

#define SB_EXPORT extern "C" __attribute__((visibility("default")))

// Declared by the headers only when fortified, yet called by fortified code.
extern "C" {
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);
}

namespace
{

// Some headers declare pointer arguments that must not be null, and the
// compiler would then drop our checks; a program may still pass null, and the
// system answers EFAULT rather than crash.
template <typename T> T *unassumed(T *p)
{
    asm volatile("" : "+r"(p));
    return p;
}

bool needs_mode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Every open variant ends here. `real(path, flags, mode)` is the C library's
// own variant; a path of the board is given to it mapped. A relative path
// never names the board, so the directory descriptor of openat is the real
// variant's business.
int board_open(const char *path, int flags, mode_t mode, const SbRealOpen &real)
{
    std::string dir;
    if (path != nullptr && sb_board_dir(&dir)) {
        if (std::strcmp(path, SB_RTC_DEVICE) == 0)
            return sb_rtc_open(dir, flags, real);
        if (const char *rest = sb_gpio_rest(path))
            return sb_gpio_open(dir, path, rest, flags, mode, real);
    }
    const int fd = real(path, flags, mode);
    // The number may have been ours before a close we did not see (stdio
    // closes through the C library's insides).
    if (fd >= 0)
        sb_forget(fd);
    return fd;
}

mode_t mode_arg(int flags, va_list args)
{
    return needs_mode(flags) ? (mode_t)va_arg(args, int) : 0;
}

bool timex_reads_only(const struct timex *tx)
{
    return tx != nullptr && sb_timex_reads_only(tx->modes);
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
        std::lock_guard<std::mutex> hold(sb_lock());
        Tracked was;
        if (sb_untrack(fd, &was)) {
            if (was.kind == FdKind::rtc)
                sb_rtc_closed(sb_board_of(was), fd);
            else
                sb_gpio_closing(fd, was);
        }
    }
    return real(fd);
}

SB_EXPORT ssize_t write(int fd, const void *buf, size_t count)
{
    static const auto real = SB_REAL(write);
    Tracked t;
    {
        std::lock_guard<std::mutex> hold(sb_lock());
        const Tracked *found = sb_lookup(fd);
        if (found == nullptr)
            return real(fd, buf, count);
        t = *found;
    }
    if (t.kind == FdKind::rtc)
        return sb_rtc_write(t, buf, count);
    return sb_gpio_write(fd, t, buf, count);
}

SB_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept
{
    static const auto real = SB_REAL(ioctl);
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    int result;
    if (sb_rtc_ioctl(fd, request, arg, &result))
        return result;
    return real(fd, request, arg);
}

SB_EXPORT int settimeofday(const struct timeval *given, const struct timezone *tz) noexcept
{
    const struct timeval *tv = unassumed(given);
    return sb_settimeofday(tv != nullptr, tv != nullptr ? (long long)tv->tv_sec : 0,
                           tv != nullptr ? (long long)tv->tv_usec : 0, tz);
}

SB_EXPORT int clock_settime(clockid_t clock, const struct timespec *given) noexcept
{
    const struct timespec *ts = unassumed(given);
    return sb_clock_settime(clock, ts != nullptr, ts != nullptr ? (long long)ts->tv_sec : 0,
                            ts != nullptr ? (long long)ts->tv_nsec : 0);
}

SB_EXPORT int usleep(useconds_t usec)
{
    static const auto real = SB_REAL(usleep);
    return sb_record_sleep(usec) ? 0 : real(usec);
}

SB_EXPORT int adjtime(const struct timeval *delta, struct timeval *olddelta) noexcept
{
    static const auto real = SB_REAL(adjtime);
    if (delta == nullptr)
        return real(delta, olddelta);
    return sb_refuse_without_board("adjtime");
}

SB_EXPORT int adjtimex(struct timex *tx) noexcept
{
    static const auto real = SB_REAL(adjtimex);
    if (timex_reads_only(unassumed(tx)))
        return real(tx);
    return sb_refuse_without_board("adjtimex");
}

SB_EXPORT int ntp_adjtime(struct timex *tx) noexcept
{
    static const auto real = SB_REAL(ntp_adjtime);
    if (timex_reads_only(unassumed(tx)))
        return real(tx);
    return sb_refuse_without_board("ntp_adjtime");
}

SB_EXPORT int clock_adjtime(clockid_t clock, struct timex *tx) noexcept
{
    static const auto real = SB_REAL(clock_adjtime);
    if (timex_reads_only(unassumed(tx)))
        return real(clock, tx);
    return sb_refuse_without_board("clock_adjtime");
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
    return sb_settimeofday(tv != nullptr, tv != nullptr ? (long long)tv->tv_sec : 0,
                           tv != nullptr ? (long long)tv->tv_usec : 0, tz);
}

SB_EXPORT int __clock_settime64(clockid_t clock, const struct sb_timespec64 *ts)
{
    return sb_clock_settime(clock, ts != nullptr, ts != nullptr ? (long long)ts->tv_sec : 0,
                            ts != nullptr ? (long long)ts->tv_nsec : 0);
}

// The 64-bit struct timex starts, like the plain one, with its modes.
bool timex64_reads_only(const void *tx)
{
    unsigned int modes = 0;
    if (tx != nullptr)
        std::memcpy(&modes, tx, sizeof modes);
    return tx != nullptr && sb_timex_reads_only(modes);
}

SB_EXPORT int ___adjtimex64(void *tx)
{
    static const auto real = reinterpret_cast<int (*)(void *)>(sb_real_lookup("___adjtimex64"));
    if (timex64_reads_only(tx))
        return real(tx);
    return sb_refuse_without_board("adjtimex");
}

SB_EXPORT int __clock_adjtime64(clockid_t clock, void *tx)
{
    static const auto real =
        reinterpret_cast<int (*)(clockid_t, void *)>(sb_real_lookup("__clock_adjtime64"));
    if (timex64_reads_only(tx))
        return real(clock, tx);
    return sb_refuse_without_board("clock_adjtime");
}

SB_EXPORT int __adjtime64(const struct sb_timeval64 *delta, struct sb_timeval64 *olddelta)
{
    static const auto real =
        reinterpret_cast<int (*)(const struct sb_timeval64 *, struct sb_timeval64 *)>(
            sb_real_lookup("__adjtime64"));
    if (delta == nullptr)
        return real(delta, olddelta);
    return sb_refuse_without_board("adjtime");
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
    if (sb_rtc_ioctl(fd, request, arg, &result))
        return result;
    return real(fd, request, arg);
}
#endif
