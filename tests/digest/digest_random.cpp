// SPDX-License-Identifier: MIT
#include "digest_random.h"

std::mt19937 &digest_random_engine()
{
    static std::mt19937 engine(20190703u);
    return engine;
}

std::vector<unsigned char> digest_random_bytes(size_t len)
{
    // The standard defines no distribution over character types, so it draws an int and narrows.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<unsigned char> bytes(len);
    for (unsigned char &b : bytes) {
        b = static_cast<unsigned char>(byte(digest_random_engine()));
    }
    return bytes;
}

size_t digest_random_size(size_t low, size_t high)
{
    return std::uniform_int_distribution<size_t>(low, high)(digest_random_engine());
}

uint32_t digest_random_u32()
{
    return std::uniform_int_distribution<uint32_t>()(digest_random_engine());
}
