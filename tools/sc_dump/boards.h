// SPDX-License-Identifier: MIT
// sc_dump --list-boards: the board table as the device has it, one line (or
// JSON object) per board-type name, from the table board identification
// searches.
#pragma once

#include <cstdio>

void sc_dump_list_boards(FILE *out, bool json);
