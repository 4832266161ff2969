// SPDX-License-Identifier: MIT
// Board identification against an expected table written out here on its own,
// row by row, so that a slip in the product's table shows up as a mismatch.
#include "misc_board.h"
#include "sc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{

enum class Log { None, A, B };

struct ExpectedRow {
    int row;
    // The names of a row are BOARD_K<first> to BOARD_K<last>, two digits.
    int first;
    int last;
    std::map<int, unsigned> by_sensor;
    unsigned otherwise;
    Log log;
};

void PrintTo(const ExpectedRow &row, std::ostream *os)
{
    *os << "row " << row.row;
}

const unsigned U = 81; // the unknown board

const std::vector<ExpectedRow> EXPECTED = {
    {1, 1, 2, {}, 0, Log::None},
    {2, 3, 4, {}, 2, Log::None},
    {3, 5, 6, {}, 3, Log::None},
    {4, 7, 7, {}, 6, Log::None},
    {5, 8, 8, {}, 7, Log::None},
    {6, 9, 9, {}, 4, Log::None},
    {7, 10, 12, {{5, 10}}, 1, Log::None},
    {8, 13, 13, {}, 5, Log::None},
    {9, 14, 14, {}, 8, Log::None},
    {10, 15, 16, {{3, 11}, {6, 9}}, U, Log::A},
    {11, 17, 24, {{7, 12}, {10, 18}, {11, 54}, {12, 53}, {13, 34}}, U, Log::B},
    {12, 25, 26, {{10, 23}}, U, Log::B},
    {13, 27, 28, {{4, 17}, {7, 13}, {11, 19}, {12, 24}, {19, 43}, {20, 42}, {21, 41}}, U, Log::B},
    {14, 29, 29, {{4, 21}, {11, 22}}, U, Log::B},
    {15, 30, 33, {{8, 14}, {9, 16}, {14, 33}, {16, 35}}, U, Log::None},
    {16, 34, 34, {{4, 15}, {11, 20}, {12, 25}}, U, Log::B},
    {17, 35, 35, {{4, 30}, {11, 28}, {12, 29}, {19, 46}, {20, 45}, {21, 44}}, U, Log::B},
    {18, 36, 36, {}, 26, Log::None},
    {19, 37, 37, {}, 52, Log::None},
    {20, 38, 39, {}, 32, Log::None},
    {21, 40, 40, {}, 27, Log::None},
    {22, 41, 41, {}, 31, Log::None},
    {23, 42, 46, {{16, 37}, {17, 38}, {18, 39}}, U, Log::None},
    {24, 47, 49, {{10, 36}}, U, Log::None},
    {25, 50, 52, {{18, 40}}, U, Log::None},
    {26, 53, 56, {{10, 48}}, 51, Log::None},
    {27, 57, 59, {}, 58, Log::None},
    {28, 60, 60, {}, 56, Log::None},
    {29, 61, 61, {}, 61, Log::None},
    {30, 62, 62, {}, 57, Log::None},
    {31, 63, 63, {}, 76, Log::None},
    {32, 64, 64, {}, 77, Log::None},
    {33, 65, 65, {}, 73, Log::None},
    {34, 66, 66, {}, 47, Log::None},
    {35, 67, 67, {}, 49, Log::None},
    {36, 68, 68, {}, 50, Log::None},
    {37, 69, 69, {}, 55, Log::None},
    {38, 70, 70, {{10, 60}}, U, Log::None},
    {39, 71, 71, {{18, 66}}, U, Log::None},
    {40, 72, 72, {}, 62, Log::None},
    {41, 73, 73, {}, 63, Log::None},
    {42, 74, 74, {}, 67, Log::None},
    {43, 75, 75, {}, 68, Log::None},
    {44, 76, 76, {}, 65, Log::None},
    {45, 77, 77, {}, 69, Log::None},
    {46, 78, 78, {}, 70, Log::None},
    {47, 79, 79, {{22, 71}}, U, Log::None},
    {48, 80, 80, {{18, 72}}, U, Log::None},
    {49, 81, 81, {}, 75, Log::None},
    {50, 82, 82, {}, 74, Log::None},
    {51, 83, 83, {}, 80, Log::None},
    {52, 84, 84, {}, 78, Log::None},
    {53, 85, 85, {}, 79, Log::None},
};

const std::set<unsigned> CODES_WITHOUT_RTC = {27, 28, 29, 30, 31, 46, 48, 51, 56,
                                              57, 58, 61, 64, 73, 74, 76, 77};

std::string board_name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "BOARD_K%02d", number);
    return name;
}

// Every sensor code that a row pairs, the neighbours of each, and the ends of
// the range: enough to meet every pair and every fallback of every row.
std::vector<int> sensor_probes()
{
    std::vector<int> probes = {INT_MIN, INT_MIN + 1, -1000, -1, INT_MAX - 1, INT_MAX, 1000};
    for (int s = 0; s <= 24; ++s)
        probes.push_back(s);
    return probes;
}

