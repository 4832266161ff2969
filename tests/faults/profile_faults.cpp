// SPDX-License-Identifier: MIT
// Fault injection into one run of do_before_app's profile load, preloaded
// ahead of the simulated board (LD_PRELOAD=libprofile_faults.so:libsimboard.so).
//
// The load's window opens at the first stat or open of "dvr.xml" and closes
// at the first open of anything else outside "/sys/class/gpio/" (the probe
// that ends the load): the RTC, or nothing at all. Within it the library
// counts:
// - the system calls on the profile: its stat, open, fstat and every read;
// - every allocation (malloc, calloc, realloc and the aligned ones).
//
// PROFILE_FAULTS=syscall:N:KIND fails the Nth system call on the profile:
//   eio    with EIO;
//   eintr  with EINTR, before anything is read;
//   short  (reads only) by reading half of what was asked, at least 1 byte.
// PROFILE_FAULTS=syscall:N:KIND:COUNT fails COUNT calls in a row from the Nth
// on (each retry of an interrupted call is a call of its own).
// PROFILE_FAULTS=alloc:N fails the Nth allocation with ENOMEM (not in a
// build with PROFILE_FAULTS_SYSCALLS_ONLY, which counts no allocation).
// What the calls below this library allocate is not counted: that is the
// simulated board's own work (a GPIO file's path, say), which on a device the
// kernel does.
// PROFILE_FAULTS_REPORT=FILE: at exit, the window's counts go there, one line
// per system call ("syscall stat", "syscall open", "syscall read", ...) and one
// line "allocations N".
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

#define PF_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

enum pf_mode_t { PF_NONE, PF_SYSCALL, PF_ALLOC };
enum pf_kind_t { PF_EIO, PF_EINTR, PF_SHORT };

// Fixed storage: the library must not allocate while it counts allocations.
const int PF_SYSCALLS_MAX = 64;

struct pf_state_t {
    bool configured;
    pf_mode_t mode;
    pf_kind_t kind;
    unsigned long at;
    unsigned long count;
    int forwarding; // calls below this library under way
    bool window_open;
    bool window_done;
    int profile_fd;
    unsigned long syscalls;
    unsigned long allocations;
    const char *names[PF_SYSCALLS_MAX];
};

pf_state_t g_pf = {false, PF_NONE, PF_EIO, 0, 1, 0, false, false, -1, 0, 0, {}};

void pf_configure()
{
    if (g_pf.configured) {
        return;
    }
    g_pf.configured = true;
    const char *spec = std::getenv("PROFILE_FAULTS");
    if (spec == nullptr) {
        return;
    }
    if (std::strncmp(spec, "alloc:", 6) == 0) {
        g_pf.mode = PF_ALLOC;
        g_pf.at = std::strtoul(spec + 6, nullptr, 10);
    } else if (std::strncmp(spec, "syscall:", 8) == 0) {
        char *end = nullptr;
        g_pf.mode = PF_SYSCALL;
        g_pf.at = std::strtoul(spec + 8, &end, 10);
        const char *kind = *end == ':' ? end + 1 : "";
        g_pf.kind = std::strncmp(kind, "eintr", 5) == 0   ? PF_EINTR
                    : std::strncmp(kind, "short", 5) == 0 ? PF_SHORT
                                                          : PF_EIO;
        const char *count = std::strchr(kind, ':');
        if (count != nullptr) {
            g_pf.count = std::strtoul(count + 1, nullptr, 10);
        }
    }
}

void *pf_real(const char *name)
{
    void *fn = dlsym(RTLD_NEXT, name);
    if (fn == nullptr) {
        static const char head[] = "profile_faults: no real ";
        syscall(SYS_write, 2, head, sizeof head - 1);
        syscall(SYS_write, 2, name, std::strlen(name));
        syscall(SYS_write, 2, "\n", 1);
        std::abort();
    }
    return fn;
}

#define PF_REAL(name) reinterpret_cast<decltype(&::name)>(pf_real(#name))

// call(), a call to the layer below, with the allocations it makes left
// uncounted.
template <typename Call> auto pf_forward(Call call) -> decltype(call())
{
    ++g_pf.forwarding;
    const auto result = call();
    --g_pf.forwarding;
    return result;
}

bool pf_is_profile(const char *path)
{
    return path != nullptr && std::strcmp(path, "dvr.xml") == 0;
}

// A call on the profile's name: opens the window unless it is over; true
// when the call falls inside it.
bool pf_at_profile()
{
    if (!g_pf.window_done) {
        g_pf.window_open = true;
    }
    return g_pf.window_open;
}

// Moves the window on for an open of path; true when the open is the profile's.
bool pf_note_open(const char *path)
{
    pf_configure();
    if (pf_is_profile(path)) {
        return pf_at_profile();
    }
    if (g_pf.window_open && path != nullptr && std::strncmp(path, "/sys/class/gpio/", 16) != 0) {
        g_pf.window_open = false;
        g_pf.window_done = true;
    }
    return false;
}

// Counts a system call on the profile; true when it is the one to fail.
bool pf_syscall(const char *name)
{
    const unsigned long n = ++g_pf.syscalls;
    if (n <= PF_SYSCALLS_MAX) {
        g_pf.names[n - 1] = name;
    }
    return g_pf.mode == PF_SYSCALL && n >= g_pf.at && n - g_pf.at < g_pf.count;
}

