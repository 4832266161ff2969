// SPDX-License-Identifier: MIT
#include "sb_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

std::string sb_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up `args`, so the second pass needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        // One extra byte takes the terminating null, which is then cut off: "E%d" with 5 measures
        // 2, grows to 3 and ends as 2.
        text.resize((size_t)size + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize((size_t)size);
    }
    va_end(again);
    return text;
}

std::string sb_outcome(int err)
{
    if (err == 0)
        return "ok";
    const char *name = strerrorname_np(err);
    return name != nullptr ? std::string(name) : sb_format("E%d", err);
}

namespace
{

// Not isxdigit(): the program's locale has no say in the notation.
bool is_hex_digit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string sb_c_quote(const void *bytes, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    std::string text = "\"";
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = p[i];
        // -1 after the last byte matches no digit range, so the short escape is used there.
        const int next = i + 1 < size ? p[i + 1] : -1;
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\0':
            text += next >= '0' && next <= '7' ? "\\000" : "\\0";
            break;
        default:
            // Byte 0x01 before 'a' becomes \001a, since C would read \x01a as one escape.
            if (c >= 0x20 && c < 0x7f)
                text += (char)c;
            else if (is_hex_digit(next))
                text += sb_format("\\%03o", c);
            else
                text += sb_format("\\x%02x", c);
        }
    }
    text += '"';
    return text;
}
