// SPDX-License-Identifier: MIT
// The board table, listed (see boards.h).
#include "sc_dump/boards.h"

#include "misc_board.h"
#include "misc_board_table.h"

#include <cinttypes>
#include <string>

namespace
{

std::string sc_dump_code_words(unsigned int code)
{
    return "board code " + std::to_string(code) +
           (code == BOARD_CODE_UNKNOWN ? " (BOARD_CODE_UNKNOWN)" : "") +
           (misc_board_code_has_rtc(code) ? ", RTC" : ", no RTC");
}

std::string sc_dump_code_json(unsigned int code)
{
    return "\"board_code\": " + std::to_string(code) +
           ", \"has_rtc\": " + (misc_board_code_has_rtc(code) ? "true" : "false");
}

} // namespace

void sc_dump_list_boards(FILE *out, bool json)
{
    const char *between = "[\n  ";
    for (const misc_board_row_t &row : MISC_BOARD_TABLE) {
        for (const char *name : row.names) {
            if (name == nullptr) {
                break;
            }
            // Every name of the table is plain ASCII: it goes out as it is.
            std::string pairs;
            std::string pairs_json;
            for (const misc_board_pair_t &pair : row.pairs) {
                if (pair.code == 0) {
                    break;
                }
                pairs += "image sensor " + std::to_string(pair.sensor) + ": " +
                         sc_dump_code_words(pair.code) + "; ";
                pairs_json += std::string(pairs_json.empty() ? "" : ", ") +
                              "{\"sensor\": " + std::to_string(pair.sensor) + ", " +
                              sc_dump_code_json(pair.code) + "}";
            }
            const bool by_sensor = !pairs.empty();
            if (json) {
                std::fprintf(out, "%s{\"name\": \"%s\", %s, \"by_sensor\": [%s]}", between, name,
                             sc_dump_code_json(row.otherwise).c_str(), pairs_json.c_str());
                between = ",\n  ";
            } else {
                std::fprintf(out, "%s: %s%s%s\n", name, pairs.c_str(),
                             by_sensor ? "any other image sensor: " : "",
                             sc_dump_code_words(row.otherwise).c_str());
            }
        }
    }
    if (json) {
        std::fputs("\n]\n", out);
    }
}
