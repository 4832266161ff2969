// SPDX-License-Identifier: MIT
#include "sb_folder.h"

#include "sb_real.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{

const char BOARD_DIR_VARIABLE[] = "SIMBOARD_DIR";
const char EVENTS_FILE[] = "/events";
const char KILL_AT_FILE[] = "/kill_at";
// State files hold one short value; a longer file is not ours to read whole.
const size_t READ_CHUNK = 4096;

int real_open(const char *path, int flags, mode_t mode)
{
    static const auto fn = SB_REAL(open);
    return fn(path, flags, mode);
}

int real_close(int fd)
{
    static const auto fn = SB_REAL(close);
    return fn(fd);
}

bool write_all(int fd, const std::string &text)
{
    static const auto real_write = SB_REAL(write);
    size_t done = 0;
    while (done < text.size()) {
        // A short write is no failure: the loop goes on with the bytes after `done`.
        const ssize_t n = real_write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// True when the event `line` is the one kill_at names: its first word, the
// Nth time that word is recorded in this process (N 1 when not given).
bool kill_here(const std::string &dir, const std::string &line)
{
    std::string text;
    if (!sb_read_file(dir + KILL_AT_FILE, &text))
        return false;
    const size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return false;
    const size_t end = text.find_first_of(" \t\n", start);
    // With "rtc_read 3\n", start is 0 and end is 8, so the word is "rtc_read" and atoll skips the
    // blank and gives 3.
    const std::string word = text.substr(start, end == std::string::npos ? end : end - start);
    // The character after the word must be a space or the line's end, so "rtc" does not match
    // "rtc_read ok".
    if (line.compare(0, word.size(), word) != 0 ||
        (line.size() > word.size() && line[word.size()] != ' '))
        return false;
    const long long nth = end == std::string::npos ? 1 : std::atoll(text.c_str() + end);
    // Counts matching events only, and carries on when kill_at or the folder changes.
    static long long seen = 0;
    return ++seen == (nth > 0 ? nth : 1);
}

} // namespace

bool sb_board_dir(std::string *dir)
{
    const char *value = std::getenv(BOARD_DIR_VARIABLE);
    if (value == nullptr || value[0] == '\0')
        return false;
    *dir = value;
    return true;
}

bool sb_file_exists(const std::string &path)
{
    const int saved = errno;
    const bool exists = access(path.c_str(), F_OK) == 0;
    errno = saved;
    return exists;
}

bool sb_read_file(const std::string &path, std::string *content)
{
    const int saved = errno;
    const int fd = real_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    // When the open fails, *content keeps its old value; a read that fails later leaves the part
    // read so far.
    bool ok = fd >= 0;
    if (ok) {
        content->clear();
        char chunk[READ_CHUNK];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            content->append(chunk, (size_t)n);
        }
        real_close(fd);
    }
    errno = saved;
    return ok;
}

bool sb_write_file(const std::string &path, const std::string &content)
{
    const int fd = real_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = write_all(fd, content);
    // The close may change errno, and the caller needs the one from the write.
    const int err = errno;
    real_close(fd);
    errno = err;
    return ok;
}

long long sb_read_number(const std::string &path, long long fallback)
{
    std::string text;
    if (!sb_read_file(path, &text))
        return fallback;
    const int saved = errno;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Text after the number is ignored, so "12\n" gives 12; without digits, or beyond long long,
    // the fallback is used.
    const bool ok = end != text.c_str() && errno != ERANGE;
    errno = saved;
    return ok ? value : fallback;
}

bool sb_read_word(const std::string &path, long long number, std::string *word)
{
    std::string text;
    if (!sb_read_file(path, &text))
        return false;
    size_t at = 0;
    for (long long n = 1;; ++n) {
        while (at < text.size() && std::isspace((unsigned char)text[at]))
            ++at;
        if (at == text.size())
            return false;
        size_t end = at;
        while (end < text.size() && !std::isspace((unsigned char)text[end]))
            ++end;
        if (n == number) {
            word->assign(text, at, end - at);
            return true;
        }
        at = end;
    }
}

void sb_event(const std::string &dir, const std::string &line)
{
    // The caller's errno is its result: recording must not change it.
    const int saved = errno;
    const std::string path = dir + EVENTS_FILE;
    const int fd = real_open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // The line end is joined on first, so that a single write can carry the whole line.
        write_all(fd, line + "\n");
        real_close(fd);
    }
    // As a power cut right after the call: what it did stays done.
    if (kill_here(dir, line))
        raise(SIGKILL);
    errno = saved;
}
