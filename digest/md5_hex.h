// SPDX-License-Identifier: MIT
// MD5 of a NUL-terminated string as hexadecimal text.
#pragma once

// Plain C symbols: the base library calls Md5_encode_string by that name; its
// upper-case sibling keeps the same linkage.
extern "C" {

// Writes exactly 64 bytes to `out`: the 32 lower-case hex digits of the MD5
// of `str` (without its NUL), then zeros. Returns 0, or -1 with all 64 bytes
// zero when `str` is empty or null.
// Exported from the executable, whose own symbols are hidden otherwise.
__attribute__((visibility("default"))) int Md5_encode_string(const char *str, char *out);

// Writes exactly 32 bytes to `out`: the 32 upper-case hex digits of the MD5
// of `str`. The field is exactly one digest wide, so there is no terminator.
// Returns 0, or -1 with all 32 bytes zero when `str` is empty or null.
int Md5_encode_string_upper(const char *str, char *out);
}
