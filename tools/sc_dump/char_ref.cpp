// SPDX-License-Identifier: MIT
// Character references read otherwise on the device (see char_ref.h).
#include "sc_dump/char_ref.h"

#include <cstdint>

namespace
{

// TinyXML drops a code from here on in UTF-8.
const uint64_t SC_DUMP_TINYXML_CODE_END = 0x200000;

// The digit's value in base (10 or 16), or -1.
int sc_dump_digit(char c, unsigned base)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// TinyXML's sum of the digits from first to last, from the last one back,
// each digit times a 32-bit place value; false where a byte is no digit.
bool sc_dump_tinyxml_sum(const std::string &digits, unsigned base, uint64_t *sum)
{
    *sum = 0;
    uint32_t place = 1;
    for (size_t i = digits.size(); i-- > 0;) {
        const int digit = sc_dump_digit(digits[i], base);
        if (digit < 0) {
            return false;
        }
        *sum += static_cast<uint32_t>(place * static_cast<uint32_t>(digit));
        place *= base;
    }
    return true;
}

} // namespace

std::string sc_dump_char_ref_misread(const std::string &written)
{
    // Where long is the device's width, this machine's reading is its.
    if (sizeof(unsigned long) <= sizeof(uint32_t)) {
        return "";
    }
    for (size_t at = written.find("&#"); at != std::string::npos; at = written.find("&#", at + 1)) {
        const size_t end = written.find(';', at);
        if (end == std::string::npos) {
            return "";
        }
        const bool hex = at + 2 < end && written[at + 2] == 'x';
        const size_t from = at + 2 + hex;
        uint64_t sum;
        if (from == end ||
            !sc_dump_tinyxml_sum(written.substr(from, end - from), hex ? 16 : 10, &sum)) {
            continue;
        }
        // Past 32 bits here, a character there.
        if (sum > UINT32_MAX && (sum & UINT32_MAX) < SC_DUMP_TINYXML_CODE_END) {
            return written.substr(at, end + 1 - at);
        }
    }
    return "";
}
