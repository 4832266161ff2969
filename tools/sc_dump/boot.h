// SPDX-License-Identifier: MIT
// What the start-up does at boot with a profile: the board code that board
// identification gives for it, whether that board has an RTC, and what
// becomes of the system clock. The board code and the RTC verdict come from
// the device's own board lookup (misc_board.h), on the dumped record.
#pragma once

#include "misc_board.h"
#include "sc_config.h"
#include "sc_dump/report.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <tinyxml.h>
#include <vector>

// What the device does with a profile that does not load: its start-up
// fails before it looks at the clock. In a report, and in the few words of a
// comparison.
#define SC_DUMP_LOAD_FAILED_EXIT "255"
#define SC_DUMP_LOAD_FAILS                                                                         \
    "the device's start-up then exits with status " SC_DUMP_LOAD_FAILED_EXIT                       \
    " and leaves the clock and the RTC as they are"
#define SC_DUMP_DIFF_LOAD_FAILS                                                                    \
    "the load fails: exit " SC_DUMP_LOAD_FAILED_EXIT ", the clock and the RTC left as they are"

// The last two hold where the RTC device opens: where it does not, the clock
// is left as it is.
enum sc_dump_clock_t {
    SC_DUMP_CLOCK_MINIMUM,                   // no RTC in the profile
    SC_DUMP_CLOCK_FROM_RTC,                  // copied from the RTC, never below the minimum
    SC_DUMP_CLOCK_MINIMUM_BOARD_WITHOUT_RTC, // the profile claims an RTC the board lacks
};

struct sc_dump_boot_t {
    const char *board_type; // the record's text
    int32_t sensor;         // image sensor 0
    misc_board_id_t board;
    bool board_has_rtc;
    int32_t support_rtc;
    sc_dump_clock_t clock;
    int hw_id; // 0..3, or -1 when not known
    // False where the file writes a key that decides it so that this
    // machine's reading is no guide to the device's (char_ref.h): nothing is
    // then said of it.
    bool board_known;       // board_type, ipc_sensor
    bool support_rtc_known; // support_rtc
    bool clock_known;       // support_rtc, and the board where support_rtc is not 0
};

// unknown: the keys whose values are not known here.
sc_dump_boot_t sc_dump_boot(const sc_config_t *config, int hw_id,
                            const std::vector<std::string> &unknown);

// The clock's outcome: its name in JSON ("minimum", "from_rtc",
// "minimum_board_without_rtc"), and in a few words.
const char *sc_dump_clock_name(sc_dump_clock_t clock);
// What the summary says of a clock it does not know.
#define SC_DUMP_CLOCK_UNKNOWN "unknown"
#define SC_DUMP_NOT_KNOWN_HERE                                                                     \
    "a key it rests on holds a character reference that the 32-bit device reads otherwise than "   \
    "this machine (sc_dump built for the device shows it)"
std::string sc_dump_clock_brief(sc_dump_clock_t clock);

// In words, a few lines after the record.
void sc_dump_boot_print_plain(FILE *out, const sc_dump_boot_t *boot);
// The JSON object that is the dump's member "boot".
void sc_dump_boot_print_json(FILE *out, const sc_dump_boot_t *boot);
// The board table's name of the board, or null where none is known: an
// unknown board code names no board, whichever row was found.
const char *sc_dump_board_table_name(const sc_dump_boot_t *boot);

// What every unit does when the profile lacks key, where key is one that the
// start-up reads (support_rtc, board_type), in words; empty for any other.
std::string sc_dump_absent_words(const char *key);

// A key that the start-up reads and the profile lacks (at the dvr element),
// an unknown board code, and a profile that claims an RTC the board lacks,
// placed at the attribute that decides it (the dvr element where it is
// absent).
std::vector<sc_dump_report_t> sc_dump_boot_check(const TiXmlElement *dvr,
                                                 const sc_dump_boot_t *boot);
