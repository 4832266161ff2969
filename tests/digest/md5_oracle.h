// SPDX-License-Identifier: MIT
// OpenSSL's MD5, the oracle of the digest tests.
#pragma once

#include <array>
#include <cstddef>
#include <string>

std::array<unsigned char, 16> evp_md5(const void *data, size_t len);

// The 32 hex digits, through "%02x" or "%02X" one byte at a time.
std::string evp_md5_hex(const void *data, size_t len, bool upper);
