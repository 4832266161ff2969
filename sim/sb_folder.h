// SPDX-License-Identifier: MIT
// The board folder named by SIMBOARD_DIR. Its files are read afresh at every
// call, so a test may edit them, or name another folder, between two calls.
// All access goes through the C library's own open/write/close, never through
// the replacements of this library.
#pragma once

#include <string>

// False when SIMBOARD_DIR is unset or empty: there is no board, and calls
// pass through to the system.
bool sb_board_dir(std::string *dir);

// The readers leave errno alone: a call that succeeds on the board must not
// show the traces of a missing optional file.
bool sb_file_exists(const std::string &path);
// False when the file cannot be read.
bool sb_read_file(const std::string &path, std::string *content);
// Replaces the whole content; false with errno set.
bool sb_write_file(const std::string &path, const std::string &content);
// The number a file starts with; `fallback` when the file is missing or does
// not start with one.
long long sb_read_number(const std::string &path, long long fallback);
// Word `number` (from 1) of a file of words separated by blanks or line
// ends, as the scripts are; false when the file is missing or has fewer.
bool sb_read_word(const std::string &path, long long number, std::string *word);

// Appends one line (without its line end) to the folder's "events". One write
// per line, with O_APPEND, so that lines of several processes never mix.
// When the folder's "kill_at" names this event, the process is then killed.
void sb_event(const std::string &dir, const std::string &line);
