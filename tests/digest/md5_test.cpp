// SPDX-License-Identifier: MIT
// The MD5 core against RFC 1321's test suite and OpenSSL.
#include "md5.h"

#include "digest_random.h"
#include "md5_oracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Digest = std::array<unsigned char, MD5_DIGEST_SIZE>;

Digest digest_of(const void *data, size_t len)
{
    Digest digest{};
    EXPECT_EQ(Md5_digest(data, len, digest.data()), 0);
    return digest;
}

std::string hex(const Digest &digest)
{
    char text[33];
    for (size_t i = 0; i < digest.size(); ++i) {
        std::snprintf(&text[2 * i], 3, "%02x", digest[i]);
    }
    return std::string(text, 32);
}

// Feeds the bytes to one context in the pieces given by their lengths.
Digest digest_in_pieces(const unsigned char *data, const std::vector<uint32_t> &pieces)
{
    Md5_context ctx;
    Md5_init(&ctx);
    for (uint32_t piece : pieces) {
        Md5_update(&ctx, data, piece);
        data += piece;
    }
    Digest digest{};
    Md5_final(digest.data(), &ctx);
    return digest;
}

struct SuiteCase {
    const char *name;
    const char *message;
    const char *digest;
};

void PrintTo(const SuiteCase &c, std::ostream *os)
{
    *os << c.name;
}

class Md5Rfc1321 : public testing::TestWithParam<SuiteCase>
{
};

TEST_P(Md5Rfc1321, GivesTheSuiteDigest)
{
    const SuiteCase &c = GetParam();
    EXPECT_EQ(hex(digest_of(c.message, std::strlen(c.message))), c.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Suite, Md5Rfc1321,
    testing::Values(
        SuiteCase{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        SuiteCase{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        SuiteCase{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        SuiteCase{"message_digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        SuiteCase{"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        SuiteCase{"alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                  "d174ab98d277d9f5a5611c2c9f419d9f"},
        SuiteCase{"digits",
                  "1234567890123456789012345678901234567890"
                  "1234567890123456789012345678901234567890",
                  "57edf4a22be3c955ac49da2e2107b67a"}),
    [](const testing::TestParamInfo<SuiteCase> &info) { return std::string(info.param.name); });

// Lengths 0 to 300 cross every padding case: the count fits in the last
// block (below 56 buffered) or needs a block of its own, at and around each
// block boundary.
TEST(Md5, MatchesEvpAtEveryLengthUpTo300)
{
    const std::vector<unsigned char> buffer = digest_random_bytes(300 + 8);
    for (uint32_t len = 0; len <= 300; ++len) {
        // Odd start addresses too: whole blocks are read where they lie.
        const unsigned char *data = buffer.data() + len % 8;
        const Digest expected = evp_md5(data, len);
        EXPECT_EQ(digest_of(data, len), expected) << "len " << len;

        const uint32_t split = static_cast<uint32_t>(digest_random_size(0, len));
        EXPECT_EQ(digest_in_pieces(data, {split, len - split}), expected)
            << "len " << len << " split " << split;
        EXPECT_EQ(digest_in_pieces(data, std::vector<uint32_t>(len, 1)), expected)
            << "len " << len << " byte by byte";
    }
}

TEST(Md5, MatchesEvpOnAMebibyteWholeAndInRandomPieces)
{
    const uint32_t MIB = 1u << 20;
    const std::vector<unsigned char> buffer = digest_random_bytes(MIB);
    const Digest expected = evp_md5(buffer.data(), MIB);
    EXPECT_EQ(digest_of(buffer.data(), MIB), expected);

    std::vector<uint32_t> pieces;
    for (uint32_t left = MIB; left > 0;) {
        // Empty pieces, part blocks and runs of several whole blocks.
        const uint32_t piece = static_cast<uint32_t>(digest_random_size(0, std::min(left, 700u)));
        pieces.push_back(piece);
        left -= piece;
    }
    EXPECT_EQ(digest_in_pieces(buffer.data(), pieces), expected);
}

TEST(Md5, FinalWipesTheWholeContext)
{
    // With and without a buffered remainder, and with the count in its own block.
    for (uint32_t len : {0u, 3u, 55u, 56u, 64u, 100u}) {
        const std::vector<unsigned char> message = digest_random_bytes(len);
        Md5_context ctx;
        Md5_init(&ctx);
        Md5_update(&ctx, message.data(), len);
        Digest digest{};
        Md5_final(digest.data(), &ctx);

        const Md5_context zero{};
        EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0) << "len " << len;
        EXPECT_EQ(digest, evp_md5(message.data(), len)) << "len " << len;
    }
}

// 2^29 bytes would be needed to reach it honestly; start from a count just
// short of 2^32 bits instead.
TEST(Md5, BitCountCarriesIntoTheHighWord)
{
    Md5_context ctx{};
    Md5_init(&ctx);
    ctx.count[0] = 0xFFFFFFF8u;
    const unsigned char byte = 0x61;
    Md5_update(&ctx, &byte, 1);
    EXPECT_EQ(ctx.count[0], 0u);
    EXPECT_EQ(ctx.count[1], 1u);
}

} // namespace
