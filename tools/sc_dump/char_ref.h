// SPDX-License-Identifier: MIT
// A numeric character reference that this machine's TinyXML reads otherwise
// than the 32-bit device's. TinyXML sums a decimal reference's digits into
// an unsigned long, each digit's share in 32 bits: on the device the sum
// wraps at 2^32 and can give a character, where a 64-bit PC keeps the whole
// sum, finds it past every character and drops the reference. That happens
// only where TinyXML reads the text as UTF-8; elsewhere both keep the same
// low byte. A hexadecimal reference's places past 32 bits are 0 on both.
#pragma once

#include <string>

// The first such reference in an attribute value as written (between its
// quotes) that TinyXML reads as UTF-8; empty where there is none, and always
// on a machine whose long is the device's.
std::string sc_dump_char_ref_misread(const std::string &written);
