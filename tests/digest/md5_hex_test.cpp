// SPDX-License-Identifier: MIT
// The two hex encoders: their digits against OpenSSL, and that each writes
// its field exactly, no byte before or after it.
#include "md5_hex.h"

#include "md5_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

// The base library calls Md5_encode_string by its plain name with this type.
static_assert(std::is_same_v<decltype(&Md5_encode_string), int (*)(const char *, char *)>);

namespace
{

struct Encoder {
    const char *name;
    int (*encode)(const char *str, char *out);
    size_t field_size;
    bool upper;
};

void PrintTo(const Encoder &e, std::ostream *os)
{
    *os << e.name;
}

// The field sits between guard bytes, and starts out as neither zeros nor
// digits, so that every byte the encoder must write is seen to be written.
class Md5Encoder : public testing::TestWithParam<Encoder>
{
  protected:
    static constexpr size_t GUARD = 16;
    static constexpr unsigned char FILL = 0xA5;

    void SetUp() override { bytes_.fill(FILL); }

    char *field() { return reinterpret_cast<char *>(&bytes_[GUARD]); }

    std::string field_text() { return std::string(field(), GetParam().field_size); }

    void expect_guards_intact()
    {
        const size_t after = GUARD + GetParam().field_size;
        EXPECT_TRUE(std::all_of(bytes_.begin(), bytes_.begin() + GUARD, [](unsigned char b) {
            return b == FILL;
        })) << "written before the field";
        EXPECT_TRUE(std::all_of(bytes_.begin() + after, bytes_.end(), [](unsigned char b) {
            return b == FILL;
        })) << "written past the field";
    }

  private:
    std::array<unsigned char, GUARD + 64 + GUARD> bytes_;
};

std::string high_bytes()
{
    std::string s;
    for (int b = 0x80; b <= 0xFF; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

TEST_P(Md5Encoder, WritesTheDigitsOfEvpThenZerosToFillTheField)
{
    const Encoder &e = GetParam();
    // Bytes 0x80-0xFF go in as they are: no character conversion.
    for (const std::string &str :
         {std::string("abc"), std::string("a"), high_bytes(), std::string(55, 'x'),
          std::string(64, '\x7F'), std::string(1000, '\xC3')}) {
        SCOPED_TRACE("length " + std::to_string(str.size()));
        SetUp();
        EXPECT_EQ(e.encode(str.c_str(), field()), 0);
        std::string expected = evp_md5_hex(str.data(), str.size(), e.upper);
        expected.resize(e.field_size, '\0');
        EXPECT_EQ(field_text(), expected);
        expect_guards_intact();
    }
}

TEST_P(Md5Encoder, RefusesEmptyAndNullWithAZeroField)
{
    const Encoder &e = GetParam();
    for (const char *str : {"", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(str == nullptr ? "null" : "empty");
        SetUp();
        EXPECT_EQ(e.encode(str, field()), -1);
        EXPECT_EQ(field_text(), std::string(e.field_size, '\0'));
        expect_guards_intact();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Both, Md5Encoder,
    testing::Values(Encoder{"lower", Md5_encode_string, 64, false},
                    // All 32 digits, with no terminator: the field is one digest wide.
                    Encoder{"upper", Md5_encode_string_upper, 32, true}),
    [](const testing::TestParamInfo<Encoder> &info) { return std::string(info.param.name); });

} // namespace
