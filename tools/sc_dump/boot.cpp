// SPDX-License-Identifier: MIT
// The boot summary: the device's board lookup on the dumped record, in words,
// as JSON, and as reports (see boot.h).
#include "sc_dump/boot.h"

#include "misc_rtc.h"
#include "sc_dump/board_near.h"
#include "sc_dump/escape.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <string>

namespace
{

// More names of the table near a board_type than this are no guess of the
// one meant, and none is named.
const size_t SC_DUMP_NEAR_NAMED = 3;

// Gives the earliest time the device's clock is set to, as text. gmtime_r keeps it in UTC, so the
// words do not change with the time zone of the machine that runs the dump. With a four-digit year
// the text has 23 characters, which fits buf with its ending NUL.
std::string sc_dump_min_time()
{
    struct tm tm;
    gmtime_r(&MISC_MIN_SYSTEM_TIME, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// The names of the table near a board_type that it does not hold, in words
// to follow the board code's; empty when none is.
std::string sc_dump_board_near_words(const sc_dump_boot_t *b)
{
    if (b->board.why != MISC_BOARD_NOT_LISTED || b->board_type[0] == '\0') {
        return "";
    }
    const sc_dump_board_near_t near = sc_dump_board_near(b->board_type);
    if (near.names.empty()) {
        return "";
    }
    if (near.names.size() > SC_DUMP_NEAR_NAMED) {
        return "; " + std::to_string(near.names.size()) +
               " names of the table are near it, each of which " + near.how +
               ": sc_dump --list-boards lists them";
    }
    if (near.names.size() == 1) {
        const misc_board_id_t meant = misc_board_identify(near.names[0].c_str(), b->sensor);
        return "; the table has " + sc_dump_quoted(near.names[0]) + ", which " + near.how +
               " (with it, board code " + std::to_string(meant.code) + ")";
    }
    std::string words;
    for (size_t i = 0; i < near.names.size(); ++i) {
        words += (i == 0                      ? ""
                  : i + 1 < near.names.size() ? ", "
                                              : " and ") +
                 sc_dump_quoted(near.names[i]);
    }
    return "; the table has " + words + ", each of which " + near.how;
}

// The board code in words, with why it is that code.
std::string sc_dump_board_words(const sc_dump_boot_t *b)
{
    const std::string code = "board code " + std::to_string(b->board.code);
    const std::string sensor = "image sensor " + std::to_string(b->sensor);
    // board.name goes into the words only in the cases that found a row. Adding a null name to a
    // std::string is undefined, so MISC_BOARD_NOT_LISTED leaves the switch and is worded from
    // board_type instead.
    switch (b->board.why) {
    case MISC_BOARD_FIXED:
        return code + " (" + b->board.name + ", whatever the image sensor)";
    case MISC_BOARD_BY_SENSOR:
        return code + " (" + b->board.name + " with " + sensor + ")";
    case MISC_BOARD_OTHER_SENSOR:
        // A sensor that the row does not pair has two outcomes: no usable code, or a code the row
        // still gives. Only the first is an unknown board, and only it gets a report from
        // sc_dump_boot_check.
        if (b->board.code == BOARD_CODE_UNKNOWN) {
            return code + " (BOARD_CODE_UNKNOWN): the row of " + b->board.name + " does not pair " +
                   sensor;
        }
        return code + " (" + b->board.name + " with a sensor its row does not pair, " + sensor +
               ")";
    case MISC_BOARD_NOT_LISTED:
        break;
    }
    if (b->board_type[0] == '\0') {
        return code + " (BOARD_CODE_UNKNOWN): the profile names no board_type";
    }
    return code + " (BOARD_CODE_UNKNOWN): board_type " + sc_dump_quoted(b->board_type) +
           " is not in the board table" + sc_dump_board_near_words(b);
}

std::string sc_dump_clock_words(const sc_dump_boot_t *b)
{
    const std::string minimum = sc_dump_min_time();
    const std::string rtc = MISC_RTC_DEVICE;
    // The start-up opens the RTC device before it looks at the board, and
    // leaves the clock alone where it cannot.
    const std::string unopened = "if " + rtc + " does not open, the clock is left as it is";
    switch (b->clock) {
    // The one case without the words in unopened: here the clock is set whether or not there is an
    // RTC device to open.
    case SC_DUMP_CLOCK_MINIMUM:
        return "set to the minimum " + minimum +
               " at every boot (support_rtc is 0: the product has no RTC)";
    case SC_DUMP_CLOCK_FROM_RTC:
        return "taken from the RTC when " + rtc + " opens; when the RTC reads earlier than " +
               minimum + ", the clock and the RTC are set to that minimum; " + unopened;
    case SC_DUMP_CLOCK_MINIMUM_BOARD_WITHOUT_RTC:
        break;
    }
    return "set to the minimum " + minimum + " at every boot when " + rtc +
           " opens, and the RTC is never read or written (the profile claims an RTC that the "
           "board lacks); " +
           unopened;
}

// The place of the attribute name in dvr, or of dvr itself.
void sc_dump_place(const TiXmlElement *dvr, const char *name, int *row, int *column)
{
    *row = dvr->Row();
    *column = dvr->Column();
    // The place of dvr is stored first, so row and column are set even when the attribute is
    // absent. The loop needs no early exit, since TinyXML refuses a document that repeats an
    // attribute in one tag.
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        if (std::strcmp(a->Name(), name) == 0) {
            *row = a->Row();
            *column = a->Column();
        }
    }
}

} // namespace

// The value of "clock" in the JSON form. sc_dump_boot_print_json puts it between quotes without
// escaping, so a name added here must hold no quote, backslash or control character. The switch
// has no default, and an enumerator without a case would come out as an empty string.
const char *sc_dump_clock_name(sc_dump_clock_t clock)
{
    switch (clock) {
    case SC_DUMP_CLOCK_MINIMUM:
        return "minimum";
    case SC_DUMP_CLOCK_FROM_RTC:
        return "from_rtc";
    case SC_DUMP_CLOCK_MINIMUM_BOARD_WITHOUT_RTC:
        return "minimum_board_without_rtc";
    }
    return "";
}

std::string sc_dump_clock_brief(sc_dump_clock_t clock)
{
    const std::string minimum = "set to the minimum " + sc_dump_min_time() + " at every boot";
    switch (clock) {
    case SC_DUMP_CLOCK_MINIMUM:
        return minimum;
    case SC_DUMP_CLOCK_FROM_RTC:
        return "taken from the RTC";
    case SC_DUMP_CLOCK_MINIMUM_BOARD_WITHOUT_RTC:
        break;
    }
    return minimum + " (the profile claims an RTC that the board lacks)";
}

std::string sc_dump_absent_words(const char *key)
{
    if (std::strcmp(key, "support_rtc") == 0) {
        return "the device sets the clock to the minimum " + sc_dump_min_time() +
               " at every boot, as with support_rtc=\"0\"";
    }
    if (std::strcmp(key, "board_type") == 0) {
        return "the device's board code is " + std::to_string(BOARD_CODE_UNKNOWN) +
               " (BOARD_CODE_UNKNOWN), which it counts as a board with an RTC";
    }
    return "";
}

sc_dump_boot_t sc_dump_boot(const sc_config_t *config, int hw_id,
                            const std::vector<std::string> &unknown)
{
    const auto known = [&unknown](const char *key) {
        return std::find(unknown.begin(), unknown.end(), key) == unknown.end();
    };
    sc_dump_boot_t b;
    b.board_type = config->board_type;
    b.sensor = config->ipc_sensor;
    b.board = misc_board_identify(b.board_type, b.sensor);
    b.board_has_rtc = misc_board_code_has_rtc(b.board.code) != 0;
    b.support_rtc = config->support_rtc;
    b.clock = b.support_rtc == 0 ? SC_DUMP_CLOCK_MINIMUM
              : b.board_has_rtc  ? SC_DUMP_CLOCK_FROM_RTC
                                 : SC_DUMP_CLOCK_MINIMUM_BOARD_WITHOUT_RTC;
    b.hw_id = hw_id;
    b.board_known = known("board_type") && known("ipc_sensor");
    b.support_rtc_known = known("support_rtc");
    b.clock_known = b.support_rtc_known && (b.support_rtc == 0 || b.board_known);
    return b;
}

void sc_dump_boot_print_plain(FILE *out, const sc_dump_boot_t *b)
{
    const std::string unknown = SC_DUMP_CLOCK_UNKNOWN ": " SC_DUMP_NOT_KNOWN_HERE;
    std::fprintf(out, "\nAt boot, with this profile:\n");
    if (b->board_known) {
        std::fprintf(out, "  board: %s\n", sc_dump_board_words(b).c_str());
        std::fprintf(out, "  board has an RTC: %s%s\n", b->board_has_rtc ? "yes" : "no",
                     b->board.code == BOARD_CODE_UNKNOWN
                         ? " (an unknown board counts as one with an RTC)"
                         : "");
    } else {
        std::fprintf(out, "  board: %s\n  board has an RTC: %s\n", unknown.c_str(),
                     SC_DUMP_CLOCK_UNKNOWN);
    }
    if (b->support_rtc_known) {
        std::fprintf(out, "  support_rtc: %" PRId32 "\n", b->support_rtc);
    } else {
        std::fprintf(out, "  support_rtc: %s\n", unknown.c_str());
    }
    std::fprintf(out, "  clock: %s\n",
                 b->clock_known ? sc_dump_clock_words(b).c_str() : unknown.c_str());
    if (b->hw_id < 0) {
        std::fprintf(out, "  hardware variant: unknown\n");
    } else {
        std::fprintf(out, "  hardware variant: %d\n", b->hw_id);
    }
}

const char *sc_dump_board_table_name(const sc_dump_boot_t *b)
{
    return b->board_known && b->board.code != BOARD_CODE_UNKNOWN ? b->board.name : nullptr;
}

void sc_dump_boot_print_json(FILE *out, const sc_dump_boot_t *b)
{
    // What is not known here is null.
    const char *table_name = sc_dump_board_table_name(b);
    const std::string name =
        table_name == nullptr ? "null" : sc_dump_json_text(table_name, std::strlen(table_name));
    const std::string code = b->board_known ? std::to_string(b->board.code) : "null";
    const char *has_rtc = !b->board_known ? "null" : b->board_has_rtc ? "true" : "false";
    const std::string support_rtc = b->support_rtc_known ? std::to_string(b->support_rtc) : "null";
    const std::string hw_id = b->hw_id < 0 ? "null" : std::to_string(b->hw_id);
    std::fprintf(out,
                 "{\"board_code\": %s, \"board_table_name\": %s, \"board_has_rtc\": %s, "
                 "\"support_rtc\": %s, \"clock\": \"%s\", \"hw_id\": %s}",
                 code.c_str(), name.c_str(), has_rtc, support_rtc.c_str(),
                 b->clock_known ? sc_dump_clock_name(b->clock) : SC_DUMP_CLOCK_UNKNOWN,
                 hw_id.c_str());
}

std::vector<sc_dump_report_t> sc_dump_boot_check(const TiXmlElement *dvr, const sc_dump_boot_t *b)
{
    std::vector<sc_dump_report_t> reports;
    int row, column;
    const bool board_type_absent = dvr->Attribute("board_type") == nullptr;
    for (const char *key : {"support_rtc", "board_type"}) {
        if (dvr->Attribute(key) == nullptr) {
            reports.push_back({dvr->Row(), dvr->Column(), SC_DUMP_CHECK_BOOT_KEY_ABSENT,
                               std::string(key) + " is absent: " + sc_dump_absent_words(key)});
        }
    }
    // Where board_type is absent, that report says what the board code is;
    // where it is not known here, nothing is said of it.
    if (b->board.code == BOARD_CODE_UNKNOWN && !board_type_absent && b->board_known) {
        // Where the row is known, the sensor is what does not fit.
        sc_dump_place(dvr, b->board.name != nullptr ? "ipc_sensor" : "board_type", &row, &column);
        std::string text = sc_dump_board_words(b);
        if (b->support_rtc == 0) {
            // The start-up then sets the clock without asking the board table.
            text += "; with support_rtc 0 the device never looks the board up at boot";
        } else {
            text += "; the device counts it as a board with an RTC";
            if (b->board.msg == MISC_BOARD_MSG_NO_SENSOR ||
                b->board.msg == MISC_BOARD_MSG_UNKNOWN_TYPE) {
                text += ", and logs that it does not know the sensor at every RTC access";
            }
        }
        reports.push_back({row, column, SC_DUMP_CHECK_BOARD_UNKNOWN, text});
    }
    if (b->clock == SC_DUMP_CLOCK_MINIMUM_BOARD_WITHOUT_RTC && b->clock_known) {
        sc_dump_place(dvr, "support_rtc", &row, &column);
        reports.push_back(
            {row, column, SC_DUMP_CHECK_RTC_BOARD_LACKS,
             "support_rtc is " + std::to_string(b->support_rtc) + ", but " + b->board.name +
                 " (board code " + std::to_string(b->board.code) + ") has no RTC: when " +
                 MISC_RTC_DEVICE + " opens, the device sets the clock to the minimum " +
                 sc_dump_min_time() + " at every boot and never reads or writes the RTC; if " +
                 MISC_RTC_DEVICE + " does not open, it leaves the clock as it is"});
    }
    return reports;
}
