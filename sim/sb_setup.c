// SPDX-License-Identifier: MIT
// The board folder's writer (sb_setup.h). Plain C and the C library only, so
// that the board's own library, the sweep and the simboard-setup command can
// all link it, and a cross build's copy runs wherever the board does.
// A 32-bit build reads a folder of a 64-bit file system only with 64-bit
// offsets: readdir would stop early with EOVERFLOW. No offset crosses the
// interface.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "sb_setup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// How the words after a setting's name are written into its file.
enum sb_shape {
    SB_NUMBER,       // one number of seconds, with a line end
    SB_FLAG,         // no word: the file is made empty
    SB_WORDS,        // any words, written separated by blanks, with a line end
    SB_COUNT_OR_ALL, // a count or "all", with a line end
    SB_EVENT,        // an event's name and an optional positive count
    SB_RTC,          // the RTC's time, or "none": no RTC at all
    SB_GPIO,         // a line, then optionally a file and its content
};

struct sb_setting {
    const char *name;
    const char *path; // under the folder; NULL: the shape decides
    enum sb_shape shape;
};

// Each setting and the file it writes (sim/README.md, "The board folder").
static const struct sb_setting SB_SETTINGS[] = {
    {"clock", "clock", SB_NUMBER},
    {"clock_fail", "clock_fail", SB_FLAG},
    {"clock_sets", "clock_sets", SB_WORDS},
    {"kill_at", "kill_at", SB_EVENT},
    {"rtc", NULL, SB_RTC},
    {"rtc_read_fail", "rtc/read_fail", SB_COUNT_OR_ALL},
    {"rtc_reads", "rtc/reads", SB_WORDS},
    {"rtc_set_fail", "rtc/set_fail", SB_FLAG},
    {"rtc_open_fail", "rtc/open_fail", SB_FLAG},
    {"gpio", NULL, SB_GPIO},
};

// What a run leaves behind, removed before the next one is set up.
static const char *const SB_RECORD[] = {"events", "rtc/written"};

// The longest word taken as a number: a 64-bit value and its sign.
#define SB_NUMBER_MAX 20

struct sb_writer {
    const char *dir;
    bool apply; // false: only check
    int line;
    char *error;
    size_t error_size;
};

__attribute__((format(printf, 2, 3))) static int sb_fail(struct sb_writer *w, const char *format,
                                                         ...)
{
    if (w->error_size == 0)
        return -1;
    int n = w->line > 0 ? snprintf(w->error, w->error_size, "line %d: ", w->line) : 0;
    if (n < 0 || (size_t)n >= w->error_size)
        return -1;
    va_list args;
    va_start(args, format);
    vsnprintf(w->error + n, w->error_size - (size_t)n, format, args);
    va_end(args);
    return -1;
}

static bool sb_is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static bool sb_all_digits(const char *s, size_t n)
{
    if (n == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

static bool sb_is_number(const char *s, size_t n)
{
    if (n > 0 && s[0] == '-')
        ++s, --n;
    return n <= SB_NUMBER_MAX && sb_all_digits(s, n);
}

static bool sb_is_event(const char *s, size_t n)
{
    if (n == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '_'))
            return false;
    return true;
}

// A file name of a GPIO line: letters, digits and underscores only, so that
// no description reaches outside the line's folder.
static bool sb_is_file_name(const char *s, size_t n)
{
    if (n == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') ||
              (s[i] >= '0' && s[i] <= '9') || s[i] == '_'))
            return false;
    return true;
}

static int sb_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a quoted text ("in\n", as the events quote them) into OUT,
// which has room for N bytes. Returns their count, or -1 when the text is not
// one quoted string or an escape is not one of the events'.
static long sb_unquote(const char *s, size_t n, char *out)
{
    if (n < 2 || s[0] != '"' || s[n - 1] != '"')
        return -1;
    long length = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        char c = s[i];
        if (c == '"')
            return -1;
        if (c != '\\') {
            out[length++] = c;
            continue;
        }
        if (++i + 1 >= n)
            return -1;
        c = s[i];
        switch (c) {
        case 'n':
            out[length++] = '\n';
            break;
        case 't':
            out[length++] = '\t';
            break;
        case 'r':
            out[length++] = '\r';
            break;
        case '\\':
        case '"':
            out[length++] = c;
            break;
        case 'x': {
            const int high = i + 2 < n ? sb_hex_digit(s[i + 1]) : -1;
            const int low = high >= 0 && i + 3 < n ? sb_hex_digit(s[i + 2]) : -1;
            if (low < 0)
                return -1;
            out[length++] = (char)(high * 16 + low);
            i += 2;
            break;
        }
        default: {
            // One to three octal digits, as C reads them.
            if (c < '0' || c > '7')
                return -1;
            int value = 0;
            size_t digits = 0;
            while (digits < 3 && i + 1 < n && s[i] >= '0' && s[i] <= '7') {
                value = value * 8 + (s[i] - '0');
                ++i, ++digits;
            }
            --i;
            if (value > 0xff)
                return -1;
            out[length++] = (char)value;
        }
        }
    }
    return length;
}

