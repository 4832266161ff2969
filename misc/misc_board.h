// Board identification from the profile's board-type text and image sensor.
#pragma once

// Code of a board that the table does not know, or whose row does not pair
// the sensor code.
#define BOARD_CODE_UNKNOWN 81u

// Walks the board table afresh on every call (its messages repeat).
unsigned int misc_get_board_type();
// 1 when the board carries an RTC, 0 when it does not.
int misc_board_support_rtc();
