// SPDX-License-Identifier: MIT
// How sc_dump writes texts and floating-point numbers.
#pragma once

#include <cstddef>
#include <string>

// Length of the valid UTF-8 sequence at p (at most left bytes), or 0 when the
// byte at p does not start one (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF).
size_t sc_dump_utf8_length(const unsigned char *p, size_t left);

// True when the length bytes at text are valid UTF-8 throughout.
bool sc_dump_is_utf8(const char *text, size_t length);

// Every text from the file goes out through one of these, names and
// excerpts as much as values, so that no byte of a file reaches a terminal
// as a control: a control is a C0 byte, DEL, a C1 control (U+0080..U+009F,
// which a terminal may take for the 8-bit form of ESC sequences), or a byte
// outside valid UTF-8 (among them the C1 bytes alone).

// Plain form: valid UTF-8 as it is, a backslash doubled, and each byte of a
// control and each byte outside valid UTF-8 as \xHH.
std::string sc_dump_plain_text(const char *text, size_t length);
// The plain form between double quotes, as the reports quote a text.
std::string sc_dump_quoted(const std::string &text);
// JSON string with its quotes: valid UTF-8 as it is, '"' and '\' escaped,
// controls as \u00XX, and each byte B outside valid UTF-8 as \udcXX
// (XX = B, 80..FF): a lone low surrogate, which no valid UTF-8 text yields,
// so the original bytes can always be told apart and restored.
std::string sc_dump_json_text(const char *text, size_t length);

// The shortest %g form that reads back as exactly the same double, with ".0"
// after a whole number; "nan", "inf" or "-inf" for those.
std::string sc_dump_double(double value);