// One byte of a quoted content into PIECE; returns the number of characters.
static size_t sb_quote_byte(unsigned char c, char piece[4])
{
    static const char HEX[] = "0123456789abcdef";
    const char *const escape = c == '\n' ? "n" : c == '\t' ? "t" : c == '\r' ? "r" : NULL;
    if (escape != NULL || c == '\\' || c == '"') {
        piece[0] = '\\';
        piece[1] = escape != NULL ? escape[0] : (char)c;
        return 2;
    }
    if (c >= 0x20 && c < 0x7f) {
        piece[0] = (char)c;
        return 1;
    }
    // Always two hex digits, so that a digit after it cannot join it.
    piece[0] = '\\';
    piece[1] = 'x';
    piece[2] = HEX[c >> 4];
    piece[3] = HEX[c & 15];
    return 4;
}

size_t sb_setup_quote(const void *bytes, size_t size, char *out, size_t out_size)
{
    const unsigned char *p = bytes;
    size_t length = 0;
    for (size_t i = 0; i < size + 2; ++i) {
        char piece[4] = {'"'};
        const size_t n = i == 0 || i == size + 1 ? 1 : sb_quote_byte(p[i - 1], piece);
        for (size_t k = 0; k < n; ++k, ++length)
            if (length + 1 < out_size)
                out[length] = piece[k];
    }
    if (out_size > 0)
        out[length < out_size ? length : out_size - 1] = '\0';
    return length;
}

struct sb_word {
    const char *text;
    size_t length;
};

// Splits a line into words at blanks; a word starting with a quote runs to
// the line's end (a quoted content comes last). Returns the number of words,
// at most MOST (more are counted, not stored).
static size_t sb_split(const char *line, size_t n, struct sb_word *words, size_t most)
{
    size_t count = 0, i = 0;
    while (i < n) {
        while (i < n && sb_is_blank(line[i]))
            ++i;
        if (i == n)
            break;
        const size_t start = i;
        if (line[i] == '"') {
            i = n;
            while (i > start + 1 && sb_is_blank(line[i - 1]))
                --i;
        } else {
            while (i < n && !sb_is_blank(line[i]))
                ++i;
        }
        if (count < most)
            words[count] = (struct sb_word){line + start, i - start};
        ++count;
        if (line[start] == '"')
            break;
    }
    return count;
}

static int sb_path(struct sb_writer *w, const char *relative, char *path, size_t size)
{
    const int n = snprintf(path, size, "%s/%s", w->dir, relative);
    if (n < 0 || (size_t)n >= size)
        return sb_fail(w, "the path of %s is too long", relative);
    return 0;
}

// Makes the folder RELATIVE and those above it under the board folder.
static int sb_make_folder(struct sb_writer *w, const char *relative)
{
    char path[4096];
    if (sb_path(w, relative, path, sizeof path) != 0)
        return -1;
    for (char *slash = path + strlen(w->dir) + 1;; ++slash) {
        const char kept = *slash;
        if (kept != '/' && kept != '\0')
            continue;
        *slash = '\0';
        const int made = mkdir(path, 0755);
        *slash = kept;
        if (made != 0 && errno != EEXIST)
            return sb_fail(w, "cannot make %s: %s", path, strerror(errno));
        if (kept == '\0')
            return 0;
    }
}

