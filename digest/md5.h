// SPDX-License-Identifier: MIT
// MD5 message digest (RFC 1321): init, update and final over a context, and
// the one-shot digest of a buffer.
//
// Reentrant: a context lives on its caller's stack and the module keeps no
// state between calls. Nothing here allocates or makes a system call.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t MD5_BLOCK_SIZE = 64;
const size_t MD5_DIGEST_SIZE = 16;

struct Md5_context {
    uint32_t state[4];                    // A, B, C, D
    uint32_t count[2];                    // bits absorbed, modulo 2^64, low word first
    unsigned char buffer[MD5_BLOCK_SIZE]; // input short of a whole block
};

void Md5_init(Md5_context *ctx);
// Whole blocks of `data` are compressed where they lie; only a partial block
// is copied into the context.
void Md5_update(Md5_context *ctx, const void *data, uint32_t len);
// Writes the digest and then wipes every byte of the context, so no trace of
// the message stays on the caller's stack.
void Md5_final(unsigned char digest[MD5_DIGEST_SIZE], Md5_context *ctx);
// The compression of one 64-byte block into the four state words.
void Md5_transform(uint32_t state[4], const unsigned char block[MD5_BLOCK_SIZE]);

// The digest of `len` bytes at `data`. Always returns 0.
int Md5_digest(const void *data, size_t len, unsigned char digest[MD5_DIGEST_SIZE]);
