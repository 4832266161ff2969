// SPDX-License-Identifier: MIT
// The MD5 compression of one 64-byte block (RFC 1321, step 4).
//
// The 64 steps are written once over constant tables and unrolled by the
// compiler, so the constants fold into the code as in a hand-written
// version.
#include "md5.h"

#include <cstdint>

namespace
{

// T[i] of RFC 1321: the integer part of 2^32 * |sin(i + 1)|.
const uint32_t STEP_CONSTANT[64] = {
    0xD76AA478u, 0xE8C7B756u, 0x242070DBu, 0xC1BDCEEEu, 0xF57C0FAFu, 0x4787C62Au, 0xA8304613u,
    0xFD469501u, 0x698098D8u, 0x8B44F7AFu, 0xFFFF5BB1u, 0x895CD7BEu, 0x6B901122u, 0xFD987193u,
    0xA679438Eu, 0x49B40821u, 0xF61E2562u, 0xC040B340u, 0x265E5A51u, 0xE9B6C7AAu, 0xD62F105Du,
    0x02441453u, 0xD8A1E681u, 0xE7D3FBC8u, 0x21E1CDE6u, 0xC33707D6u, 0xF4D50D87u, 0x455A14EDu,
    0xA9E3E905u, 0xFCEFA3F8u, 0x676F02D9u, 0x8D2A4C8Au, 0xFFFA3942u, 0x8771F681u, 0x6D9D6122u,
    0xFDE5380Cu, 0xA4BEEA44u, 0x4BDECFA9u, 0xF6BB4B60u, 0xBEBFBC70u, 0x289B7EC6u, 0xEAA127FAu,
    0xD4EF3085u, 0x04881D05u, 0xD9D4D039u, 0xE6DB99E5u, 0x1FA27CF8u, 0xC4AC5665u, 0xF4292244u,
    0x432AFF97u, 0xAB9423A7u, 0xFC93A039u, 0x655B59C3u, 0x8F0CCC92u, 0xFFEFF47Du, 0x85845DD1u,
    0x6FA87E4Fu, 0xFE2CE6E0u, 0xA3014314u, 0x4E0811A1u, 0xF7537E82u, 0xBD3AF235u, 0x2AD7D2BBu,
    0xEB86D391u,
};

// Left rotations of the four steps that repeat through each round.
const unsigned ROTATION[4][4] = {
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
};

// Message word of step k within round r: word (START + STRIDE * k) mod 16.
const unsigned WORD_START[4] = {0, 1, 5, 0};
const unsigned WORD_STRIDE[4] = {1, 5, 3, 7};

inline uint32_t rotate_left(uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}

// Little-endian byte by byte, so the digest is the same on any processor; the
// compiler merges the four loads where the processor allows it.
inline uint32_t load_le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The round functions F, G, H and I of RFC 1321 in forms with fewer
// operations. G's two halves have no bit in common, so they are added: the
// half without b can then be summed before b is ready.
inline uint32_t round_function(unsigned round, uint32_t b, uint32_t c, uint32_t d)
{
    switch (round) {
    case 0:
        return d ^ (b & (c ^ d));
    case 1:
        return (c & ~d) + (b & d);
    case 2:
        return b ^ c ^ d;
    default:
        return c ^ (b | ~d);
    }
}

} // namespace

void Md5_transform(uint32_t state[4], const unsigned char block[MD5_BLOCK_SIZE])
{
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];

#pragma GCC unroll 64
    for (unsigned step = 0; step < 64; ++step) {
        const unsigned round = step / 16;
        const unsigned word = (WORD_START[round] + WORD_STRIDE[round] * (step % 16)) % 16;
        const uint32_t sum =
            a + STEP_CONSTANT[step] + load_le32(block + 4 * word) + round_function(round, b, c, d);
        a = d;
        d = c;
        c = b;
        b = b + rotate_left(sum, ROTATION[round][step % 4]);
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}
