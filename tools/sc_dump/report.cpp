// SPDX-License-Identifier: MIT
// The table of checks and the one printer of reports (see report.h).
#include "sc_dump/report.h"

#include "sc_dump/escape.h"

#include <algorithm>
#include <cstring>

// Turns the list of checks into a table and prints reports through it. The enum of check ids is
// expanded from the same list, so an id is the index of its row; a report carries just the id, and
// the printer takes name and severity from the table. Printing does not sort, so
// sc_dump_reports_sort has to run first where file order matters.
const sc_dump_check_t sc_dump_checks[] = {
#define SC_DUMP_CHECK(id, name, severity, function) {name, SC_DUMP_##severity, function},
#include "sc_dump/checks.def"
#undef SC_DUMP_CHECK
};

const size_t sc_dump_check_count = sizeof(sc_dump_checks) / sizeof(sc_dump_checks[0]);

const char *sc_dump_severity_name(sc_dump_severity_t severity)
{
    switch (severity) {
    case SC_DUMP_WARNING:
        return "warning";
    case SC_DUMP_ERROR:
        return "error";
    case SC_DUMP_FATAL:
        return "fatal";
    }
    // Reached for a value outside the enum.
    return "";
}

// The name must match exactly; *id is left alone when none does.
bool sc_dump_check_find(const char *name, sc_dump_check_id_t *id)
{
    for (size_t i = 0; i < sc_dump_check_count; ++i) {
        if (std::strcmp(sc_dump_checks[i].name, name) == 0) {
            *id = static_cast<sc_dump_check_id_t>(i);
            return true;
        }
    }
    return false;
}

void sc_dump_reports_sort(std::vector<sc_dump_report_t> *reports)
{
    std::stable_sort(reports->begin(), reports->end(),
                     [](const sc_dump_report_t &a, const sc_dump_report_t &b) {
                         // Columns decide within one row: 2:9 comes before 3:1.
                         return a.row != b.row ? a.row < b.row : a.column < b.column;
                     });
}

void sc_dump_report_print(FILE *out, const char *file, const sc_dump_report_t &report)
{
    const sc_dump_check_t &check = sc_dump_checks[report.check];
    // The file's name is the one thing on the line not from the file itself;
    // it is escaped all the same.
    std::fputs(sc_dump_plain_text(file, std::strlen(file)).c_str(), out);
    if (report.row > 0) {
        std::fprintf(out, ":%d", report.row);
    }
    // A column without a row is not printed, as it would read as a line number.
    if (report.row > 0 && report.column > 0) {
        std::fprintf(out, ":%d", report.column);
    }
    // The text goes out as it is, so whoever builds a report must escape what it quotes from the
    // file.
    std::fprintf(out, ": %s: %s [%s]\n", sc_dump_severity_name(check.severity), report.text.c_str(),
                 check.name);
}

void sc_dump_checks_print(FILE *out)
{
    for (size_t i = 0; i < sc_dump_check_count; ++i) {
        const sc_dump_check_t &check = sc_dump_checks[i];
        // The widths pad but do not cut: a longer name would push its row out of line.
        std::fprintf(out, "  %-23s  %-7s  %s\n", check.name, sc_dump_severity_name(check.severity),
                     check.function);
    }
}