// Makes the file's folder, then the file with exactly these bytes.
static int sb_write_file(struct sb_writer *w, const char *relative, const char *data, size_t n)
{
    char path[4096];
    if (sb_path(w, relative, path, sizeof path) != 0)
        return -1;
    const char *slash = strrchr(relative, '/');
    if (slash != NULL) {
        char folder[4096];
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - relative), relative);
        if (sb_make_folder(w, folder) != 0)
            return -1;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return sb_fail(w, "cannot write %s: %s", path, strerror(errno));
    for (size_t done = 0; done < n;) {
        const ssize_t wrote = write(fd, data + done, n - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int why = errno;
            close(fd);
            return sb_fail(w, "cannot write %s: %s", path, strerror(why));
        }
        done += (size_t)wrote;
    }
    if (close(fd) != 0)
        return sb_fail(w, "cannot write %s: %s", path, strerror(errno));
    return 0;
}

static int sb_remove(struct sb_writer *w, const char *relative)
{
    char path[4096];
    if (sb_path(w, relative, path, sizeof path) != 0)
        return -1;
    if (unlink(path) != 0 && errno != ENOENT)
        return sb_fail(w, "cannot remove %s: %s", path, strerror(errno));
    return 0;
}

// Removes the RTC's folder and the files in it: the board has no RTC.
static int sb_remove_rtc(struct sb_writer *w)
{
    char path[4096];
    if (sb_path(w, "rtc", path, sizeof path) != 0)
        return -1;
    DIR *folder = opendir(path);
    if (folder == NULL)
        return errno == ENOENT ? 0 : sb_fail(w, "cannot read %s: %s", path, strerror(errno));
    int status = 0;
    errno = 0;
    for (struct dirent *entry; status == 0 && (entry = readdir(folder)) != NULL; errno = 0) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        char file[4096 + 256];
        snprintf(file, sizeof file, "%s/%s", path, entry->d_name);
        if (unlink(file) != 0)
            status = sb_fail(w, "cannot remove %s: %s", file, strerror(errno));
    }
    if (status == 0 && errno != 0)
        status = sb_fail(w, "cannot read %s: %s", path, strerror(errno));
    closedir(folder);
    if (status == 0 && rmdir(path) != 0)
        status = sb_fail(w, "cannot remove %s: %s", path, strerror(errno));
    return status;
}

// Writes the words after the setting's name as its file: separated by one
// blank, with a line end.
static int sb_write_words(struct sb_writer *w, const char *relative, const struct sb_word *words,
                          size_t count)
{
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        n += words[i].length + 1;
    char *text = malloc(n + 1);
    if (text == NULL)
        return sb_fail(w, "out of memory");
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        memcpy(text + at, words[i].text, words[i].length);
        at += words[i].length;
        text[at++] = i + 1 < count ? ' ' : '\n';
    }
    if (count == 0)
        text[at++] = '\n';
    const int status = sb_write_file(w, relative, text, at);
    free(text);
    return status;
}

static int sb_gpio(struct sb_writer *w, const struct sb_word *words, size_t count)
{
    if (count < 2 || count == 3 || count > 4 || !sb_all_digits(words[1].text, words[1].length) ||
        words[1].length > 9)
        return sb_fail(w, "expected: gpio LINE [FILE \"CONTENT\"|fifo]");
    char folder[64];
    snprintf(folder, sizeof folder, "gpio/gpio%.*s", (int)words[1].length, words[1].text);
    if (count == 2)
        return w->apply ? sb_make_folder(w, folder) : 0;
    if (!sb_is_file_name(words[2].text, words[2].length) || words[2].length > 64)
        return sb_fail(w, "gpio: not a file name: %.*s", (int)words[2].length, words[2].text);
    char relative[160];
    snprintf(relative, sizeof relative, "%s/%.*s", folder, (int)words[2].length, words[2].text);
    const bool fifo = words[3].length == 4 && memcmp(words[3].text, "fifo", 4) == 0;
    char *content = fifo ? NULL : malloc(words[3].length + 1);
    long length = 0;
    if (!fifo &&
        (content == NULL || (length = sb_unquote(words[3].text, words[3].length, content)) < 0)) {
        free(content);
        return sb_fail(w, "gpio: the content must be fifo or a quoted text (\"in\\n\")");
    }
    int status = 0;
    // A FIFO left by an earlier description would block the write.
    if (w->apply && (status = sb_make_folder(w, folder)) == 0 &&
        (status = sb_remove(w, relative)) == 0) {
        if (fifo) {
            char path[4096];
            if ((status = sb_path(w, relative, path, sizeof path)) == 0 && mkfifo(path, 0644) != 0)
                status = sb_fail(w, "cannot make the FIFO %s: %s", path, strerror(errno));
        } else {
            status = sb_write_file(w, relative, content, (size_t)length);
        }
    }
    free(content);
    return status;
}

