// SPDX-License-Identifier: MIT
#include "md5_oracle.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>

std::array<unsigned char, 16> evp_md5(const void *data, size_t len)
{
    std::array<unsigned char, 16> digest{};
    unsigned int digest_len = 0;
    if (EVP_Digest(data, len, digest.data(), &digest_len, EVP_md5(), nullptr) != 1 ||
        digest_len != digest.size()) {
        ADD_FAILURE() << "EVP_Digest failed";
    }
    return digest;
}

std::string evp_md5_hex(const void *data, size_t len, bool upper)
{
    const std::array<unsigned char, 16> digest = evp_md5(data, len);
    char hex[33];
    for (size_t i = 0; i < digest.size(); ++i) {
        // Each write's terminator is overwritten by the next; the last, from index 30, lands on
        // hex[32].
        std::snprintf(&hex[2 * i], 3, upper ? "%02X" : "%02x", digest[i]);
    }
    return std::string(hex, 32);
}
