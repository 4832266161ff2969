// SPDX-License-Identifier: MIT
// Reading a profile file for TinyXML: see sc_profile_file.h.
#include "sc_profile_file.h"

#include "sc_profile_stat.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A regular file whose size says 0 (as those of /proc do) is read in pieces
// that grow from this one.
const size_t SC_PROFILE_FIRST_PIECE = 4096;

// call() (a system call: -1 and errno on failure), again while interrupted,
// up to SC_PROFILE_INTERRUPTIONS_MAX times in a row.
template <typename Call> auto sc_uninterrupted(Call call) -> decltype(call())
{
    for (int interruptions = 0;; ++interruptions) {
        const auto result = call();
        if (result >= 0 || errno != EINTR || interruptions == SC_PROFILE_INTERRUPTIONS_MAX) {
            return result;
        }
    }
}

// In place, up to the first NUL; returns the length of the result.
size_t sc_normalise_newlines(char *text)
{
    // Most profiles hold no CR at all; the bytes before the first one stay.
    char *first = std::strchr(text, '\r');
    if (first == nullptr) {
        return std::strlen(text);
    }
    const char *p = first;
    char *q = first;
    while (*p != '\0') {
        if (*p == '\r') {
            *q++ = '\n';
            ++p;
            if (*p == '\n') {
                ++p;
            }
        } else {
            *q++ = *p++;
        }
    }
    return static_cast<size_t>(q - text);
}

bool sc_refuse_unreadable(sc_profile_refusal_t *why, int error)
{
    why->status = SC_PROFILE_UNREADABLE;
    why->error = error;
    errno = error;
    return false;
}

bool sc_refuse_not_regular(sc_profile_refusal_t *why, uint32_t type)
{
    why->status = SC_PROFILE_NOT_REGULAR;
    why->file_type = type;
    errno = S_ISDIR(type) ? EISDIR : EINVAL;
    return false;
}

bool sc_refuse_over_bound(sc_profile_refusal_t *why, sc_profile_bound_t bound, size_t found)
{
    why->status = SC_PROFILE_OVER_BOUND;
    why->bound = bound;
    why->found = found;
    errno = EFBIG;
    return false;
}

// Reads fd to its end into a buffer of its own, at most SC_PROFILE_BYTES_MAX
// bytes, with room for the padding after them.
bool sc_read_all(int fd, size_t size_hint, char **out, size_t *out_len, size_t *out_room,
                 sc_profile_refusal_t *why)
{
    // Room for one byte past the size shows where the file ends, or that it
    // grew meanwhile; room for one byte past the limit tells a file at the
    // limit from a longer one.
    const size_t most = SC_PROFILE_BYTES_MAX + 1;
    size_t room = size_hint > 0 ? size_hint + 1 : SC_PROFILE_FIRST_PIECE;
    if (room > most) {
        room = most;
    }
    char *bytes = static_cast<char *>(std::malloc(room + SC_PROFILE_TEXT_PAD));
    if (bytes == nullptr) {
        return sc_refuse_unreadable(why, ENOMEM);
    }
    size_t len = 0;
    for (;;) {
        if (len == room) {
            if (len > SC_PROFILE_BYTES_MAX) {
                std::free(bytes);
                return sc_refuse_over_bound(why, SC_PROFILE_BOUND_BYTES, len);
            }
            const size_t grown = room < most / 2 ? room * 2 : most;
            char *bigger = static_cast<char *>(std::realloc(bytes, grown + SC_PROFILE_TEXT_PAD));
            if (bigger == nullptr) {
                std::free(bytes);
                return sc_refuse_unreadable(why, ENOMEM);
            }
            bytes = bigger;
            room = grown;
        }
        const ssize_t n = sc_uninterrupted([&] { return read(fd, bytes + len, room - len); });
        if (n < 0) {
            const int error = errno;
            std::free(bytes);
            return sc_refuse_unreadable(why, error);
        }
        if (n == 0) {
            break;
        }
        len += static_cast<size_t>(n);
    }
    *out = bytes;
    *out_len = len;
    *out_room = room;
    return true;
}

