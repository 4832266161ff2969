// SPDX-License-Identifier: MIT
// The MD5 context: start, absorb and finish a message (RFC 1321, steps 1-5).
#include "md5.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// The byte 0x80 and zeros: the first 1 to 64 of them pad the message.
const unsigned char PADDING[MD5_BLOCK_SIZE] = {0x80};

// Bytes of a message of 56 modulo 64 bytes leave room for the bit count.
const uint32_t COUNT_OFFSET = 56;

// A plain memset of a context that is never read again may be dropped by the
// compiler. Stores through volatile lvalues are observable behaviour, so none
// of these may be; each member is stored as its own type. Portable C++,
// unlike the C library's explicit wipes, which not every C library of the
// field has.
template <typename T, std::size_t N> void wipe_array(T (&a)[N])
{
    volatile T *v = a;
    for (std::size_t i = 0; i < N; ++i)
        v[i] = 0;
}

void wipe(Md5_context *ctx)
{
    wipe_array(ctx->state);
    wipe_array(ctx->count);
    wipe_array(ctx->buffer);
    // Nor may later code move above the stores.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void store_le32(unsigned char *p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

} // namespace

void Md5_init(Md5_context *ctx)
{
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xEFCDAB89u;
    ctx->state[2] = 0x98BADCFEu;
    ctx->state[3] = 0x10325476u;
    ctx->count[0] = 0;
    ctx->count[1] = 0;
}

void Md5_update(Md5_context *ctx, const void *data, uint32_t len)
{
    if (len == 0) {
        return; // data may then be null, which memcpy does not allow
    }
    const unsigned char *input = static_cast<const unsigned char *>(data);
    uint32_t buffered = (ctx->count[0] >> 3) & (MD5_BLOCK_SIZE - 1);

    // The bit count is len * 8 over 64 bits: the low word may carry, and the
    // high word also takes the three bits that len * 8 pushes out of 32.
    ctx->count[0] += len << 3;
    if (ctx->count[0] < (len << 3)) {
        ++ctx->count[1];
    }
    ctx->count[1] += len >> 29;

    uint32_t room = MD5_BLOCK_SIZE - buffered;
    uint32_t done = 0;
    if (len >= room) {
        std::memcpy(&ctx->buffer[buffered], input, room);
        Md5_transform(ctx->state, ctx->buffer);
        for (done = room; len - done >= MD5_BLOCK_SIZE; done += MD5_BLOCK_SIZE) {
            Md5_transform(ctx->state, &input[done]);
        }
        buffered = 0;
    }
    std::memcpy(&ctx->buffer[buffered], &input[done], len - done);
}

void Md5_final(unsigned char digest[MD5_DIGEST_SIZE], Md5_context *ctx)
{
    // Taken before the padding, which Md5_update would count too.
    unsigned char bits[8];
    store_le32(&bits[0], ctx->count[0]);
    store_le32(&bits[4], ctx->count[1]);

    const uint32_t buffered = (ctx->count[0] >> 3) & (MD5_BLOCK_SIZE - 1);
    const uint32_t pad = buffered < COUNT_OFFSET ? COUNT_OFFSET - buffered
                                                 : MD5_BLOCK_SIZE + COUNT_OFFSET - buffered;
    Md5_update(ctx, PADDING, pad);
    Md5_update(ctx, bits, sizeof bits);

    for (int i = 0; i < 4; ++i) {
        store_le32(&digest[4 * i], ctx->state[i]);
    }
    wipe(ctx);
}