std::string expected_log(Log log, const std::string &name, int sensor)
{
    switch (log) {
    case Log::A:
        return "misc_get_board_type Unknown board type(" + name +
               ") sensor:" + std::to_string(sensor) + "\n";
    case Log::B:
        return "board:" + name + " not surpport sensor:" + std::to_string(sensor) + ".\n";
    case Log::None:
        break;
    }
    return "";
}

class BoardTest : public testing::Test
{
  protected:
    void SetUp() override { set_profile("", 0, 0); }

    static void set_profile(const std::string &name, int sensor, int second_sensor)
    {
        std::memset(sc_config.board_type, 0, sizeof sc_config.board_type);
        std::strncpy(sc_config.board_type, name.c_str(), sizeof sc_config.board_type - 1);
        sc_config.ipc_sensor = sensor;
        sc_config.ipc_2nd_sensor = second_sensor;
    }

    // The code and everything logged while it was looked up.
    static unsigned board_type(std::string &log)
    {
        testing::internal::CaptureStdout();
        const unsigned code = misc_get_board_type();
        log = testing::internal::GetCapturedStdout();
        return code;
    }

    static int support_rtc(std::string &log)
    {
        testing::internal::CaptureStdout();
        const int rtc = misc_board_support_rtc();
        log = testing::internal::GetCapturedStdout();
        return rtc;
    }
};

class BoardRowTest : public BoardTest, public testing::WithParamInterface<ExpectedRow>
{
};

// Each name of the row with each probe sensor: the code, the exact message
// (or silence), and the same message again from the RTC question, whose
// answer follows the list of codes without an RTC.
TEST_P(BoardRowTest, EveryNameWithEverySensor)
{
    const ExpectedRow &row = GetParam();
    for (int number = row.first; number <= row.last; ++number) {
        const std::string name = board_name(number);
        for (int sensor : sensor_probes()) {
            const auto pair = row.by_sensor.find(sensor);
            const bool paired = pair != row.by_sensor.end();
            const unsigned code = paired ? pair->second : row.otherwise;
            const std::string log = paired ? "" : expected_log(row.log, name, sensor);
            // The second sensor holds a value that would change the answer if
            // it were the one consulted.
            int second = 999;
            if (!paired && !row.by_sensor.empty())
                second = row.by_sensor.begin()->first;
            set_profile(name, sensor, second);
            SCOPED_TRACE(name + " sensor " + std::to_string(sensor));

            std::string got_log;
            EXPECT_EQ(board_type(got_log), code);
            EXPECT_EQ(got_log, log);
            EXPECT_EQ(support_rtc(got_log), CODES_WITHOUT_RTC.count(code) ? 0 : 1);
            EXPECT_EQ(got_log, log);
        }
    }
}

