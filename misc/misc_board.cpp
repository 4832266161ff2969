// SPDX-License-Identifier: MIT
// Board identification: the profile's board-type text and the code of image
// sensor 0 select a row of a fixed table, and the row gives the board code.
//
// The table is read afresh on every question, so a caller that asks often sees
// a row's message every time; the RTC functions rely on getting the answer for
// the profile as it is now, not as it was at the first call.
#include "misc_board.h"

#include "misc_board_table.h"

#include "base_log.h"
#include "sc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{

// Boards that carry no RTC. 64 is on the list although no row produces it.
const unsigned int NO_RTC_CODES[] = {27, 28, 29, 30, 31, 46, 48, 51, 56,
                                     57, 58, 61, 64, 73, 74, 76, 77};

// The table's own name that equals name, or null.
const char *row_name(const misc_board_row_t &row, const char *name)
{
    for (const char *candidate : row.names) {
        if (candidate == nullptr)
            return nullptr;
        if (std::strcmp(candidate, name) == 0)
            return candidate;
    }
    return nullptr;
}

misc_board_id_t row_code(const misc_board_row_t &row, const char *name, int32_t sensor)
{
    if (row.pairs[0].code == 0)
        return {row.otherwise, name, MISC_BOARD_FIXED, MISC_BOARD_MSG_NONE};
    for (const misc_board_pair_t &pair : row.pairs) {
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
        for (const misc_board_row_t &row : MISC_BOARD_TABLE) {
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
