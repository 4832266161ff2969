// SPDX-License-Identifier: MIT
// Character references read otherwise on the device (see char_ref.h).
#include "sc_dump/char_ref.h"

#include <cstdint>

#include <tinyxml.h>

namespace
{

// TinyXML drops a code from here on in UTF-8.
const uint64_t SC_DUMP_TINYXML_CODE_END = 0x200000;

// TinyXML's sum of a decimal reference's digits, from the last one back,
// each digit times a 32-bit place value; false where a byte is no digit.
bool sc_dump_tinyxml_sum(const std::string &digits, uint64_t *sum)
{
    *sum = 0;
    uint32_t place = 1;
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] < '0' || digits[i] > '9') {
            return false;
        }
        *sum += static_cast<uint32_t>(place * static_cast<uint32_t>(digits[i] - '0'));
        place *= 10;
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
    // TinyXML's walk through the value: a character at a time, as many
    // bytes as its first one says, so that a '&' inside one starts nothing.
    // A reference runs to the first ';' and its digits are those after the
    // last '#' before it, whatever lies between.
    size_t at = 0;
    while (at < written.size()) {
        const int step = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(written[at])];
        if (step == 0) {
            return "";
        }
        if (step > 1 || written.compare(at, 2, "&#") != 0 || at + 2 >= written.size()) {
            at += static_cast<size_t>(step);
            continue;
        }
        const size_t end = written.find(';', at + 2);
        if (end == std::string::npos) {
            return "";
        }
        // A hexadecimal one's places past 32 bits are 0 on both.
        const size_t hash = written.rfind('#', end - 1);
        uint64_t sum;
        if (written[at + 2] != 'x' &&
            sc_dump_tinyxml_sum(written.substr(hash + 1, end - hash - 1), &sum) &&
            // Past 32 bits here, a character there.
            sum > UINT32_MAX && (sum & UINT32_MAX) < SC_DUMP_TINYXML_CODE_END) {
            return written.substr(at, end + 1 - at);
        }
        at = end + 1;
    }
    return "";
}
