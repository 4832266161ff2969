// SPDX-License-Identifier: MIT
// sc_dump: loads device profiles with the loader's own code, as a device
// would, prints the record each gives, and reports on standard error what a
// device would silently ignore or change.
#include "sc_config.h"
#include "sc_dump/boot.h"
#include "sc_dump/check_file.h"
#include "sc_dump/diff.h"
#include "sc_dump/escape.h"
#include "sc_dump/names.h"
#include "sc_dump/options.h"
#include "sc_dump/print.h"
#include "sc_dump/report.h"
#include "sc_schema.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

std::string sc_dump_json_place(int n)
{
    return n > 0 ? std::to_string(n) : std::string("null");
}

// One file's object: the record's fields and what the start-up does, or the
// fatal report of a file that does not load, so that a reader of the JSON
// always gets one per file.
void sc_dump_print_json(FILE *out, const sc_dump_result_t &r, const sc_dump_print_options_t &print)
{
    const std::string file = sc_dump_json_text(r.file, std::strlen(r.file));
    if (!r.loaded) {
        const sc_dump_check_t &check = sc_dump_checks[r.failure.check];
        std::fprintf(out,
                     "{\"file\": %s, \"loaded\": false, \"check\": \"%s\", \"severity\": \"%s\", "
                     "\"line\": %s, \"column\": %s, \"reason\": %s}",
                     file.c_str(), check.name, sc_dump_severity_name(check.severity),
                     sc_dump_json_place(r.failure.row).c_str(),
                     sc_dump_json_place(r.failure.row > 0 ? r.failure.column : 0).c_str(),
                     sc_dump_json_text(r.failure.text.data(), r.failure.text.size()).c_str());
        return;
    }
    const sc_dump_boot_t boot = sc_dump_result_boot(r);
    sc_dump_print_json_open(out, &r.config, &print);
    std::fprintf(out, ",\n  \"file\": %s,\n  \"loaded\": true,\n  \"boot\": ", file.c_str());
    sc_dump_boot_print_json(out, &boot);
    std::fputs("\n}", out);
}

void sc_dump_print_result(const sc_dump_result_t &r, const sc_dump_options_t &options, bool record)
{
    const sc_dump_print_options_t print = {options.show_secrets};
    if (record && r.loaded && !options.json) {
        const sc_dump_boot_t boot = sc_dump_result_boot(r);
        sc_dump_print_plain(stdout, &r.config, &print);
        sc_dump_boot_print_plain(stdout, &boot);
    } else if (options.json) {
        sc_dump_print_json(stdout, r, print);
    }
    std::fflush(stdout);
    for (const sc_dump_report_t &report :
         r.loaded ? r.reports : std::vector<sc_dump_report_t>{r.failure}) {
        sc_dump_report_print(stderr, r.file, report);
    }
}

// Each file checked and printed in turn, whatever became of the ones before.
// With several, --json gives one JSON array of their objects, and the plain
// form one summary line after them. The worst status of all.
int sc_dump_files(const sc_dump_options_t &options)
{
    const size_t count = options.files.size();
    const bool several = count > 1;
    size_t tally[3] = {0, 0, 0};
    int worst = SC_DUMP_CLEAN;
    sc_dump_result_t result;
    for (size_t i = 0; i < count; ++i) {
        if (options.json && several) {
            std::fputs(i == 0 ? "[" : ",\n", stdout);
        }
        sc_dump_check_file(options.files[i], options, &result);
        sc_dump_print_result(result, options, !several || options.dump);
        const int status = sc_dump_result_status(result);
        ++tally[status];
        worst = std::max(worst, status);
    }
    if (options.json) {
        std::fputs(several ? "]\n" : "\n", stdout);
    } else if (several) {
        std::printf("sc_dump: %zu files: %zu clean, %zu with reports, %zu not loaded\n", count,
                    tally[SC_DUMP_CLEAN], tally[SC_DUMP_REPORTED], tally[SC_DUMP_NOT_LOADED]);
    }
    return sc_dump_written(several && !options.json && !options.dump ? "the summary" : "the dump")
               ? worst
               : SC_DUMP_NOT_LOADED;
}

} // namespace

int main(int argc, char **argv)
{
    sc_dump_options_t options;
    int status;
    if (!sc_dump_parse(argc, argv, &options, &status)) {
        return status;
    }
    if (sc_dump_field_count != sc_key_count) {
        std::fprintf(stderr, "sc_dump: built from a different key list than the loader\n");
        return SC_DUMP_NOT_LOADED;
    }
    return options.diff ? sc_dump_diff(options.files[0], options.files[1], options)
                        : sc_dump_files(options);
}
