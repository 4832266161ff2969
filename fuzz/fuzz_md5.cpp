// SPDX-License-Identifier: MIT
// Md5_update fed one message in arbitrary pieces, empty ones included, must
// give the digest of Md5_digest over the whole, which must be OpenSSL's; and
// Md5_final leaves nothing of the message in the context.
#include "fuzz_check.h"
#include "md5.h"

#include <cstdint>
#include <cstring>
#include <openssl/evp.h>

namespace
{

// Piece lengths come from a generator seeded by the input's first bytes, so
// that the whole input stays the message and the fuzzer can still steer the
// cuts.
uint64_t next(uint64_t *state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint64_t seed = 0;
    std::memcpy(&seed, data, size < sizeof seed ? size : sizeof seed);

    unsigned char whole[MD5_DIGEST_SIZE];
    FUZZ_CHECK(Md5_digest(data, size, whole) == 0);

    unsigned char oracle[EVP_MAX_MD_SIZE];
    unsigned int oracle_len = 0;
    FUZZ_CHECK(EVP_Digest(data, size, oracle, &oracle_len, EVP_md5(), nullptr) == 1);
    FUZZ_CHECK(oracle_len == MD5_DIGEST_SIZE);
    FUZZ_CHECK(std::memcmp(whole, oracle, MD5_DIGEST_SIZE) == 0);

    Md5_context ctx;
    Md5_init(&ctx);
    size_t done = 0;
    while (done < size) {
        const uint64_t r = next(&seed);
        // Around the block size: empty pieces, short ones, whole blocks and
        // more.
        size_t piece = static_cast<size_t>(r % (3 * MD5_BLOCK_SIZE + 2));
        if (piece > size - done) {
            piece = size - done;
        }
        // An empty piece may come with no buffer at all.
        Md5_update(&ctx, piece == 0 && (r & 0x100000) ? nullptr : data + done,
                   static_cast<uint32_t>(piece));
        done += piece;
    }
    unsigned char pieces[MD5_DIGEST_SIZE];
    Md5_final(pieces, &ctx);
    FUZZ_CHECK(std::memcmp(pieces, whole, MD5_DIGEST_SIZE) == 0);

    static const Md5_context zero = {};
    FUZZ_CHECK(std::memcmp(&ctx, &zero, sizeof ctx) == 0);
    return 0;
}
