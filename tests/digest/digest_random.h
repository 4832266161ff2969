// SPDX-License-Identifier: MIT
// Reproducible random input for the digest tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// A fixed seed: a failure shows up again on the next run and on the target.
std::mt19937 &digest_random_engine();

// Any byte value, 0x80-0xFF included.
std::vector<unsigned char> digest_random_bytes(size_t len);

// A uniform value in [low, high].
size_t digest_random_size(size_t low, size_t high);
uint32_t digest_random_u32();
