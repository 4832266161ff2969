// SPDX-License-Identifier: MIT
// Board identification: the profile's board-type text and the code of image
// sensor 0 select a row of a fixed table, and the row gives the board code.
//
// The table is read afresh on every question, so a caller that asks often sees
// a row's message every time; the RTC functions rely on getting the answer for
// the profile as it is now, not as it was at the first call.
#include "misc_board.h"

#include "base_log.h"
#include "sc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{

// Largest number of names and of sensor pairs that one row carries.
const size_t ROW_NAMES_MAX = 8;
const size_t ROW_PAIRS_MAX = 7;

struct board_pair_t {
    int32_t sensor;
    unsigned int code;
};

// A row whose code does not depend on the sensor simply has no pairs: its
// "otherwise" code then applies to every sensor, silently.
//
// Unused pair slots stay all zero. No pair yields code 0 (that is row 1's
// fixed code), so the first slot with code 0 ends a row's pairs.
struct board_row_t {
    const char *names[ROW_NAMES_MAX]; // unused slots are null
    board_pair_t pairs[ROW_PAIRS_MAX];
    unsigned int otherwise; // code for every sensor the pairs do not name
    misc_board_msg_t msg;   // logged when "otherwise" is taken
};

// Searched in this order; the names are distinct, so the order only decides
// how many comparisons a lookup takes.
constexpr board_row_t BOARD_TABLE[] = {
    {{"BOARD_K01", "BOARD_K02"}, {}, 0, MISC_BOARD_MSG_NONE},
    {{"BOARD_K03", "BOARD_K04"}, {}, 2, MISC_BOARD_MSG_NONE},
    {{"BOARD_K05", "BOARD_K06"}, {}, 3, MISC_BOARD_MSG_NONE},
    {{"BOARD_K07"}, {}, 6, MISC_BOARD_MSG_NONE},
    {{"BOARD_K08"}, {}, 7, MISC_BOARD_MSG_NONE},
    {{"BOARD_K09"}, {}, 4, MISC_BOARD_MSG_NONE},
    {{"BOARD_K10", "BOARD_K11", "BOARD_K12"}, {{5, 10}}, 1, MISC_BOARD_MSG_NONE},
    {{"BOARD_K13"}, {}, 5, MISC_BOARD_MSG_NONE},
    {{"BOARD_K14"}, {}, 8, MISC_BOARD_MSG_NONE},
    {{"BOARD_K15", "BOARD_K16"},
     {{3, 11}, {6, 9}},
     BOARD_CODE_UNKNOWN,
     MISC_BOARD_MSG_UNKNOWN_TYPE},
    {{"BOARD_K17", "BOARD_K18", "BOARD_K19", "BOARD_K20", "BOARD_K21", "BOARD_K22", "BOARD_K23",
      "BOARD_K24"},
     {{7, 12}, {10, 18}, {11, 54}, {12, 53}, {13, 34}},
     BOARD_CODE_UNKNOWN,
     MISC_BOARD_MSG_NO_SENSOR},
    {{"BOARD_K25", "BOARD_K26"}, {{10, 23}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NO_SENSOR},
    {{"BOARD_K27", "BOARD_K28"},
     {{4, 17}, {7, 13}, {11, 19}, {12, 24}, {19, 43}, {20, 42}, {21, 41}},
     BOARD_CODE_UNKNOWN,
     MISC_BOARD_MSG_NO_SENSOR},
    {{"BOARD_K29"}, {{4, 21}, {11, 22}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NO_SENSOR},
    {{"BOARD_K30", "BOARD_K31", "BOARD_K32", "BOARD_K33"},
     {{8, 14}, {9, 16}, {14, 33}, {16, 35}},
     BOARD_CODE_UNKNOWN,
     MISC_BOARD_MSG_NONE},
    {{"BOARD_K34"}, {{4, 15}, {11, 20}, {12, 25}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NO_SENSOR},
    {{"BOARD_K35"},
     {{4, 30}, {11, 28}, {12, 29}, {19, 46}, {20, 45}, {21, 44}},
     BOARD_CODE_UNKNOWN,
     MISC_BOARD_MSG_NO_SENSOR},
    {{"BOARD_K36"}, {}, 26, MISC_BOARD_MSG_NONE},
    {{"BOARD_K37"}, {}, 52, MISC_BOARD_MSG_NONE},
    {{"BOARD_K38", "BOARD_K39"}, {}, 32, MISC_BOARD_MSG_NONE},
    {{"BOARD_K40"}, {}, 27, MISC_BOARD_MSG_NONE},
    {{"BOARD_K41"}, {}, 31, MISC_BOARD_MSG_NONE},
    {{"BOARD_K42", "BOARD_K43", "BOARD_K44", "BOARD_K45", "BOARD_K46"},
     {{16, 37}, {17, 38}, {18, 39}},
     BOARD_CODE_UNKNOWN,
     MISC_BOARD_MSG_NONE},
    {{"BOARD_K47", "BOARD_K48", "BOARD_K49"}, {{10, 36}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NONE},
    {{"BOARD_K50", "BOARD_K51", "BOARD_K52"}, {{18, 40}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NONE},
    {{"BOARD_K53", "BOARD_K54", "BOARD_K55", "BOARD_K56"}, {{10, 48}}, 51, MISC_BOARD_MSG_NONE},
    {{"BOARD_K57", "BOARD_K58", "BOARD_K59"}, {}, 58, MISC_BOARD_MSG_NONE},
    {{"BOARD_K60"}, {}, 56, MISC_BOARD_MSG_NONE},
    {{"BOARD_K61"}, {}, 61, MISC_BOARD_MSG_NONE},
    {{"BOARD_K62"}, {}, 57, MISC_BOARD_MSG_NONE},
    {{"BOARD_K63"}, {}, 76, MISC_BOARD_MSG_NONE},
    {{"BOARD_K64"}, {}, 77, MISC_BOARD_MSG_NONE},
    {{"BOARD_K65"}, {}, 73, MISC_BOARD_MSG_NONE},
    {{"BOARD_K66"}, {}, 47, MISC_BOARD_MSG_NONE},
    {{"BOARD_K67"}, {}, 49, MISC_BOARD_MSG_NONE},
    {{"BOARD_K68"}, {}, 50, MISC_BOARD_MSG_NONE},
    {{"BOARD_K69"}, {}, 55, MISC_BOARD_MSG_NONE},
    {{"BOARD_K70"}, {{10, 60}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NONE},
    {{"BOARD_K71"}, {{18, 66}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NONE},
    {{"BOARD_K72"}, {}, 62, MISC_BOARD_MSG_NONE},
    {{"BOARD_K73"}, {}, 63, MISC_BOARD_MSG_NONE},
    {{"BOARD_K74"}, {}, 67, MISC_BOARD_MSG_NONE},
    {{"BOARD_K75"}, {}, 68, MISC_BOARD_MSG_NONE},
    {{"BOARD_K76"}, {}, 65, MISC_BOARD_MSG_NONE},
    {{"BOARD_K77"}, {}, 69, MISC_BOARD_MSG_NONE},
    {{"BOARD_K78"}, {}, 70, MISC_BOARD_MSG_NONE},
    {{"BOARD_K79"}, {{22, 71}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NONE},
    {{"BOARD_K80"}, {{18, 72}}, BOARD_CODE_UNKNOWN, MISC_BOARD_MSG_NONE},
    {{"BOARD_K81"}, {}, 75, MISC_BOARD_MSG_NONE},
    {{"BOARD_K82"}, {}, 74, MISC_BOARD_MSG_NONE},
    {{"BOARD_K83"}, {}, 80, MISC_BOARD_MSG_NONE},
    {{"BOARD_K84"}, {}, 78, MISC_BOARD_MSG_NONE},
    {{"BOARD_K85"}, {}, 79, MISC_BOARD_MSG_NONE},
};

// Boards that carry no RTC. 64 is on the list although no row produces it.
const unsigned int NO_RTC_CODES[] = {27, 28, 29, 30, 31, 46, 48, 51, 56,
                                     57, 58, 61, 64, 73, 74, 76, 77};

// A name or pair written after an empty slot, or a pair that yields code 0,
// would be silently unreachable: refuse such a table at compile time.
constexpr bool board_table_is_consistent()
{
    for (const board_row_t &row : BOARD_TABLE) {
        if (row.names[0] == nullptr)
            return false;
        bool names_ended = false;
        for (const char *name : row.names) {
            if (name == nullptr)
                names_ended = true;
            else if (names_ended)
                return false;
        }
        bool pairs_ended = false;
        for (const board_pair_t &pair : row.pairs) {
            if (pair.code == 0 && pair.sensor != 0)
                return false;
            if (pair.code == 0)
                pairs_ended = true;
            else if (pairs_ended)
                return false;
        }
    }
    return true;
}
static_assert(board_table_is_consistent(), "board table has an unreachable name or sensor pair");

// The table's own name that equals name, or null.
const char *row_name(const board_row_t &row, const char *name)
{
    for (const char *candidate : row.names) {
        if (candidate == nullptr)
            return nullptr;
        if (std::strcmp(candidate, name) == 0)
            return candidate;
    }
    return nullptr;
}

misc_board_id_t row_code(const board_row_t &row, const char *name, int32_t sensor)
{
    if (row.pairs[0].code == 0)
        return {row.otherwise, name, MISC_BOARD_FIXED, MISC_BOARD_MSG_NONE};
    for (const board_pair_t &pair : row.pairs) {
        if (pair.code == 0)
            break;
        if (pair.sensor == sensor)
            return {pair.code, name, MISC_BOARD_BY_SENSOR, MISC_BOARD_MSG_NONE};
    }
    return {row.otherwise, name, MISC_BOARD_OTHER_SENSOR, row.msg};
}

} // namespace

misc_board_id_t misc_board_identify(const char *board_type, int32_t sensor)
{
    if (board_type != nullptr) {
        for (const board_row_t &row : BOARD_TABLE) {
            const char *name = row_name(row, board_type);
            if (name != nullptr)
                return row_code(row, name, sensor);
        }
    }
    return {BOARD_CODE_UNKNOWN, nullptr, MISC_BOARD_NOT_LISTED, MISC_BOARD_MSG_NONE};
}

int misc_board_code_has_rtc(unsigned int code)
{
    const bool without_rtc =
        std::find(std::begin(NO_RTC_CODES), std::end(NO_RTC_CODES), code) != std::end(NO_RTC_CODES);
    // A board the table does not know counts as one with an RTC.
    return without_rtc ? 0 : 1;
}

unsigned int misc_get_board_type()
{
    // Both are read before any test, whatever the name turns out to be.
    const char *name = sc_get_board_type_str();
    const int32_t sensor = sc_get_ipc_sensor(0);

    const misc_board_id_t id = misc_board_identify(name, sensor);
    switch (id.msg) {
    case MISC_BOARD_MSG_UNKNOWN_TYPE:
        __wrap_printf("misc_get_board_type Unknown board type(%s) sensor:%d\n", name, (int)sensor);
        break;
    case MISC_BOARD_MSG_NO_SENSOR:
        __wrap_printf("board:%s not surpport sensor:%d.\n", name, (int)sensor);
        break;
    case MISC_BOARD_MSG_NONE:
        break;
    }
    return id.code;
}

int misc_board_support_rtc()
{
    return misc_board_code_has_rtc(misc_get_board_type());
}