// The lookup without the record: the same code, the table's own name, why
// the code is what it is and which message the device logs for it, and
// nothing logged by the lookup itself.
TEST_P(BoardRowTest, IdentifySaysWhy)
{
    const ExpectedRow &row = GetParam();
    for (int number = row.first; number <= row.last; ++number) {
        const std::string name = board_name(number);
        for (int sensor : sensor_probes()) {
            const auto pair = row.by_sensor.find(sensor);
            const bool paired = pair != row.by_sensor.end();
            SCOPED_TRACE(name + " sensor " + std::to_string(sensor));
            testing::internal::CaptureStdout();
            const misc_board_id_t id = misc_board_identify(name.c_str(), sensor);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(id.code, paired ? pair->second : row.otherwise);
            ASSERT_NE(id.name, nullptr);
            EXPECT_EQ(id.name, name);
            EXPECT_NE(id.name, name.c_str()) << "the table's own text, valid for good";
            const misc_board_why_t why = row.by_sensor.empty() ? MISC_BOARD_FIXED
                                         : paired              ? MISC_BOARD_BY_SENSOR
                                                               : MISC_BOARD_OTHER_SENSOR;
            EXPECT_EQ(id.why, why);
            const Log log = why == MISC_BOARD_OTHER_SENSOR ? row.log : Log::None;
            EXPECT_EQ(id.msg, log == Log::A   ? MISC_BOARD_MSG_UNKNOWN_TYPE
                              : log == Log::B ? MISC_BOARD_MSG_NO_SENSOR
                                              : MISC_BOARD_MSG_NONE);
            EXPECT_EQ(misc_board_code_has_rtc(id.code), CODES_WITHOUT_RTC.count(id.code) ? 0 : 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BoardRowTest, testing::ValuesIn(EXPECTED),
                         [](const testing::TestParamInfo<ExpectedRow> &info) {
                             return "Row" + std::to_string(info.param.row);
                         });

// Names are compared whole and exactly: near misses are unknown boards, which
// are never logged and count as carrying an RTC, whatever the sensor.
TEST_F(BoardTest, NamesOutsideTheTable)
{
    const std::vector<std::string> names = {
        "",           "BOARD_K00",  "BOARD_K86",  "BOARD_K99",  "BOARD_K1",   "BOARD_K010",
        "BOARD_K",    "board_k01",  "Board_K15",  "BOARD_K01 ", " BOARD_K01", "BOARD_K17\n",
        "BOARD_K171", "BOARD_K17X", "BOARD_K1\t", "BOARD-K17",  "K17",        std::string(127, 'B'),
    };
    for (const std::string &name : names) {
        for (int sensor : {0, 3, 5, 7, 10, 13}) {
            set_profile(name, sensor, sensor);
            SCOPED_TRACE("\"" + name + "\" sensor " + std::to_string(sensor));
            std::string log;
            EXPECT_EQ(board_type(log), BOARD_CODE_UNKNOWN);
            EXPECT_EQ(log, "");
            EXPECT_EQ(support_rtc(log), 1);
            EXPECT_EQ(log, "");
        }
    }
}

TEST(BoardIdentify, NamesOutsideTheTable)
{
    for (const char *name :
         {static_cast<const char *>(nullptr), "", "BOARD_K00", "board_k01", "BOARD_K17 "}) {
        SCOPED_TRACE(name == nullptr ? "null" : name);
        const misc_board_id_t id = misc_board_identify(name, 7);
        EXPECT_EQ(id.code, BOARD_CODE_UNKNOWN);
        EXPECT_EQ(id.name, nullptr);
        EXPECT_EQ(id.why, MISC_BOARD_NOT_LISTED);
        EXPECT_EQ(id.msg, MISC_BOARD_MSG_NONE);
    }
    EXPECT_EQ(misc_board_code_has_rtc(BOARD_CODE_UNKNOWN), 1);
    EXPECT_EQ(misc_board_code_has_rtc(BOARD_CODE_UNKNOWN + 1), 1);
    EXPECT_EQ(misc_board_code_has_rtc(64), 0);
}

// The boards without an RTC, read against the rows rather than the codes: a
// second, independent view of the same rule.
TEST_F(BoardTest, RtcByRowAndSensor)
{
    struct Case {
        int board;
        int sensor;
        int rtc;
    };
    const Case cases[] = {
        {40, 0, 0},  {41, 0, 0},  {57, 0, 0},  {58, 7, 0},  {59, 0, 0},  {60, 0, 0},
        {61, 0, 0},  {62, 0, 0},  {63, 0, 0},  {64, 0, 0},  {65, 0, 0},  {53, 10, 0},
        {53, 0, 0},  {56, 99, 0}, {82, 0, 0},  {35, 4, 0},  {35, 11, 0}, {35, 12, 0},
        {35, 19, 0}, {35, 20, 1}, {35, 21, 1}, {35, 22, 1}, {1, 0, 1},   {83, 0, 1},
        {17, 13, 1}, {17, 3, 1},  {10, 5, 1},  {66, 0, 1},  {85, 0, 1},
    };
    for (const Case &c : cases) {
        set_profile(board_name(c.board), c.sensor, 0);
        SCOPED_TRACE(board_name(c.board) + " sensor " + std::to_string(c.sensor));
        std::string log;
        EXPECT_EQ(support_rtc(log), c.rtc);
    }
}

// Every code from 0 to 81 is either produced by some name and sensor, with the
// RTC answer of the code list, or is one of the two codes no row produces.
TEST_F(BoardTest, RtcForEveryCode)
{
    std::map<unsigned, std::pair<std::string, int>> producer;
    for (const ExpectedRow &row : EXPECTED) {
        producer.emplace(row.otherwise, std::make_pair(board_name(row.first), -1));
        for (const auto &pair : row.by_sensor)
            producer.emplace(pair.second, std::make_pair(board_name(row.first), pair.first));
    }
    for (unsigned code = 0; code <= BOARD_CODE_UNKNOWN; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const auto input = producer.find(code);
        if (input == producer.end()) {
            EXPECT_TRUE(code == 59 || code == 64);
            continue;
        }
        set_profile(input->second.first, input->second.second, 0);
        std::string log;
        ASSERT_EQ(board_type(log), code);
        EXPECT_EQ(support_rtc(log), CODES_WITHOUT_RTC.count(code) ? 0 : 1);
    }
}

// Nothing is remembered between calls: messages repeat, and a changed profile
// is seen at once.
TEST_F(BoardTest, EveryCallWalksTheTableAgain)
{
    set_profile("BOARD_K17", 3, 0);
    std::string log;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(misc_get_board_type(), BOARD_CODE_UNKNOWN);
    log = testing::internal::GetCapturedStdout();
    const std::string b = "board:BOARD_K17 not surpport sensor:3.\n";
    EXPECT_EQ(log, b + b + b);

    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(misc_board_support_rtc(), 1);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, b + b + b);

    set_profile("BOARD_K15", 7, 0);
    testing::internal::CaptureStdout();
    misc_get_board_type();
    misc_get_board_type();
    log = testing::internal::GetCapturedStdout();
    const std::string a = "misc_get_board_type Unknown board type(BOARD_K15) sensor:7\n";
    EXPECT_EQ(log, a + a);

    sc_config.ipc_sensor = 13;
    sc_config.board_type[8] = '7'; // BOARD_K15 -> BOARD_K17
    EXPECT_EQ(board_type(log), 34u);
    EXPECT_EQ(log, "");
}

} // namespace
