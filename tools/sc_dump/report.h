// SPDX-License-Identifier: MIT
// sc_dump's reports: each names its check, from the one table of checks
// (checks.def), and they are written by one printer, in file order, as
// "FILE:LINE:COLUMN: SEVERITY: TEXT [CHECK]".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum sc_dump_severity_t {
    SC_DUMP_WARNING,
    SC_DUMP_ERROR,
    SC_DUMP_FATAL, // the file does not load
};

enum sc_dump_check_id_t {
#define SC_DUMP_CHECK(id, name, severity, function) SC_DUMP_CHECK_##id,
#include "sc_dump/checks.def"
#undef SC_DUMP_CHECK
};

struct sc_dump_check_t {
    const char *name; // stable: --no-check takes it
    sc_dump_severity_t severity;
    const char *function; // what it reports, in a few words
};

extern const sc_dump_check_t sc_dump_checks[];
extern const size_t sc_dump_check_count;

const char *sc_dump_severity_name(sc_dump_severity_t severity);

// The check of that name; false when there is none.
bool sc_dump_check_find(const char *name, sc_dump_check_id_t *id);

struct sc_dump_report_t {
    int row, column; // 1-based place in the file; 0 where a report has none
    sc_dump_check_id_t check;
    std::string text;
};

// The reports sorted into file order (those without a place first), reports
// at the same place in the order they were found.
void sc_dump_reports_sort(std::vector<sc_dump_report_t> *reports);

// One line on out.
void sc_dump_report_print(FILE *out, const char *file, const sc_dump_report_t &report);

// The table as the help prints it: one line per check, name, severity and
// function in columns.
void sc_dump_checks_print(FILE *out);
