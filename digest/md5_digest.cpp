// SPDX-License-Identifier: MIT
// The MD5 of one buffer, with the context on this call's stack.
#include "md5.h"

#include <cstdint>

int Md5_digest(const void *data, size_t len, unsigned char digest[MD5_DIGEST_SIZE])
{
    // Md5_update takes a 32-bit count. Where size_t is wider, the input goes
    // in pieces of whole blocks, so every block is still compressed in place;
    // on the 32-bit target this is a single call.
    const size_t PIECE_MAX = UINT32_MAX & ~static_cast<size_t>(MD5_BLOCK_SIZE - 1);
    const unsigned char *input = static_cast<const unsigned char *>(data);

    Md5_context ctx;
    Md5_init(&ctx);
    do {
        const size_t piece = len < PIECE_MAX ? len : PIECE_MAX;
        Md5_update(&ctx, input, static_cast<uint32_t>(piece));
        input += piece;
        len -= piece;
    } while (len > 0);
    Md5_final(digest, &ctx);
    return 0;
}