#ifndef PROFILE_FAULTS_SYSCALLS_ONLY
bool pf_allocation_fails()
{
    pf_configure();
    if (!g_pf.window_open || g_pf.forwarding > 0) {
        return false;
    }
    const unsigned long n = ++g_pf.allocations;
    return g_pf.mode == PF_ALLOC && n == g_pf.at;
}
#endif

// Fails the call counted last as the run asks (a short read is for reads).
bool pf_fails(const char *name)
{
    if (!pf_syscall(name) || g_pf.kind == PF_SHORT) {
        return false;
    }
    errno = g_pf.kind == PF_EINTR ? EINTR : EIO;
    return true;
}

template <typename Open> int pf_open(const char *path, Open real)
{
    const bool profile = pf_note_open(path);
    if (profile && pf_fails("open")) {
        return -1;
    }
    const int fd = pf_forward(real);
    if (profile && fd >= 0) {
        g_pf.profile_fd = fd;
    }
    return fd;
}

template <typename Stat> int pf_stat(const char *path, Stat real)
{
    pf_configure();
    if (pf_is_profile(path) && pf_at_profile() && pf_fails("stat")) {
        return -1;
    }
    return pf_forward(real);
}

template <typename Stat> int pf_fstat(int fd, Stat real)
{
    if (g_pf.window_open && fd >= 0 && fd == g_pf.profile_fd && pf_fails("fstat")) {
        return -1;
    }
    return pf_forward(real);
}

mode_t pf_mode(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

__attribute__((destructor)) void pf_report()
{
    const char *path = std::getenv("PROFILE_FAULTS_REPORT");
    if (path == nullptr) {
        return;
    }
    FILE *f = std::fopen(path, "w");
    if (f == nullptr) {
        return;
    }
    for (unsigned long i = 0; i < g_pf.syscalls && i < PF_SYSCALLS_MAX; ++i) {
        std::fprintf(f, "syscall %s\n", g_pf.names[i]);
    }
    std::fprintf(f, "allocations %lu\n", g_pf.allocations);
    std::fclose(f);
}

} // namespace

PF_EXPORT int open(const char *path, int flags, ...)
{
    static const auto real = PF_REAL(open);
    va_list args;
    va_start(args, flags);
    const mode_t mode = pf_mode(flags, args);
    va_end(args);
    return pf_open(path, [&] { return real(path, flags, mode); });
}

PF_EXPORT int open64(const char *path, int flags, ...)
{
    static const auto real = PF_REAL(open64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = pf_mode(flags, args);
    va_end(args);
    return pf_open(path, [&] { return real(path, flags, mode); });
}

PF_EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    static const auto real = PF_REAL(openat);
    va_list args;
    va_start(args, flags);
    const mode_t mode = pf_mode(flags, args);
    va_end(args);
    return pf_open(path, [&] { return real(dirfd, path, flags, mode); });
}

PF_EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    static const auto real = PF_REAL(openat64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = pf_mode(flags, args);
    va_end(args);
    return pf_open(path, [&] { return real(dirfd, path, flags, mode); });
}

PF_EXPORT int stat(const char *path, struct stat *st)
{
    static const auto real = PF_REAL(stat);
    return pf_stat(path, [&] { return real(path, st); });
}

PF_EXPORT int stat64(const char *path, struct stat64 *st)
{
    static const auto real = PF_REAL(stat64);
    return pf_stat(path, [&] { return real(path, st); });
}

PF_EXPORT int fstat(int fd, struct stat *st)
{
    static const auto real = PF_REAL(fstat);
    return pf_fstat(fd, [&] { return real(fd, st); });
}

PF_EXPORT int fstat64(int fd, struct stat64 *st)
{
    static const auto real = PF_REAL(fstat64);
    return pf_fstat(fd, [&] { return real(fd, st); });
}

PF_EXPORT ssize_t read(int fd, void *buf, size_t count)
{
    static const auto real = PF_REAL(read);
    if (g_pf.window_open && fd >= 0 && fd == g_pf.profile_fd && pf_syscall("read")) {
        if (g_pf.kind == PF_SHORT) {
            return pf_forward([&] { return real(fd, buf, count > 1 ? count / 2 : count); });
        }
        errno = g_pf.kind == PF_EINTR ? EINTR : EIO;
        return -1;
    }
    return pf_forward([&] { return real(fd, buf, count); });
}

PF_EXPORT int close(int fd)
{
    static const auto real = PF_REAL(close);
    if (fd >= 0 && fd == g_pf.profile_fd) {
        g_pf.profile_fd = -1;
    }
    return pf_forward([&] { return real(fd); });
}

// A sanitizer's runtime brings an allocator of its own, which must stay the
// one in use: that build fails system calls only.
#ifndef PROFILE_FAULTS_SYSCALLS_ONLY

PF_EXPORT void *malloc(size_t size)
{
    if (pf_allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

PF_EXPORT void *calloc(size_t n, size_t size)
{
    if (pf_allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(n, size);
}

PF_EXPORT void *realloc(void *p, size_t size)
{
    if (pf_allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, size);
}

PF_EXPORT void *memalign(size_t alignment, size_t size)
{
    if (pf_allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, size);
}

PF_EXPORT void *aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

PF_EXPORT int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}

#endif