// Checks one line and, when applying, writes what it says.
static int sb_line(struct sb_writer *w, const char *line, size_t n)
{
    enum { MOST_WORDS = 64 };
    struct sb_word words[MOST_WORDS];
    const size_t count = sb_split(line, n, words, MOST_WORDS);
    if (count == 0 || words[0].text[0] == '#')
        return 0;
    if (count > MOST_WORDS)
        return sb_fail(w, "more than %d words", MOST_WORDS);
    const struct sb_setting *s = NULL;
    for (size_t i = 0; i < sizeof SB_SETTINGS / sizeof SB_SETTINGS[0]; ++i)
        if (strlen(SB_SETTINGS[i].name) == words[0].length &&
            memcmp(SB_SETTINGS[i].name, words[0].text, words[0].length) == 0)
            s = &SB_SETTINGS[i];
    if (s == NULL)
        return sb_fail(w, "unknown setting '%.*s'", (int)words[0].length, words[0].text);
    const struct sb_word *args = words + 1;
    const size_t nargs = count - 1;
    for (size_t i = 0; s->shape != SB_GPIO && i < nargs; ++i)
        if (args[i].text[0] == '"')
            return sb_fail(w, "%s: only a GPIO file's content is quoted", s->name);
    switch (s->shape) {
    case SB_NUMBER:
        if (nargs != 1 || !sb_is_number(args[0].text, args[0].length))
            return sb_fail(w, "%s: expected seconds since the epoch", s->name);
        break;
    case SB_FLAG:
        if (nargs != 0)
            return sb_fail(w, "%s takes no value", s->name);
        return w->apply ? sb_write_file(w, s->path, "", 0) : 0;
    case SB_WORDS:
        break;
    case SB_COUNT_OR_ALL:
        if (nargs != 1 || !((args[0].length == 3 && memcmp(args[0].text, "all", 3) == 0) ||
                            (args[0].length <= 9 && sb_all_digits(args[0].text, args[0].length))))
            return sb_fail(w, "%s: expected a count or 'all'", s->name);
        break;
    case SB_EVENT:
        if (nargs < 1 || nargs > 2 || !sb_is_event(args[0].text, args[0].length) ||
            (nargs == 2 && (args[1].length > 9 || !sb_all_digits(args[1].text, args[1].length) ||
                            strtol(args[1].text, NULL, 10) == 0)))
            return sb_fail(w, "%s: expected EVENT [N], N from 1", s->name);
        break;
    case SB_RTC:
        if (nargs == 1 && args[0].length == 4 && memcmp(args[0].text, "none", 4) == 0)
            return w->apply ? sb_remove_rtc(w) : 0;
        if (nargs != 1 || !sb_is_number(args[0].text, args[0].length))
            return sb_fail(w, "rtc: expected seconds since the epoch or 'none'");
        return w->apply ? sb_write_words(w, "rtc/time", args, nargs) : 0;
    case SB_GPIO:
        return sb_gpio(w, words, count);
    }
    return w->apply ? sb_write_words(w, s->path, args, nargs) : 0;
}

static int sb_pass(struct sb_writer *w, const char *description)
{
    w->line = 0;
    for (const char *at = description; *at != '\0';) {
        const char *end = strchr(at, '\n');
        const size_t n = end != NULL ? (size_t)(end - at) : strlen(at);
        ++w->line;
        if (sb_line(w, at, n) != 0)
            return -1;
        at += n + (end != NULL);
    }
    w->line = 0;
    return 0;
}

int sb_setup_board(const char *dir, const char *description, char *error, size_t error_size)
{
    struct sb_writer w = {dir, false, 0, error, error_size};
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return sb_fail(&w, "no board folder %s", dir);
    if (sb_pass(&w, description) != 0)
        return -1;
    w.apply = true;
    for (size_t i = 0; i < sizeof SB_RECORD / sizeof SB_RECORD[0]; ++i)
        if (sb_remove(&w, SB_RECORD[i]) != 0)
            return -1;
    return sb_pass(&w, description);
}
