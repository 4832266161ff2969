// SPDX-License-Identifier: MIT
#include "sb_gpio.h"

#include "sb_folder.h"
#include "sb_format.h"
#include "sb_real.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char GPIO_ROOT[] = "/sys/class/gpio";
const char GPIO_DIR[] = "/gpio";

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

FdKind gpio_kind(const std::string &file)
{
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name == "direction")
        return FdKind::gpio_direction;
    if (name == "value")
        return FdKind::gpio_value;
    return FdKind::gpio_other;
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

long long file_size(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
}

// The C library's own writes (stdio's) reach the file without passing
// through the board, as they would reach sysfs: a file that grew since the
// board last left it took such bytes, and they are recorded.
void note_stray_bytes(int fd, const Tracked &t)
{
    const long long size = file_size(fd);
    if (t.size < 0 || size <= t.size)
        return;
    std::string bytes((size_t)(size - t.size), '\0');
    const ssize_t n = pread(fd, &bytes[0], bytes.size(), (off_t)t.size);
    bytes.resize(n > 0 ? (size_t)n : 0);
    sb_event(sb_board_of(t),
             "gpio_stray " + t.shown + " " + sb_c_quote(bytes.data(), bytes.size()));
}

} // namespace

const char *sb_gpio_rest(const char *path)
{
    const size_t n = sizeof GPIO_ROOT - 1;
    if (std::strncmp(path, GPIO_ROOT, n) != 0)
        return nullptr;
    if (path[n] == '\0')
        return path + n;
    return path[n] == '/' ? path + n + 1 : nullptr;
}

int sb_gpio_open(const std::string &dir, const char *path, const char *rest, int flags, mode_t mode,
                 const SbRealOpen &real)
{
    std::lock_guard<std::mutex> hold(sb_lock());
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
    Tracked t{gpio_kind(file), path, file, dir};
    t.size = file_size(fd);
    sb_track(fd, t);
    return fd;
}

ssize_t sb_gpio_write(int fd, const Tracked &t, const void *buf, size_t count)
{
    static const auto real_write = SB_REAL(write);
    std::lock_guard<std::mutex> hold(sb_lock());
    note_stray_bytes(fd, t);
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

    sb_event(sb_board_of(t), "gpio_write " + sb_outcome(err) + " " + t.shown + " " +
                                 sb_c_quote(buf, buf != nullptr ? count : 0));
    if (Tracked *stored = sb_lookup(fd))
        stored->size = file_size(fd);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return result;
}

void sb_gpio_closing(int fd, const Tracked &t)
{
    note_stray_bytes(fd, t);
}
