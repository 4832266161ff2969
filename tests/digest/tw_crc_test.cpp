// SPDX-License-Identifier: MIT
// tw_gen_crc against zlib's crc32 and a bit-at-a-time reference of its table.
#include "tw_crc.h"
#include "tw_crc_table.h"

#include "digest_random.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// The base library finds the routine by its type-encoded name, so these
// parameter types must never drift (to uint32_t, say).
static_assert(std::is_same_v<decltype(&tw_gen_crc),
                             unsigned long (*)(unsigned long, const char *, unsigned long)>);

namespace
{

const uint32_t MASK32 = 0xFFFFFFFFu;

const char *as_chars(const unsigned char *bytes)
{
    return reinterpret_cast<const char *>(bytes);
}

// zlib applies both inversions itself, so from any seed the raw running value
// is the inverse of zlib's CRC started from the inverted seed.
uint32_t zlib_raw(uint32_t seed, const unsigned char *data, size_t len)
{
    return ~static_cast<uint32_t>(crc32_z(~seed & MASK32, data, len));
}

TEST(CrcTable, IsTheReflectedTableOfThePolynomial)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t expected = i;
        for (int bit = 0; bit < 8; ++bit) {
            expected = (expected >> 1) ^ ((expected & 1u) ? 0xEDB88320u : 0u);
        }
        EXPECT_EQ(TW_CRC_TABLE[i], expected) << "entry " << i;
    }
    // Published entries, so that the reference above is checked too.
    EXPECT_EQ(TW_CRC_TABLE[1], 0x77073096u);
    EXPECT_EQ(TW_CRC_TABLE[2], 0xEE0E612Cu);
    EXPECT_EQ(TW_CRC_TABLE[3], 0x990951BAu);
    EXPECT_EQ(TW_CRC_TABLE[255], 0x2D02EF8Du);
}

struct CheckValue {
    const char *name;
    uint32_t seed;
    const char *bytes;
    uint32_t expected;
};

void PrintTo(const CheckValue &c, std::ostream *os)
{
    *os << c.name;
}

class CrcCheckValue : public testing::TestWithParam<CheckValue>
{
};

TEST_P(CrcCheckValue, GivesPublishedValue)
{
    const CheckValue &c = GetParam();
    EXPECT_EQ(tw_gen_crc(c.seed, c.bytes, std::strlen(c.bytes)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Published, CrcCheckValue,
                         testing::Values(
                             // ~0x340BC6D9 is 0xCBF43926, the standard CRC-32 check value.
                             CheckValue{"check_string", 0xFFFFFFFFu, "123456789", 0x340BC6D9u},
                             CheckValue{"abc_from_zero", 0u, "abc", 0xCA6598D0u},
                             CheckValue{"abc_from_ones", 0xFFFFFFFFu, "abc", 0xCADBBE3Du},
                             // A signed char would index the table at -1.
                             CheckValue{"high_byte", 0u, "\xFF", 0x2D02EF8Du},
                             CheckValue{"no_bytes", 0x12345678u, "", 0x12345678u}),
                         [](const testing::TestParamInfo<CheckValue> &info) {
                             return std::string(info.param.name);
                         });

TEST(Crc, NullDataReturnsSeedWhateverTheLength)
{
    for (unsigned long len : {0ul, 1ul, 4096ul, ULONG_MAX}) {
        EXPECT_EQ(tw_gen_crc(0xA5A5A5A5ul, nullptr, len), 0xA5A5A5A5ul) << "len " << len;
    }
}

TEST(Crc, TwoCallsEqualOneAtEverySplitAndSeed)
{
    const char message[] = "123456789";
    const unsigned long len = sizeof message - 1;
    for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x80000001u, digest_random_u32()}) {
        const unsigned long whole = tw_gen_crc(seed, message, len);
        for (unsigned long split = 0; split <= len; ++split) {
            const unsigned long first = tw_gen_crc(seed, message, split);
            EXPECT_EQ(tw_gen_crc(first, message + split, len - split), whole)
                << "seed " << seed << " split " << split;
        }
    }
}

TEST(Crc, MatchesZlibAtEveryLengthUpTo300)
{
    // Spare bytes in front, so the data also starts at odd addresses.
    const std::vector<unsigned char> buffer = digest_random_bytes(300 + 8);
    for (size_t len = 0; len <= 300; ++len) {
        const unsigned char *data = buffer.data() + len % 8;
        const uint32_t standard = ~tw_gen_crc(0xFFFFFFFFul, as_chars(data), len) & MASK32;
        EXPECT_EQ(standard, crc32_z(0, data, len)) << "len " << len;

        const uint32_t seed = digest_random_u32();
        EXPECT_EQ(tw_gen_crc(seed, as_chars(data), len), zlib_raw(seed, data, len))
            << "len " << len << " seed " << seed;
    }
}

TEST(Crc, MatchesZlibOnLargeBuffersFedInRandomPieces)
{
    const size_t MIB = 1u << 20;
    for (size_t size : {MIB, digest_random_size(1, MIB), digest_random_size(1, MIB)}) {
        const std::vector<unsigned char> buffer = digest_random_bytes(size);
        const uint32_t seed = digest_random_u32();
        unsigned long crc = seed;
        for (size_t at = 0; at < size;) {
            const size_t piece = digest_random_size(0, std::min<size_t>(size - at, 70000));
            crc = tw_gen_crc(crc, as_chars(buffer.data() + at), piece);
            at += piece;
        }
        EXPECT_EQ(crc, zlib_raw(seed, buffer.data(), size)) << "size " << size;
    }
}

// On the 32-bit target there are no high bits; on a 64-bit host they must not
// leak into the value or the result.
TEST(Crc, HighBitsOfTheSeedAreDropped)
{
    if (sizeof(unsigned long) <= 4) {
        GTEST_SKIP() << "unsigned long has no bits above 32 here";
    }
    const unsigned long high = ~static_cast<unsigned long>(MASK32);
    for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        EXPECT_EQ(tw_gen_crc(high | seed, "abc", 3), tw_gen_crc(seed, "abc", 3));
        EXPECT_EQ(tw_gen_crc(high | seed, "abc", 0), seed);
        EXPECT_EQ(tw_gen_crc(high | seed, nullptr, 3), seed);
    }
}

} // namespace
