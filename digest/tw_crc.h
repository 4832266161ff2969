// SPDX-License-Identifier: MIT
// CRC-32 update: the reflected CRC-32 of IEEE 802.3 and zlib (polynomial
// 0xEDB88320), advanced one byte per step over a block.
#pragma once

// Advances the running value `crc` over `len` bytes at `data` and returns the
// new running value.
//
// Neither the seed nor the final inversion is done here; both are the
// caller's. The usual CRC-32 of a message is
//     ~tw_gen_crc(0xFFFFFFFF, data, len) & 0xFFFFFFFF
// and a message may be fed in pieces, each call starting from the result of
// the one before.
//
// A null `data` returns the running value as it came in; `len` is then not
// looked at.
//
// The running value is 32 bits wide, as `unsigned long` is on the target.
// Where `unsigned long` is wider (a 64-bit host), the high bits of `crc` are
// dropped on every path, so the result is always below 2^32 and equals what
// the target computes from the same low 32 bits.
//
// C++ linkage on purpose: the base library calls this routine by its
// type-encoded name, so the parameter types are part of the interface.
// Exported from the executable, whose own symbols are hidden otherwise.
__attribute__((visibility("default"))) unsigned long tw_gen_crc(unsigned long crc, const char *data,
                                                                unsigned long len);
