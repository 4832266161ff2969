// SPDX-License-Identifier: MIT
// The loader's own %d conversion against the platform's sscanf("%d") over a
// generated table: blanks, signs, magnitudes at every limit of int and of
// long on either side (and thousands of digits, past scanf's own buffer),
// random numbers, and what may follow them. Run on every build, so that the
// device's 32-bit long and a PC's 64-bit one are each held to their own C
// library.
#include "sc_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// The C locale's six blanks, and bytes that are none there.
const char *const BLANKS[] = {"", " ", "\t", "\n", "\v", "\f", "\r", " \t\r\n", "\x1c", "\xa0"};
const char *const SIGNS[] = {"", "+", "-", "--", "+-", "-+"};
const char *const AFTER[] = {"", "x", ".9", " 7", "-1", "9\xff", "e3"};

// Decimal magnitudes at and around 2^31, 2^32, 2^63 and 2^64, with leading
// zeros, and longer than any integer.
std::vector<std::string> magnitudes()
{
    std::vector<std::string> m = {
        "",
        "0",
        "1",
        "9",
        "42",
        "2147483647",
        "2147483648",
        "2147483649",
        "4294967295",
        "4294967296",
        "4294967297",
        "9223372036854775807",
        "9223372036854775808",
        "9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "99999999999999999999",
        "000000000000000000000002147483648",
        "000000000000000000000009223372036854775808",
        std::string(2000, '9'),
        "1" + std::string(2000, '0'),
        std::string(2000, '0') + "5",
    };
    return m;
}

struct conversion_t {
    bool number;
    int value;
};

conversion_t ours(const std::string &text)
{
    int value = 0x5a5a5a5a;
    const bool number = sc_number_int(text.c_str(), &value);
    if (!number) {
        // Untouched on failure, as scanf leaves it.
        EXPECT_EQ(value, 0x5a5a5a5a) << '"' << text << '"';
    }
    return {number, value};
}

conversion_t scanf_d(const std::string &text)
{
    int value = 0x5a5a5a5a;
    const bool number = std::sscanf(text.c_str(), "%d", &value) == 1;
    return {number, value};
}

void expect_same(const std::string &text)
{
    const conversion_t want = scanf_d(text);
    const conversion_t got = ours(text);
    EXPECT_EQ(got.number, want.number) << '"' << text << '"';
    if (want.number && got.number) {
        EXPECT_EQ(got.value, want.value) << '"' << text << '"';
    }
}

TEST(IntConversion, AgreesWithScanfOverTable)
{
    for (const std::string &digits : magnitudes()) {
        for (const char *blank : BLANKS) {
            for (const char *sign : SIGNS) {
                for (const char *after : AFTER) {
                    expect_same(std::string(blank) + sign + digits + after);
                }
            }
        }
    }
}

// Random lengths up to 25 digits put every carry of the saturation to work,
// each with a random blank, sign and tail.
TEST(IntConversion, AgreesWithScanfOnRandomNumbers)
{
    std::mt19937 rng(17);
    for (int i = 0; i < 20000; ++i) {
        std::string text = BLANKS[rng() % 8];
        text += SIGNS[rng() % 3];
        const unsigned length = 1 + rng() % 25;
        for (unsigned d = 0; d < length; ++d) {
            text += static_cast<char>('0' + rng() % 10);
        }
        text += AFTER[rng() % (sizeof AFTER / sizeof AFTER[0])];
        expect_same(text);
    }
}

// Every string of up to three bytes from a small alphabet of the bytes that
// matter.
TEST(IntConversion, AgreesWithScanfOnShortStrings)
{
    const char alphabet[] = {' ', '\t', '+', '-', '0', '7', 'x', '.', '\x7f'};
    const size_t n = sizeof alphabet;
    for (size_t a = 0; a <= n; ++a) {
        for (size_t b = 0; b <= n; ++b) {
            for (size_t c = 0; c <= n; ++c) {
                std::string text;
                for (size_t k : {a, b, c}) {
                    if (k < n) {
                        text += alphabet[k];
                    }
                }
                expect_same(text);
            }
        }
    }
}

TEST(DoubleConversion, AgreesWithScanf)
{
    const char *const values[] = {"0.75",  " -2", "1e-3", "3.5W", ".5", "inf", "nan",
                                  "0x1p4", "",    "x",    "-",    " ",  "e5"};
    for (const char *text : values) {
        double got = 9.5;
        double want = 9.5;
        const bool number = std::sscanf(text, "%lf", &want) == 1;
        EXPECT_EQ(sc_number_double(text, &got), number) << text;
        if (number) {
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text;
        } else {
            EXPECT_EQ(got, 9.5) << text;
        }
    }
}

} // namespace
