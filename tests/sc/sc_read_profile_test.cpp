// SPDX-License-Identifier: MIT
// The loader's core on profiles parsed from strings: the reading rule of each
// kind and the special keys.
#include "sc_key_names.h"
#include "sc_read.h"
#include "sc_schema.h"
#include "sc_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// The attribute text is pasted in as it stands, so a caller must pass well-formed XML and escape
// quotes, ampersands and angle brackets itself. For example, the text eth="a" becomes <dvr eth="a"
// />.
std::string dvr(const std::string &attrs)
{
    return "<dvr " + attrs + " />";
}

// --- integers -------------------------------------------------------------

struct int_case_t {
    const char *value;
    bool number; // the value starts with a decimal number
    // Compared only when number is true; in the other rows the tests expect the field's prior
    // value instead.
    int32_t expected;
};

// The rule is that of %d: skip leading white space, take an optional sign and decimal digits, stop
// at the first other character. So "0x10" gives 0 because reading stops at the x, "007" is 7 and
// not octal, and "- 3" fails because a digit must follow the sign directly. The two int32_t limits
// are the largest magnitudes listed, since sscanf has no defined result for a number that does not
// fit.
const int_case_t INT_CASES[] = {
    {"42", true, 42},
    {" 42", true, 42},
    {"\t\n42", true, 42},
    {"42abc", true, 42},
    {"4.7", true, 4},
    {"-3", true, -3},
    {" -3", true, -3},
    {"+7", true, 7},
    {"0x10", true, 0},
    {"007", true, 7},
    {"0", true, 0},
    {"-2147483648", true, INT32_MIN},
    {"2147483647", true, INT32_MAX},
    {"", false, 0},
    {"x", false, 0},
    {"abc", false, 0},
    {"-", false, 0},
    {" ", false, 0},
    {"- 3", false, 0},
    {".5", false, 0},
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a failing
// parameter as its quoted text, which keeps blanks visible.
void PrintTo(const int_case_t &c, std::ostream *os)
{
    *os << '"' << c.value << '"';
}

// The fixture holds no state; it only binds the parameter type, so that both tests below run once
// for each row of INT_CASES.
class IntegerRule : public testing::TestWithParam<int_case_t>
{
};

// A value that is no number leaves the field as it was, whatever that was:
// checked on a zero field and on one that already holds something.
TEST_P(IntegerRule, StoresLeadingNumberOrLeavesField)
{
    const int_case_t &c = GetParam();
    // One prior value would not be enough: with 0 alone, a reader that stores 0 for "x" looks the
    // same as one that leaves the field alone. With 99, "x" must give 99 while "0" must give 0.
    for (int32_t prior : {0, 99}) {
        sc_config_t start = sc_test_zero_config();
        start.support_rtc = prior;
        const sc_config_t got =
            sc_test_read(dvr(std::string("support_rtc=\"") + c.value + "\""), start);
        EXPECT_EQ(got.support_rtc, c.number ? c.expected : prior) << "prior " << prior;
    }
}

// The platform's own %d conversion is the reference for every value above.
TEST_P(IntegerRule, AgreesWithScanf)
{
    const int_case_t &c = GetParam();
    int v = 0;
    // sscanf returns 0 when the text does not match and EOF when it ends before any conversion, as
    // with "" or " ". Comparing with 1 treats both as "no number".
    EXPECT_EQ(std::sscanf(c.value, "%d", &v) == 1, c.number);
    if (c.number) {
        EXPECT_EQ(v, c.expected);
    }
}

// A TEST_P body runs only for the values instantiated here. ValuesIn copies the rows, whose
// pointers refer to string literals and so stay valid for the whole run.
INSTANTIATE_TEST_SUITE_P(Values, IntegerRule, testing::ValuesIn(INT_CASES));

// --- the floating key -----------------------------------------------------

struct double_case_t {
    const char *value;
    bool number;
};

const double_case_t DOUBLE_CASES[] = {
    {"0.75", true}, {" 0.75", true}, {"1e-3", true}, {"-2", true}, {"3.5W", true},
    {".5", true},   {"", false},     {"x", false},   {"-", false},
};

TEST(FloatingRule, ReadsPercentLfOrLeavesField)
{
    for (const double_case_t &c : DOUBLE_CASES) {
        sc_config_t start = sc_test_zero_config();
        start.white_led_max_power_ratio = 9.5;
        const sc_config_t got =
            sc_test_read(dvr(std::string("white_led_max_power_ratio=\"") + c.value + "\""), start);
        // This starts at the same 9.5 as the field. A failed sscanf leaves it untouched, so the
        // one comparison at the end of the loop serves both converted and unusable values. The
        // sscanf line must therefore run before that comparison.
        double want = 9.5;
        EXPECT_EQ(std::sscanf(c.value, "%lf", &want) == 1, c.number) << c.value;
        EXPECT_EQ(got.white_led_max_power_ratio, want) << c.value;
    }
}

// --- texts ----------------------------------------------------------------

// Keys of each width, the odd name "class" and a text that looks like a number
// among them. W - 1 characters are kept whole; one more loses the last.
struct width_case_t {
    const char *key;
    // Size of the field in bytes, with the terminator included.
    size_t width;
    // Byte position in sc_config_t, which lets one test body reach a different field for each
    // parameter.
    size_t offset;
};

// A macro is needed because offsetof takes a member name, not a value. Key and field are separate
// arguments because they can differ: the key "class" is stored in the member class_.
#define WIDTH_CASE(key, field, width)                                                              \
    {                                                                                              \
        key, width, offsetof(sc_config_t, field)                                                   \
    }
const width_case_t WIDTH_CASES[] = {
    WIDTH_CASE("eth", eth, 16),
    WIDTH_CASE("ap_def_country_code", ap_def_country_code, 16),
    WIDTH_CASE("cell_name", cell_name, 16),
    WIDTH_CASE("board_name", board_name, 32),
    WIDTH_CASE("class", class_, 32),
    WIDTH_CASE("support_prerecord_sec", support_prerecord_sec, 32),
    WIDTH_CASE("ntp_server", ntp_server, 128),
    WIDTH_CASE("board_type", board_type, 128),
    WIDTH_CASE("cloudserver", cloudserver, 128),
};
#undef WIDTH_CASE

// The widths in the table are written by hand. These assertions tie five of them to the real
// members at compile time, so resizing one of those fields stops the build here.
static_assert(sizeof(sc_config_t::eth) == 16 && sizeof(sc_config_t::cell_name) == 16 &&
                  sizeof(sc_config_t::ap_def_country_code) == 16,
              "texts of width 16");
static_assert(sizeof(sc_config_t::board_type) == 128 && sizeof(sc_config_t::class_) == 32,
              "fields other modules rely on");

// The result points into the record passed in, so it is valid only as long as that record lives.
const char *text_field(const sc_config_t &c, const width_case_t &w)
{
    return reinterpret_cast<const char *>(&c) + w.offset;
}

void PrintTo(const width_case_t &c, std::ostream *os)
{
    *os << c.key;
}

class TextRule : public testing::TestWithParam<width_case_t>
{
  protected:
    // A record whose text fields are full of junk, to see that a read zeroes
    // everything after the terminator.
    static sc_config_t junk_start()
    {
        sc_config_t start = sc_test_zero_config();
        // Every byte is overwritten, numeric fields included, so no text field starts out with a
        // terminator. A byte the reader fails to clear shows up as a J.
        std::memset(&start, 'J', sizeof(start));
        return start;
    }
    // Returns the text up to its terminator and puts all bytes of the field, terminator and
    // remainder included, into tail. strnlen stops at the width, so an unterminated field yields a
    // full-width string instead of running into the next field.
    std::string read(const std::string &value, const sc_config_t &start, std::string *tail)
    {
        const width_case_t &c = GetParam();
        const sc_config_t got = sc_test_read(dvr(std::string(c.key) + "=\"" + value + "\""), start);
        const char *field = text_field(got, c);
        tail->assign(field, c.width);
        return std::string(field, strnlen(field, c.width));
    }
};

TEST_P(TextRule, KeepsWidthLessOneAndZeroesTheRest)
{
    const width_case_t &c = GetParam();
    const std::string fits(c.width - 1, 'a');
    // With width 16 this is fifteen b and one c, sixteen characters in all; the terminator needs
    // the last byte, so the c must go.
    const std::string over = std::string(c.width - 1, 'b') + "c";
    const std::string long_value(c.width * 3, 'd');
    // The empty value matters as much as the long ones: a key that is present but empty must clear
    // the junk, unlike an absent key. "12 " shows that a trailing blank is kept.
    struct {
        std::string value, expected;
    } cases[] = {{fits, fits},
                 {over, over.substr(0, c.width - 1)},
                 {long_value, long_value.substr(0, c.width - 1)},
                 {"short", "short"},
                 {"", ""},
                 {"12 ", "12 "}};
    for (const auto &v : cases) {
        std::string bytes;
        EXPECT_EQ(read(v.value, junk_start(), &bytes), v.expected) << v.value.size();
        // Both sides are exactly width bytes long, and std::string compares embedded zeros too.
        // For "short" in a field of 16 that is five letters and eleven zeros. No expected text is
        // longer than width - 1, so the subtraction cannot wrap and at least one zero is demanded.
        EXPECT_EQ(bytes, v.expected + std::string(c.width - v.expected.size(), '\0'))
            << "bytes after the text must be zero";
    }
}

// The check runs from an empty field and from a filled one; the second would expose a reader that
// clears the field when the key is missing.
TEST_P(TextRule, AbsentKeyLeavesField)
{
    const width_case_t &c = GetParam();
    sc_config_t start = sc_test_zero_config();
    const sc_config_t got = sc_test_read(dvr("other=\"x\""), start);
    EXPECT_STREQ(text_field(got, c), "");
    // Casting const away is allowed because start itself is not const. The five bytes of "kept"
    // fit the narrowest field, which has 16.
    std::strcpy(const_cast<char *>(text_field(start, c)), "kept");
    // The record read here is a temporary that lives until the end of the full expression, so the
    // pointer into it is still valid during the comparison.
    EXPECT_STREQ(text_field(sc_test_read(dvr("other=\"x\""), start), c), "kept");
}

INSTANTIATE_TEST_SUITE_P(Widths, TextRule, testing::ValuesIn(WIDTH_CASES),
                         [](const testing::TestParamInfo<width_case_t> &info) {
                             // GoogleTest needs unique suffixes made of letters, digits and
                             // underscores. The keys in the table meet this, so a new row must do
                             // so too.
                             return std::string(info.param.key);
                         });

// Texts that look like numbers stay texts.
TEST(TextRule, NumericLookingTextsAreNotConverted)
{
    // A conversion would turn "3,5,10" into 3 and drop the blank and zeros of " 007".
    const sc_config_t got = sc_test_read(dvr("support_prerecord_sec=\"3,5,10\" "
                                             "lowpower_prerecord_sunlight_mins=\" 007\""));
    EXPECT_STREQ(got.support_prerecord_sec, "3,5,10");
    EXPECT_STREQ(got.lowpower_prerecord_sunlight_mins, " 007");
}

// --- board_type, read as text and as integer --------------------------------

struct board_type_case_t {
    const char *value;
    int32_t num;
};

const board_type_case_t BOARD_TYPE_CASES[] = {
    {"123XYZ", 123}, {"XYZ", 0}, {"  45", 45}, {"-6A", -6}, {"", 0},
};

// With board_type the only key, it fills exactly its two fields.
TEST(BoardType, FillsTextAndLeadingNumberOnly)
{
    for (const board_type_case_t &c : BOARD_TYPE_CASES) {
        const sc_config_t got = sc_test_read(dvr(std::string("board_type=\"") + c.value + "\""));
        // The expected record is built from zero with just the two fields set, and the whole
        // records are compared, so a stray write to some other field fails as well. For "  45" the
        // text keeps both blanks while the number is 45.
        sc_config_t want = sc_test_zero_config();
        std::strcpy(want.board_type, c.value);
        want.board_type_num = c.num;
        EXPECT_EQ(sc_test_diff(got, want), "") << c.value;
    }
}

// --- image sensors, always written ----------------------------------------

struct sensor_case_t {
    const char *attrs;
    int32_t sensor, second;
};

const sensor_case_t SENSOR_CASES[] = {
    {"ipc_sensor=\"7\" ipc_2nd_sensor=\"9\"", 7, 9},
    {"ipc_sensor=\"abc\" ipc_2nd_sensor=\"\"", 0, 0},
    {"ipc_sensor=\"12x\"", 12, 0},
    {"default_ipc_sensor=\"5\"", 0, 0},
    {"", 0, 0},
};

// Even over a record that already holds sensor codes, a profile without a
// usable value gives 0.
TEST(Sensors, AlwaysWrittenZeroWhenUnusable)
{
    for (const sensor_case_t &c : SENSOR_CASES) {
        // The nonzero priors prove that the 0 is really written: under the plain integer rule
        // "abc" would leave 33 and a missing second sensor would leave 44.
        sc_config_t start = sc_test_zero_config();
        start.ipc_sensor = 33;
        start.ipc_2nd_sensor = 44;
        const sc_config_t got = sc_test_read(dvr(c.attrs), start);
        EXPECT_EQ(got.ipc_sensor, c.sensor) << c.attrs;
        EXPECT_EQ(got.ipc_2nd_sensor, c.second) << c.attrs;
    }
    // The row with default_ipc_sensor above shows that it does not stand in for ipc_sensor; this
    // line shows that its value still reaches its own field.
    EXPECT_EQ(sc_test_read(dvr("default_ipc_sensor=\"5\"")).default_ipc_sensor, 5);
}

// --- PTZ channels -------------------------------------------------------------

std::string ptz_keys(int from, int to, int base)
{
    std::string attrs;
    for (int i = from; i < to; ++i) {
        attrs += " ptz_chn" + std::to_string(i) + "_type=\"" + std::to_string(base + i) + "\"";
    }
    return attrs;
}

TEST(PtzChannels, ChannelNumThreeReadsChannelsZeroToTwo)
{
    const sc_config_t got = sc_test_read(
        dvr("channel_num=\"3\" ptz_chn0_type=\"5\" ptz_chn2_type=\"7\" ptz_chn3_type=\"9\""));
    // Channel 1 has no attribute and keeps 0, channel 3 has one but lies beyond the bound, and the
    // unnamed elements of this array are zero by initialization.
    const int32_t want[SC_PTZ_CHANNELS_MAX] = {5, 0, 7};
    for (int i = 0; i < SC_PTZ_CHANNELS_MAX; ++i) {
        EXPECT_EQ(got.ptz_chn_type[i], want[i]) << "channel " << i;
    }
}

// The bound is channel_num, never more than the 32 entries of the array.
TEST(PtzChannels, BoundByChannelNumAndArraySize)
{
    struct {
        const char *channel_num;
        int read; // channels read, from 0
    } cases[] = {{"40", 32}, {"32", 32}, {"31", 31}, {"1", 1},   {"0", 0},
                 {"-1", 0},  {"", 0},    {"x", 0},   {"2abc", 2}};
    for (const auto &c : cases) {
        // Forty channel attributes are supplied every time, so a read that stops earlier was
        // stopped by the bound and not by missing input.
        const sc_config_t got = sc_test_read(
            dvr(std::string("channel_num=\"") + c.channel_num + "\"" + ptz_keys(0, 40, 100)));
        for (int i = 0; i < SC_PTZ_CHANNELS_MAX; ++i) {
            // The values start at 100, so an entry that was read cannot be mistaken for an
            // untouched 0. For "2abc" the bound is 2: entries 0 and 1 hold 100 and 101, the other
            // thirty stay 0.
            EXPECT_EQ(got.ptz_chn_type[i], i < c.read ? 100 + i : 0)
                << "channel_num " << c.channel_num << ", channel " << i;
        }
        EXPECT_EQ(got.support_ptz_inspection, 0) << "the key read after the channels";
    }
}

TEST(PtzChannels, UnusableValueLeavesEntry)
{
    // Within the bound each entry follows the integer rule by itself: " -4x" stores -4, while "no"
    // keeps the prior 8 instead of clearing it.
    sc_config_t start = sc_test_zero_config();
    start.ptz_chn_type[1] = 8;
    const sc_config_t got =
        sc_test_read(dvr("channel_num=\"2\" ptz_chn0_type=\" -4x\" ptz_chn1_type=\"no\""), start);
    EXPECT_EQ(got.ptz_chn_type[0], -4);
    EXPECT_EQ(got.ptz_chn_type[1], 8);
}

// --- stream buffers -------------------------------------------------------

TEST(StreamBuffers, SuffixSelectsElementAndTwoIsIgnored)
{
    const sc_config_t got = sc_test_read(
        dvr("sb_main_block_size_0=\"10\" sb_main_block_size_1=\"11\" sb_main_block_size_2=\"12\" "
            "sb_ai_description_count_1=\"21\" sb_ai_description_count_2=\"22\" "
            "sb_talk_count_0=\" 30x\" sb_talk_count_1=\"x\" sb_main_block_size=\"99\""));
    // Comparing whole records proves that the names with suffix 2 and the one without a suffix
    // wrote nothing anywhere. sb_talk_count[1] stays 0 because "x" is no number.
    sc_config_t want = sc_test_zero_config();
    want.sb_main_block_size[0] = 10;
    want.sb_main_block_size[1] = 11;
    want.sb_ai_description_count[1] = 21;
    want.sb_talk_count[0] = 30;
    EXPECT_EQ(sc_test_diff(got, want), "");
}

// Every stream-buffer key of either set lands in its own element.
TEST(StreamBuffers, EveryKeyOfBothSets)
{
    std::string attrs;
    int n = 0;
    for (size_t k = 0; k < sc_key_count; ++k) {
        if (sc_keys[k].kind != SC_KIND_STREAM_BUFFER) {
            continue;
        }
        for (int set = 0; set < sc_test_name_count(sc_keys[k]); ++set) {
            attrs +=
                " " + sc_test_key_name(sc_keys[k], set) + "=\"" + std::to_string(1000 + n++) + "\"";
        }
    }
    ASSERT_EQ(n, 32);
    const sc_config_t got = sc_test_read(dvr(attrs));
    // Two spot checks by field name, then all 32 values present once.
    EXPECT_EQ(got.sb_main_block_size[0], 1000);
    EXPECT_EQ(got.sb_main_block_size[1], 1001);
    EXPECT_EQ(got.sb_ai_description_count[1], 1031);
    std::set<int32_t> seen;
    const int32_t *arrays[] = {
        got.sb_main_block_size,     got.sb_main_count,        got.sb_ext_block_size,
        got.sb_ext_count,           got.sb_sub_block_size,    got.sb_sub_count,
        got.sb_mob_block_size,      got.sb_mob_count,         got.sb_talk_block_size,
        got.sb_talk_count,          got.sb_ai_yuv_block_size, got.sb_ai_yuv_count,
        got.sb_ai_h264_block_size,  got.sb_ai_h264_count,     got.sb_ai_description_block_size,
        got.sb_ai_description_count};
    for (const int32_t *a : arrays) {
        seen.insert(a[0]);
        seen.insert(a[1]);
    }
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(*seen.begin(), 1000);
    EXPECT_EQ(*seen.rbegin(), 1031);
}

// --- sales channel --------------------------------------------------------

TEST(SalesChannel, ExactNamesGiveCodesAnythingElseZero)
{
    struct {
        const char *value;
        int32_t code;
    } cases[] = {{"normal", 1}, {"vantel", 2}, {"smb", 3},     {"Normal", 0},  {"SMB", 0},
                 {"", 0},       {"smb ", 0},   {" normal", 0}, {"normalx", 0}, {"1", 0}};
    for (const auto &c : cases) {
        // The prior code 2 separates two cases: a present but unknown name overwrites it with 0,
        // while an absent key, checked after the loop, leaves it.
        sc_config_t start = sc_test_zero_config();
        start.sales_channel = 2;
        const sc_config_t got =
            sc_test_read(dvr(std::string("sales_channel=\"") + c.value + "\""), start);
        EXPECT_EQ(got.sales_channel, c.code) << "'" << c.value << "'";
    }
    sc_config_t start = sc_test_zero_config();
    start.sales_channel = 2;
    EXPECT_EQ(sc_test_read(dvr("other=\"smb\""), start).sales_channel, 2) << "absent: unchanged";
}

// --- names -----------------------------------------------------------------

// Attributes are matched by their whole, case-sensitive name; anything that
// only resembles a key is ignored.
TEST(KeyNames, MatchedWholeAndCaseSensitive)
{
    // Some of these are names of record members, such as class_, board_type_num and ptz_chn_type,
    // which differ from the keys that fill them. The values are nonzero or nonempty, so accepting
    // one would show against the zero record.
    const sc_config_t got = sc_test_read(
        dvr("Channel_num=\"5\" CHANNEL_NUM=\"5\" support_tcp_connx=\"1\" support_tcp_con=\"1\" "
            "support_image_anomaly_detect=\"1\" poe_port_num=\"1\" support_wifi_5g=\"1\" "
            "support_p2p_switch=\"1\" Class=\"c\" class_=\"c\" board_type_num=\"7\" "
            "ptz_chn_type=\"1\" sb_main_block_size=\"1\" p2pagent=\"a(b)\""));
    EXPECT_EQ(sc_test_diff(got, sc_test_zero_config()), "");
}

TEST(KeyNames, OddSpellingsAreTheKeys)
{
    // These spellings are what the reader matches, so correcting one in the key table would make
    // it ignore the profile's value. The numbers 1 to 13 all differ, so two swapped fields would
    // be noticed.
    const sc_config_t got = sc_test_read(
        dvr("suport_p2p_switch=\"1\" supprot_wifi_init_password=\"2\" "
            "supprot_cloud_max_files=\"3\" supprot_fixed_fps=\"4\" wl_led_brigthness_min=\"5\" "
            "support_pmotor_agnle=\"6\" red_max_precent=\"7\" static_notice_volum=\"8\" "
            "support_audoout_type=\"9\" stich_type=\"10\" support_image_anomaly_detect_=\"11\" "
            "POE_port_num=\"12\" support_wifi_5G=\"13\" class=\"c\""));
    sc_config_t want = sc_test_zero_config();
    want.suport_p2p_switch = 1;
    want.supprot_wifi_init_password = 2;
    want.supprot_cloud_max_files = 3;
    want.supprot_fixed_fps = 4;
    want.wl_led_brigthness_min = 5;
    want.support_pmotor_agnle = 6;
    want.red_max_precent = 7;
    want.static_notice_volum = 8;
    want.support_audoout_type = 9;
    want.stich_type = 10;
    want.support_image_anomaly_detect_ = 11;
    want.POE_port_num = 12;
    want.support_wifi_5G = 13;
    std::strcpy(want.class_, "c");
    EXPECT_EQ(sc_test_diff(got, want), "");
}

// --- whole elements -------------------------------------------------------

TEST(WholeElement, EmptyDvrChangesNothing)
{
    EXPECT_EQ(sc_test_diff(sc_test_read("<dvr/>"), sc_test_zero_config()), "");
}

TEST(WholeElement, ChildrenAndTextCarryNothing)
{
    // support_rtc appears as text, as a child element and as an attribute of a child. Only
    // attributes of the dvr element itself count, so channel_num is the sole field that changes.
    const sc_config_t got = sc_test_read("<dvr channel_num=\"2\">support_rtc=\"1\"<support_rtc>1"
                                         "</support_rtc><x support_rtc=\"1\" eth=\"e\"/></dvr>");
    sc_config_t want = sc_test_zero_config();
    want.channel_num = 2;
    EXPECT_EQ(sc_test_diff(got, want), "");
}

// Every fixed key, every PTZ channel and both stream-buffer sets at once, each
// with a value far longer than any field: nothing is written outside the
// record, texts are cut and terminated, numbers read.
TEST(WholeElement, EveryKeyWithOverlongValues)
{
    const std::string value = "7" + std::string(3000, 'v');
    const std::vector<std::string> every_name = sc_test_key_names();
    const std::set<std::string> names(every_name.begin(), every_name.end());
    std::string attrs;
    for (const std::string &name : names) {
        attrs += " " + name + "=\"" + (name == "channel_num" ? "99" : value) + "\"";
    }
    const sc_config_t got = sc_test_read(dvr(attrs));
    EXPECT_EQ(std::string(got.board_type), value.substr(0, 127));
    EXPECT_EQ(std::string(got.eth), value.substr(0, 15));
    EXPECT_EQ(std::string(got.default_pwd), value.substr(0, 31));
    EXPECT_EQ(got.board_type_num, 7);
    EXPECT_EQ(got.channel_num, 99);
    EXPECT_EQ(got.ptz_chn_type[31], 7);
    EXPECT_EQ(got.sb_ai_description_count[1], 7);
    EXPECT_EQ(got.white_led_max_power_ratio, 7.0);
    EXPECT_EQ(got.support_event_cluster, 7);
    EXPECT_EQ(got.sales_channel, 0);
    EXPECT_EQ(got.p2pagents_count, 1);
    EXPECT_EQ(std::string(got.p2pagents[0].name), value.substr(0, 127));
}

// Random keys with random values, brackets and separators among them: every
// read stays inside the record and every text stays terminated.
TEST(WholeElement, RandomProfilesStayInsideTheRecord)
{
    // Two channels past the record's last, and each fixed name twice.
    std::vector<std::string> names;
    for (size_t k = 0; k < sc_key_count; ++k) {
        for (int i = 0; i < (sc_keys[k].kind == SC_KIND_PTZ_CHANNELS ? SC_PTZ_CHANNELS_MAX + 2 : 2);
             ++i) {
            names.push_back(sc_test_key_name(sc_keys[k], i));
        }
    }
    const char alphabet[] = "0123456789-+ .eE()();;;;xyz\t&<\"";
    std::mt19937 rng(2019);
    for (int round = 0; round < 200; ++round) {
        std::set<std::string> chosen;
        while (chosen.size() < 60) {
            chosen.insert(names[rng() % names.size()]);
        }
        std::string attrs;
        for (const std::string &name : chosen) {
            std::string value;
            const size_t len = rng() % 4 == 0 ? rng() % 1500 : rng() % 40;
            for (size_t i = 0; i < len; ++i) {
                const char ch = alphabet[rng() % (sizeof(alphabet) - 1)];
                value += ch == '&'   ? "&amp;"
                         : ch == '<' ? "&lt;"
                         : ch == '"' ? "&quot;"
                                     : std::string(1, ch);
            }
            attrs += " " + name + "=\"" + value + "\"";
        }
        const sc_config_t got = sc_test_read(dvr(attrs));
        ASSERT_GE(got.p2pagents_count, 0);
        ASSERT_LE(got.p2pagents_count, SC_P2PAGENTS_MAX);
        for (size_t k = 0; k < sc_key_count; ++k) {
            if (sc_keys[k].kind == SC_KIND_TEXT) {
                const char *text = reinterpret_cast<const char *>(&got) + sc_keys[k].offset;
                ASSERT_LT(strnlen(text, sc_keys[k].size), sc_keys[k].size) << sc_keys[k].key;
            }
        }
        for (const sc_p2pagent_t &agent : got.p2pagents) {
            ASSERT_LT(strnlen(agent.name, SC_P2PAGENT_TEXT), size_t{SC_P2PAGENT_TEXT});
            ASSERT_LT(strnlen(agent.zone, SC_P2PAGENT_TEXT), size_t{SC_P2PAGENT_TEXT});
        }
    }
}

// --- the schema table -----------------------------------------------------

// Every key name is read once but board_type, read as a text and as a
// number. A key pasted twice, or two fields on one key, shows up here.
TEST(Schema, KeyNamesUniqueExceptBoardType)
{
    std::multiset<std::string> names;
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        if (key.kind == SC_KIND_PTZ_CHANNELS) {
            continue; // as many as channel_num says, not fixed names
        }
        for (int set = 0; set < sc_test_name_count(key); ++set) {
            names.insert(sc_test_key_name(key, set));
        }
    }
    for (const std::string &name : std::set<std::string>(names.begin(), names.end())) {
        EXPECT_EQ(names.count(name), name == "board_type" ? 2u : 1u) << name;
    }
}

} // namespace
