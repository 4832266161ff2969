// SPDX-License-Identifier: MIT
// Hex renderings of the MD5 of a string. Digits come from a table rather than
// "%02x"/"%02X" conversions: the same bytes, at a fraction of the cost on
// short strings.
#include "md5_hex.h"

#include "md5.h"

#include <cstring>

namespace
{

const size_t LOWER_OUT_SIZE = 64;
const size_t UPPER_OUT_SIZE = 32;

const char LOWER_DIGITS[] = "0123456789abcdef";
const char UPPER_DIGITS[] = "0123456789ABCDEF";

// Writes the 32 hex digits of the string's digest to out, nothing else.
void write_hex_digest(const char *str, const char *digits, char *out)
{
    unsigned char digest[MD5_DIGEST_SIZE];
    Md5_digest(str, std::strlen(str), digest);
    for (size_t i = 0; i < MD5_DIGEST_SIZE; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0F];
    }
}

} // namespace

int Md5_encode_string(const char *str, char *out)
{
    // The zeros after the 32 digits terminate them as a string.
    std::memset(out, 0, LOWER_OUT_SIZE);
    if (str == nullptr || str[0] == '\0') {
        return -1;
    }
    write_hex_digest(str, LOWER_DIGITS, out);
    return 0;
}

int Md5_encode_string_upper(const char *str, char *out)
{
    std::memset(out, 0, UPPER_OUT_SIZE);
    if (str == nullptr || str[0] == '\0') {
        return -1;
    }
    // All 32 digits fill the field; there is no room for a terminator.
    write_hex_digest(str, UPPER_DIGITS, out);
    return 0;
}
