// SPDX-License-Identifier: MIT
// The XML reading of an attribute value (see xml_value.h).
#include "sc_dump/xml_value.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Appends the UTF-8 form of code point cp.
void sc_dump_put_utf8(uint32_t cp, std::string *out)
{
    // The first byte marks the length and takes the top bits, and each later byte takes six more.
    // For 0xE9 the second branch writes 0xC0 | 3 and 0x80 | 0x29, so C3 A9. The last branch has no
    // upper check of its own: the caller must have refused anything past 0x10FFFF.
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// XML 1.0's Char production.
bool sc_dump_is_xml_char(uint32_t cp)
{
    // The gaps refuse the surrogates D800 to DFFF, FFFE, FFFF, and the control characters other
    // than tab, LF and CR, zero included.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

} // namespace

bool sc_dump_xml_unescape(const std::string &value, std::string *text)
{
    static const struct {
        const char *name;
        char ch;
    } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    // Filled as the value is read, so after a false return it holds only the part before the bad
    // reference. It must not be the same string as value, which this would empty.
    text->clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            *text += value[i];
            continue;
        }
        const size_t semicolon = value.find(';', i);
        if (semicolon == std::string::npos) {
            return false;
        }
        const std::string name = value.substr(i + 1, semicolon - i - 1);
        // The loop's own step then passes the semicolon. What a reference yields is not read
        // again: "&amp;lt;" gives "&lt;", not "<".
        i = semicolon;
        bool known = false;
        for (const auto &p : predefined) {
            if (name == p.name) {
                *text += p.ch;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        // Only a small x marks hex. "#X41" and a bare "#x" are taken as decimal and fail on the
        // letter.
        const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
        const size_t digits = hex ? 2 : 1;
        const char *alphabet = hex ? "0123456789abcdefABCDEF" : "0123456789";
        if (name.size() <= digits || name[0] != '#' ||
            name.find_first_not_of(alphabet, digits) != std::string::npos) {
            return false;
        }
        // Past seven hex or eight decimal digits no code point is left.
        const std::string number =
            name.substr(name.find_first_not_of('0', digits) == std::string::npos
                            ? name.size() - 1
                            : name.find_first_not_of('0', digits));
        // With leading zeros gone the length bounds the number, so it fits 32 bits without
        // wrapping. All zeros keep one digit, and the zero is refused below.
        if (number.size() > (hex ? 7u : 8u)) {
            return false;
        }
        const uint32_t cp =
            static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, hex ? 16 : 10));
        if (!sc_dump_is_xml_char(cp)) {
            return false;
        }
        sc_dump_put_utf8(cp, text);
    }
    return true;
}
