// SPDX-License-Identifier: MIT
// One byte per step through the table: small, and the same on every processor.
#include "tw_crc.h"

#include "tw_crc_table.h"

#include <cstdint>

unsigned long tw_gen_crc(unsigned long crc, const char *data, unsigned long len)
{
    // 32-bit arithmetic, so that a host with a 64-bit unsigned long gets the
    // target's value.
    uint32_t value = static_cast<uint32_t>(crc);
    if (data == nullptr) {
        return value;
    }
    // Bytes 0x80-0xFF must index the table as 128-255, not as negative chars.
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
    for (unsigned long i = 0; i < len; ++i) {
        value = TW_CRC_TABLE[(value ^ bytes[i]) & 0xFFu] ^ (value >> 8);
    }
    return value;
}
