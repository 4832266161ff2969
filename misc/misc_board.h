// SPDX-License-Identifier: MIT
// Board identification from the profile's board-type text and image sensor.
#pragma once

// Code of a board that the table does not know, or whose row does not pair
// the sensor code.
#define BOARD_CODE_UNKNOWN 81u

#include <cstdint>

// Why a board code is what it is.
enum misc_board_why_t {
    MISC_BOARD_FIXED,        // the row's code does not depend on the sensor
    MISC_BOARD_BY_SENSOR,    // the row pairs the sensor code with this board code
    MISC_BOARD_OTHER_SENSOR, // the row does not pair the sensor: its code for any other
    MISC_BOARD_NOT_LISTED,   // no name, or a name that no row holds: BOARD_CODE_UNKNOWN
};

// What a row logs when it takes its code for any other sensor.
enum misc_board_msg_t {
    MISC_BOARD_MSG_NONE,
    MISC_BOARD_MSG_UNKNOWN_TYPE,
    MISC_BOARD_MSG_NO_SENSOR
};

struct misc_board_id_t {
    unsigned int code;
    const char *name; // the table's own name that matched, or null
    misc_board_why_t why;
    misc_board_msg_t msg; // logged by misc_get_board_type for this lookup
};

// Looks a board-type text (null: none) and the code of image sensor 0 up in
// the board table, logging nothing. misc_get_board_type is this lookup on
// the profile record, with the row's message.
misc_board_id_t misc_board_identify(const char *board_type, int32_t sensor);
// 1 when a board of this code carries an RTC, 0 when it does not; an unknown
// code counts as one with an RTC.
int misc_board_code_has_rtc(unsigned int code);

// Walks the board table afresh on every call (its messages repeat).
unsigned int misc_get_board_type();
// 1 when the board carries an RTC, 0 when it does not.
int misc_board_support_rtc();
