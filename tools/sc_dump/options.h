// SPDX-License-Identifier: MIT
// sc_dump's command line: what it asks for, and the help that says so.
#pragma once

#include "sc_dump/report.h"

#include <vector>

// Exit statuses, ordered: with several files the worst is the tool's.
const int SC_DUMP_CLEAN = 0;      // loaded, nothing to report
const int SC_DUMP_REPORTED = 1;   // loaded, with reports
const int SC_DUMP_NOT_LOADED = 2; // or a bad command line, or output not written

struct sc_dump_options_t {
    bool json = false;
    bool show_secrets = false;
    bool dump = false; // print the record even with several files
    bool diff = false; // compare the two files
    int hw_id = -1;    // -1: not known
    bool probe = false;
    std::vector<const char *> files; // none: "dvr.xml"
    std::vector<bool> silenced = std::vector<bool>(sc_dump_check_count, false);
};

// True when the command line asks for profiles to be checked. Otherwise
// *exit_status is the tool's: after --help, --version, --xsd or
// --list-boards (written to
// standard output, or a failure to write it), or after a command line that
// is not understood (said on standard error).
bool sc_dump_parse(int argc, char **argv, sc_dump_options_t *options, int *exit_status);

// Whether what was written to standard output reached it; where it did not,
// says so on standard error, naming what ("the dump").
bool sc_dump_written(const char *what);