// Opens path for reading when it is a regular file, checked before the open
// and again on what was opened: the descriptor, with *st the opened file's
// type and size; or -1, with *why filled in and errno set.
int sc_profile_open(const char *path, sc_profile_stat_t *st, sc_profile_refusal_t *why)
{
    // Opening a device can act on it (a watchdog starts counting down, a
    // terminal becomes the controlling one of a session leader): only a
    // regular file, the symbolic links on the way followed, is opened.
    if (sc_uninterrupted([&] { return sc_profile_stat(path, st); }) != 0) {
        sc_refuse_unreadable(why, errno);
        return -1;
    }
    if (!S_ISREG(st->type)) {
        sc_refuse_not_regular(why, st->type);
        return -1;
    }
    // The name can lead elsewhere by the time of the open, so the open itself
    // must not wait (on a FIFO's writer) nor take a terminal, and what it
    // opened is checked again.
    const int fd =
        sc_uninterrupted([&] { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        sc_refuse_unreadable(why, errno);
        return -1;
    }
    if (sc_uninterrupted([&] { return sc_profile_fstat(fd, st); }) != 0) {
        const int error = errno;
        close(fd);
        sc_refuse_unreadable(why, error);
        return -1;
    }
    if (!S_ISREG(st->type)) {
        close(fd);
        sc_refuse_not_regular(why, st->type);
        return -1;
    }
    return fd;
}

// sc_profile_text_read, and where raw is not null a copy of the file's bytes
// as read.
bool sc_text_read(const char *path, sc_profile_text_t *text, sc_profile_refusal_t *why,
                  std::string *raw)
{
    text->bytes = nullptr;
    text->len = 0;
    sc_profile_refusal_t ignored;
    if (why == nullptr) {
        why = &ignored;
    }
    std::memset(why, 0, sizeof *why);

    sc_profile_stat_t st;
    const int fd = sc_profile_open(path, &st, why);
    if (fd < 0) {
        return false;
    }
    if (st.size > SC_PROFILE_BYTES_MAX) {
        close(fd);
        // A size that size_t cannot count is reported as the most it can.
        const size_t found = st.size < SIZE_MAX ? static_cast<size_t>(st.size) : SIZE_MAX;
        return sc_refuse_over_bound(why, SC_PROFILE_BOUND_BYTES, found);
    }
    char *bytes;
    size_t len;
    size_t room;
    const bool whole = sc_read_all(fd, static_cast<size_t>(st.size), &bytes, &len, &room, why);
    close(fd);
    if (!whole) {
        return false;
    }
    if (raw != nullptr) {
        try {
            raw->assign(bytes, len);
        } catch (...) {
            std::free(bytes);
            throw;
        }
    }
    bytes[len] = '\0';
    len = sc_normalise_newlines(bytes);
    std::memset(bytes + len, 0, room + SC_PROFILE_TEXT_PAD - len);
    sc_profile_bound_t bound;
    size_t found;
    if (!sc_profile_counts_within(bytes, len, &bound, &found)) {
        std::free(bytes);
        return sc_refuse_over_bound(why, bound, found);
    }
    text->bytes = bytes;
    text->len = len;
    return true;
}

} // namespace

bool sc_profile_text_read(const char *path, sc_profile_text_t *text, sc_profile_refusal_t *why)
{
    return sc_text_read(path, text, why, nullptr);
}

void sc_profile_text_release(sc_profile_text_t *text)
{
    std::free(text->bytes);
    text->bytes = nullptr;
    text->len = 0;
}

bool sc_profile_text_parse(TiXmlDocument *doc, const sc_profile_text_t *text)
{
    doc->Clear();
    doc->Parse(text->bytes, nullptr, TIXML_DEFAULT_ENCODING);
    return !doc->Error();
}

sc_profile_status_t sc_profile_load(TiXmlDocument *doc, const char *path, sc_profile_refusal_t *why)
{
    return sc_profile_load_keeping(doc, path, why, nullptr, nullptr);
}

sc_profile_status_t sc_profile_load_keeping(TiXmlDocument *doc, const char *path,
                                            sc_profile_refusal_t *why, std::string *raw,
                                            std::string *parsed)
{
    doc->Clear();
    doc->ClearError();
    sc_profile_refusal_t refusal;
    sc_profile_text_t text;
    if (!sc_text_read(path, &text, &refusal, raw)) {
        if (why != nullptr) {
            *why = refusal;
        }
        return refusal.status;
    }
    // The text goes back however the parse ends, a std::bad_alloc included.
    struct sc_text_owner_t {
        sc_profile_text_t *text;
        ~sc_text_owner_t() { sc_profile_text_release(text); }
    } owner{&text};
    if (parsed != nullptr) {
        parsed->assign(text.bytes, text.len);
    }
    return sc_profile_text_parse(doc, &text) ? SC_PROFILE_PARSED : SC_PROFILE_NOT_XML;
}
