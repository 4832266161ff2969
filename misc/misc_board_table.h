// SPDX-License-Identifier: MIT
// The board table: the one list of board-type names, the sensor pairs of
// their rows and the board codes they give. Board identification
// (misc_board.cpp) searches it; the desk tool lists it from here, so that
// both show one table.
#pragma once

#include "misc_board.h"

#include <cstddef>
#include <cstdint>

// Largest number of names and of sensor pairs that one row carries.
constexpr size_t MISC_BOARD_ROW_NAMES_MAX = 8;
constexpr size_t MISC_BOARD_ROW_PAIRS_MAX = 7;

struct misc_board_pair_t {
    int32_t sensor;
    unsigned int code;
};

// A row whose code does not depend on the sensor simply has no pairs: its
// "otherwise" code then applies to every sensor, silently.
//
// Unused pair slots stay all zero. No pair yields code 0 (that is row 1's
// fixed code), so the first slot with code 0 ends a row's pairs.
struct misc_board_row_t {
    const char *names[MISC_BOARD_ROW_NAMES_MAX]; // unused slots are null
    misc_board_pair_t pairs[MISC_BOARD_ROW_PAIRS_MAX];
    unsigned int otherwise; // code for every sensor the pairs do not name
    misc_board_msg_t msg;   // logged when "otherwise" is taken
};

// Searched in this order; the names are distinct, so the order only decides
// how many comparisons a lookup takes.
constexpr misc_board_row_t MISC_BOARD_TABLE[] = {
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

// A name or pair written after an empty slot, or a pair that yields code 0,
// would be silently unreachable: refuse such a table at compile time.
constexpr bool misc_board_table_is_consistent()
{
    for (const misc_board_row_t &row : MISC_BOARD_TABLE) {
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
        for (const misc_board_pair_t &pair : row.pairs) {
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
static_assert(misc_board_table_is_consistent(),
              "board table has an unreachable name or sensor pair");
