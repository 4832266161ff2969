// SPDX-License-Identifier: MIT
// The escaping of texts for the plain and the JSON dump, and the shortest
// exact form of a double (see escape.h).
#include "sc_dump/escape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

bool sc_dump_is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::string sc_dump_hex_escape(const char *prefix, unsigned char c)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%s%02x", prefix, static_cast<unsigned int>(c));
    return buf;
}

// The code point of the n-byte valid UTF-8 sequence at p when it is a
// control (C0, DEL, C1), else -1.
long sc_dump_control(const unsigned char *p, size_t n)
{
    if (n == 1 && (p[0] < 0x20 || p[0] == 0x7F)) {
        return p[0];
    }
    if (n == 2 && p[0] == 0xC2 && p[1] < 0xA0) {
        return p[1]; // U+0080..U+009F
    }
    return -1;
}

} // namespace

size_t sc_dump_utf8_length(const unsigned char *p, size_t left)
{
    if (left == 0) {
        return 0;
    }
    const unsigned char c = p[0];
    if (c < 0x80) {
        return 1;
    }
    size_t length;
    unsigned char low = 0x80; // bounds of the second byte
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) {
            low = 0xA0; // shorter forms exist
        } else if (c == 0xED) {
            high = 0x9F; // U+D800..U+DFFF are surrogates
        }
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) {
            low = 0x90;
        } else if (c == 0xF4) {
            high = 0x8F; // past U+10FFFF
        }
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (!sc_dump_is_continuation(p[i])) {
            return 0;
        }
    }
    return length;
}

bool sc_dump_is_utf8(const char *text, size_t length)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; i < length;) {
        const size_t n = sc_dump_utf8_length(p + i, length - i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string sc_dump_plain_text(const char *text, size_t length)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    std::string out;
    for (size_t i = 0; i < length;) {
        const size_t n = sc_dump_utf8_length(p + i, length - i);
        if (n == 0 || sc_dump_control(p + i, n) >= 0) {
            // Each byte of a control on its own, so that the bytes restore.
            for (size_t b = 0; b < (n == 0 ? 1 : n); ++b) {
                out += sc_dump_hex_escape("\\x", p[i + b]);
            }
            i += n == 0 ? 1 : n;
        } else if (p[i] == '\\') {
            out += "\\\\";
            i += 1;
        } else {
            out.append(text + i, n);
            i += n;
        }
    }
    return out;
}

std::string sc_dump_quoted(const std::string &text)
{
    return "\"" + sc_dump_plain_text(text.data(), text.size()) + "\"";
}

std::string sc_dump_json_text(const char *text, size_t length)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    std::string out = "\"";
    for (size_t i = 0; i < length;) {
        const size_t n = sc_dump_utf8_length(p + i, length - i);
        if (n == 0) {
            out += sc_dump_hex_escape("\\udc", p[i]);
            i += 1;
        } else if (sc_dump_control(p + i, n) >= 0) {
            out +=
                sc_dump_hex_escape("\\u00", static_cast<unsigned char>(sc_dump_control(p + i, n)));
            i += n;
        } else if (p[i] == '"' || p[i] == '\\') {
            out += '\\';
            out += text[i];
            i += 1;
        } else {
            out.append(text + i, n);
            i += n;
        }
    }
    return out + "\"";
}

std::string sc_dump_double(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // 17 significant digits always read back exactly; fewer usually do, and
    // read better (0.1 rather than 0.10000000000000001).
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof(buf), "%.*g", digits, value);
        const double back = std::strtod(buf, nullptr);
        if (std::memcmp(&back, &value, sizeof(value)) == 0) {
            break;
        }
    }
    // A whole number still reads as floating point, and -0 keeps its sign.
    if (std::strpbrk(buf, ".e") == nullptr) {
        std::strcat(buf, ".0");
    }
    return buf;
}
