// SPDX-License-Identifier: MIT
// The board table's names nearest to a board-type text that names none, for
// the report of an unknown board: a name in another letter case, with blank
// space added, or one character away is almost always the one meant. The
// table is reached through the device's own lookup only, by trying the
// texts that differ so from the one written.
#pragma once

#include <string>
#include <vector>

struct sc_dump_board_near_t {
    std::vector<std::string> names; // sorted; empty when none is near
    const char *how;                // how each differs from the text, in words
};

// The names that differ from text only in letter case and blank space, or
// else, after those, by one character added, dropped or replaced.
sc_dump_board_near_t sc_dump_board_near(const std::string &text);
