// SPDX-License-Identifier: MIT
// Text of the event lines.
#pragma once

#include <cstddef>
#include <string>

std::string sb_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "ok" for 0, else the errno's name ("EIO"), or "E<number>" for one without.
std::string sb_outcome(int err);

// The bytes as a quoted C string literal. Escapes: \0 \n \t \r \\ \" and
// \xNN (two hex digits) for any other byte outside printable ASCII. Where the
// next byte would continue such an escape in C (a digit after \0, a hex digit
// after \xNN), three octal digits are written instead, so the text always
// reads back to the same bytes.
std::string sb_c_quote(const void *bytes, size_t size);
