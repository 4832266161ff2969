// Reading a profile file for TinyXML: see sc_profile_file.h.
#include "sc_profile_file.h"

#include "sc_xml_depth.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{

// In place, up to the first NUL; returns the length of the result.
size_t sc_normalise_newlines(char *text)
{
    const char *p = text;
    char *q = text;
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

} // namespace

bool sc_profile_text_read(const char *path, sc_profile_text_t *text)
{
    text->bytes = nullptr;
    text->len = 0;
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    // Room for one byte past the limit tells a file at the limit from a
    // longer one.
    const size_t most = SC_PROFILE_FILE_MAX + 1 + SC_PROFILE_TEXT_PAD;
    // A regular file gets one allocation of its size and one read, the
    // usual case on the device; anything else, or a file that grows
    // meanwhile, doubling pieces up to the limit.
    struct stat st;
    size_t first = 16384;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<uintmax_t>(st.st_size) > SC_PROFILE_FILE_MAX) {
            std::fclose(f);
            errno = EFBIG;
            return false;
        }
        first = static_cast<size_t>(st.st_size) + 1 + SC_PROFILE_TEXT_PAD;
    }
    char *bytes = nullptr;
    size_t len = 0;
    size_t room = 0;
    int error = 0;
    for (;;) {
        // The padding's room stays free at every step, and each read asks for
        // at least one byte more, so that the end of the file shows.
        if (room - len < SC_PROFILE_TEXT_PAD + 1) {
            const size_t grown = room == 0 ? first : (room < most / 2 ? room * 2 : most);
            char *bigger = static_cast<char *>(std::realloc(bytes, grown));
            if (bigger == nullptr) {
                error = ENOMEM;
                break;
            }
            bytes = bigger;
            room = grown;
        }
        const size_t want = room - len - SC_PROFILE_TEXT_PAD;
        const size_t n = std::fread(bytes + len, 1, want, f);
        len += n;
        if (len > SC_PROFILE_FILE_MAX) {
            error = EFBIG;
            break;
        }
        if (n < want) {
            if (std::ferror(f)) {
                error = errno != 0 ? errno : EIO;
            }
            break;
        }
    }
    std::fclose(f);
    if (error != 0) {
        std::free(bytes);
        errno = error;
        return false;
    }
    bytes[len] = '\0';
    text->len = sc_normalise_newlines(bytes);
    std::memset(bytes + text->len, 0, room - text->len);
    text->bytes = bytes;
    return true;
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

sc_profile_status_t sc_profile_load(TiXmlDocument *doc, const char *path)
{
    doc->Clear();
    doc->ClearError();
    sc_profile_text_t text;
    if (!sc_profile_text_read(path, &text)) {
        const int error = errno;
        doc->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                      TIXML_ENCODING_UNKNOWN);
        errno = error;
        return SC_PROFILE_UNREADABLE;
    }
    // TinyXML's parser and its destructor recurse once per level: a document
    // deep enough overflows the stack instead of failing to load.
    if (!sc_xml_depth_within(text.bytes, text.len, SC_XML_DEPTH_MAX)) {
        sc_profile_text_release(&text);
        return SC_PROFILE_TOO_DEEP;
    }
    const bool parsed = sc_profile_text_parse(doc, &text);
    sc_profile_text_release(&text);
    return parsed ? SC_PROFILE_PARSED : SC_PROFILE_NOT_XML;
}
