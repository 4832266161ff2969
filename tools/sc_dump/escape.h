// How sc_dump writes texts and floating-point numbers.
#pragma once

#include <cstddef>
#include <string>

// Length of the valid UTF-8 sequence at p (at most left bytes), or 0 when the
// byte at p does not start one (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF).
size_t sc_dump_utf8_length(const unsigned char *p, size_t left);

// Plain form: valid UTF-8 as it is, a backslash doubled, and each control
// byte and each byte outside valid UTF-8 as \xHH.
std::string sc_dump_plain_text(const char *text, size_t length);
// JSON string with its quotes: valid UTF-8 as it is, '"' and '\' escaped,
// control bytes as \u00XX, and each byte B outside valid UTF-8 as \udcXX
// (XX = B, 80..FF): a lone low surrogate, which no valid UTF-8 text yields,
// so the original bytes can always be told apart and restored.
std::string sc_dump_json_text(const char *text, size_t length);

// The shortest %g form that reads back as exactly the same double, with ".0"
// after a whole number; "nan", "inf" or "-inf" for those.
std::string sc_dump_double(double value);
