// SPDX-License-Identifier: MIT
// The one writer of a board folder: every test, script and tool that sets a
// board up goes through it (directly, or through the simboard-setup command),
// so the folder's rules are written once. The description's format is
// sim/README.md's "Describing a board".
#ifndef SB_SETUP_H
#define SB_SETUP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes into the existing folder DIR what DESCRIPTION (a NUL-terminated
// text) says, after removing the record of an earlier run (events,
// rtc/written). The whole description is checked before anything is
// written. Returns 0, or -1 with a message of at most ERROR_SIZE bytes in
// ERROR (the line at fault, or the file that could not be written).
int sb_setup_board(const char *dir, const char *description, char *error, size_t error_size);

// The SIZE bytes as a GPIO file's quoted content in a description ("in\n"),
// as snprintf writes: at most OUT_SIZE bytes with the terminating NUL into
// OUT; returns the length of the whole quoted text.
size_t sb_setup_quote(const void *bytes, size_t size, char *out, size_t out_size);

#ifdef __cplusplus
}

#include <string>

// For a C++ caller: the writer's verdict, "" when it wrote, else its message.
inline std::string sb_setup(const std::string &dir, const std::string &description)
{
    char error[256] = "";
    return sb_setup_board(dir.c_str(), description.c_str(), error, sizeof error) == 0 ? "" : error;
}

// And the quoted content.
inline std::string sb_setup_quoted(const std::string &bytes)
{
    std::string text(sb_setup_quote(bytes.data(), bytes.size(), nullptr, 0), '\0');
    sb_setup_quote(bytes.data(), bytes.size(), &text[0], text.size() + 1);
    return text;
}
#endif

#endif
