// SPDX-License-Identifier: MIT
// sc_dump: loads a device profile with the loader's own code, as a device
// would, prints the record it gives, and reports on standard error what a
// device would silently ignore or change.
#include "misc_gpio.h"
#include "sc_config.h"
#include "sc_dump/boot.h"
#include "sc_dump/device.h"
#include "sc_dump/diagnose.h"
#include "sc_dump/escape.h"
#include "sc_dump/field.h"
#include "sc_dump/lint.h"
#include "sc_dump/names.h"
#include "sc_dump/print.h"
#include "sc_dump/report.h"
#include "sc_dump/secrets.h"
#include "sc_dump/source.h"
#include "sc_dump/xsd.h"
#include "sc_profile_file.h"
#include "sc_read.h"
#include "sc_schema.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

namespace
{

// Exit statuses.
const int SC_DUMP_CLEAN = 0;      // loaded, nothing to report
const int SC_DUMP_REPORTED = 1;   // loaded, with reports
const int SC_DUMP_NOT_LOADED = 2; // or a bad command line

const char SC_DUMP_USAGE[] = "usage: sc_dump [--json] [--show-secrets] [--hw-id N | --probe]\n"
                             "               [--no-check NAME]... [FILE]\n"
                             "       sc_dump --xsd | --help | --version\n";

const char SC_DUMP_HELP_HEAD[] =
    "\n"
    "Loads the device profile FILE (default ./dvr.xml) with the loader a device\n"
    "runs, and prints the profile record it gives on standard output.\n"
    "\n"
    "  --json          print one JSON object instead of name=value lines\n";

// Then the --show-secrets line, from the secret list.

const char SC_DUMP_HELP_TAIL[] =
    "  --hw-id N       show the record of a board of hardware variant N (0 to 3)\n"
    "  --probe         run the GPIO probe as a device does: it makes GPIO lines 4\n"
    "                  and 5 inputs and reads them, on this machine; where it\n"
    "                  fails the file's values stand\n"
    "                  Without either, no GPIO is touched, the variant is unknown\n"
    "                  and the file's values stand, as on a device whose probe\n"
    "                  fails.\n"
    "  --no-check NAME leave out the reports of check NAME (see Checks below); a\n"
    "                  check of a file that does not load cannot be left out\n"
    "  --xsd           print an XML Schema of the profile, generated from the\n"
    "                  loader's key list, for editors and CI\n"
    "                  (xmllint --noout --schema dvr.xsd dvr.xml)\n"
    "  --help          print this text\n"
    "  --version       print the version\n"
    "\n"
    "Output: every field of the record in reading order. Arrays print element by\n"
    "element (ptz_chn_type[3]=7, sb_main_count[1]=4, p2pagents[0].name=a), and\n"
    "board_type_num, p2pagents_count and sales_channel as the numbers they are.\n"
    "The text field class_ prints under its key name, class.\n"
    "Where the device, whose long has 32 bits, reads a value otherwise than this\n"
    "machine would (an integer outside 32 bits saturates there), the dump shows\n"
    "what the device holds.\n"
    "After the record: what the start-up does at boot with this profile, the\n"
    "board code (from board_type and ipc_sensor, by the device's own board\n"
    "table), whether that board has an RTC, support_rtc, and the clock.\n"
    "Every text from the file, in the dump and in the reports alike (values,\n"
    "names, excerpts), is escaped so that nothing of the file reaches the\n"
    "terminal as a control: C0 bytes, DEL, and C1 controls (U+0080 to U+009F,\n"
    "as UTF-8 or as bytes). In name=value lines and reports a text prints as it\n"
    "is where it is valid UTF-8; a backslash prints as \\\\, and each byte of a\n"
    "control and each byte outside valid UTF-8 as \\xHH.\n"
    "With --json: one object whose members are these fields, under the same\n"
    "names. Integer and floating fields are JSON numbers (the floating one in\n"
    "the shortest form that reads back exactly; null for NaN and infinity),\n"
    "texts JSON strings, arrays JSON arrays, and p2pagents an array of 8 objects\n"
    "with name and zone. In a string, '\"' and '\\' are escaped, controls are\n"
    "written \\u00XX (\\u0000 to \\u009f), and each byte B that is not part of\n"
    "valid UTF-8 is written \\udcXX, XX being B in hex (80 to ff): a lone low\n"
    "surrogate, which valid UTF-8 never gives, so every byte can be restored\n"
    "(in Python: s.encode('utf-8', 'surrogateescape')).\n"
    "The member \"boot\" says what the start-up does: {\"board_code\": N,\n"
    "\"board_name\": \"...\" or null, \"board_has_rtc\": true|false, \"support_rtc\": N,\n"
    "\"clock\": \"minimum\" | \"from_rtc\" | \"minimum_board_without_rtc\",\n"
    "\"hw_id\": N or null}.\n"
    "A file that does not load gives one object too: {\"loaded\": false,\n"
    "\"check\": NAME, \"severity\": \"fatal\", \"line\": N or null, \"column\": N or\n"
    "null, \"reason\": \"...\"}, the fatal report's.\n"
    "\n"
    "Standard error carries the loader's own messages, what a hardware variant\n"
    "changes, and one line per thing a device would silently ignore or change,\n"
    "in file order; nothing at all for a clean profile:\n"
    "  FILE:LINE:COLUMN: SEVERITY: what the device does [CHECK]\n"
    "A file that does not load gets one report of severity fatal, with as much\n"
    "of the place as is known: where TinyXML refused the text, its own words\n"
    "and place come first. A repeated attribute makes the file unloadable, as\n"
    "on a device.\n"
    "\n"
    "Exit status: 0 loaded with nothing to report, 1 loaded with reports,\n"
    "2 not loaded (or a bad command line).\n"
    "\n"
    "Checks (fatal: the file does not load; error: the device holds something\n"
    "else than the file writes, or reads only part of it; warning: the file\n"
    "writes what the device never reads, or what it reads as written but not as\n"
    "likely meant):\n";

struct sc_dump_options_t {
    bool json = false;
    bool show_secrets = false;
    int hw_id = -1; // -1: not known
    bool probe = false;
    const char *file = "dvr.xml";
    std::vector<bool> silenced = std::vector<bool>(sc_dump_check_count, false);
};

void sc_dump_print_help(FILE *out)
{
    std::fputs(SC_DUMP_USAGE, out);
    std::fputs(SC_DUMP_HELP_HEAD, out);
    std::fputs("  --show-secrets  print ", out);
    for (size_t i = 0; i < sc_dump_secret_count; ++i) {
        const char *between = i == 0 ? "" : i + 1 < sc_dump_secret_count ? ", " : " and ";
        std::fprintf(out, "%s%s", between, sc_dump_secret_keys[i]);
    }
    std::fprintf(out, " as %s; otherwise a non-empty one\n                  prints as %s\n",
                 sc_dump_secret_count == 1 ? "it is" : "they are", SC_DUMP_MASK);
    std::fputs(SC_DUMP_HELP_TAIL, out);
    sc_dump_checks_print(out);
}

bool sc_dump_parse_no_check(const char *name, sc_dump_options_t *options)
{
    sc_dump_check_id_t id;
    if (name == nullptr) {
        std::fprintf(stderr, "sc_dump: --no-check takes the name of a check\n%s", SC_DUMP_USAGE);
        return false;
    }
    if (!sc_dump_check_find(name, &id)) {
        std::fprintf(stderr,
                     "sc_dump: --no-check: no check is named %s (sc_dump --help lists them)\n",
                     sc_dump_plain_text(name, std::strlen(name)).c_str());
        return false;
    }
    if (sc_dump_checks[id].severity == SC_DUMP_FATAL) {
        std::fprintf(stderr, "sc_dump: --no-check %s: a file that does not load cannot pass\n",
                     name);
        return false;
    }
    options->silenced[id] = true;
    return true;
}

bool sc_dump_parse_hw_id(const char *text, int *hw_id)
{
    if (text == nullptr || text[0] < '0' || text[0] > '3' || text[1] != '\0') {
        std::fprintf(stderr, "sc_dump: --hw-id takes a variant from 0 to 3\n%s", SC_DUMP_USAGE);
        return false;
    }
    *hw_id = text[0] - '0';
    return true;
}

// false when the command line is not understood, or after --help (*exit set).
bool sc_dump_parse(int argc, char **argv, sc_dump_options_t *options, int *exit_status)
{
    *exit_status = SC_DUMP_NOT_LOADED;
    bool file_given = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!options_end && std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (!options_end && std::strcmp(arg, "--help") == 0) {
            sc_dump_print_help(stdout);
            *exit_status = SC_DUMP_CLEAN;
            return false;
        } else if (!options_end && std::strcmp(arg, "--version") == 0) {
            // DBA_VERSION comes from the build, from the project's version.
            std::fputs("sc_dump " DBA_VERSION "\n", stdout);
            *exit_status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? SC_DUMP_CLEAN
                                                                            : SC_DUMP_NOT_LOADED;
            return false;
        } else if (!options_end && std::strcmp(arg, "--xsd") == 0) {
            sc_dump_print_xsd(stdout);
            *exit_status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? SC_DUMP_CLEAN
                                                                            : SC_DUMP_NOT_LOADED;
            return false;
        } else if (!options_end && std::strcmp(arg, "--json") == 0) {
            options->json = true;
        } else if (!options_end && std::strcmp(arg, "--show-secrets") == 0) {
            options->show_secrets = true;
        } else if (!options_end && std::strcmp(arg, "--probe") == 0) {
            options->probe = true;
        } else if (!options_end && std::strcmp(arg, "--hw-id") == 0) {
            if (!sc_dump_parse_hw_id(i + 1 < argc ? argv[++i] : nullptr, &options->hw_id)) {
                return false;
            }
        } else if (!options_end && std::strncmp(arg, "--hw-id=", 8) == 0) {
            if (!sc_dump_parse_hw_id(arg + 8, &options->hw_id)) {
                return false;
            }
        } else if (!options_end && std::strcmp(arg, "--no-check") == 0) {
            if (!sc_dump_parse_no_check(i + 1 < argc ? argv[++i] : nullptr, options)) {
                return false;
            }
        } else if (!options_end && std::strncmp(arg, "--no-check=", 11) == 0) {
            if (!sc_dump_parse_no_check(arg + 11, options)) {
                return false;
            }
        } else if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "sc_dump: unknown option %s\n%s",
                         sc_dump_plain_text(arg, std::strlen(arg)).c_str(), SC_DUMP_USAGE);
            return false;
        } else if (file_given) {
            std::fprintf(stderr, "sc_dump: one profile at a time\n%s", SC_DUMP_USAGE);
            return false;
        } else {
            options->file = arg;
            file_given = true;
        }
    }
    if (options->probe && options->hw_id >= 0) {
        std::fprintf(stderr, "sc_dump: --probe or --hw-id, not both\n%s", SC_DUMP_USAGE);
        return false;
    }
    return true;
}

// Runs the variant as the loader does after its reading, and says on standard
// error which variant the dump shows and what it changed. The variant used.
int sc_dump_apply_variant(sc_config_t *config, int preset, bool probe)
{
    int hw_id = preset;
    if (probe) {
        hw_id = misc_probe_hw_id();
        if (hw_id < 0) {
            std::fprintf(stderr, "sc_dump: hardware variant unknown (the GPIO probe failed): the "
                                 "file's values stand; --hw-id N shows a board of variant N\n");
        } else {
            std::fprintf(stderr, "sc_dump: hardware variant %d, read from GPIO 4 and 5\n", hw_id);
        }
    }
    const sc_config_t read = *config;
    sc_apply_hw_variant(config, hw_id);
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        if (std::memcmp(sc_dump_field<char>(&read, key), sc_dump_field<char>(config, key),
                        key.size) == 0) {
            continue;
        }
        if (key.kind == SC_KIND_INT) {
            const int32_t from = *sc_dump_field<int32_t>(&read, key);
            const int32_t to = *sc_dump_field<int32_t>(config, key);
            std::fprintf(stderr,
                         "sc_dump: hardware variant %d sets %s to %" PRId32
                         " (the file says %" PRId32 ")\n",
                         hw_id, sc_dump_fields[k].name, to, from);
        } else {
            std::fprintf(stderr, "sc_dump: hardware variant %d changes %s\n", hw_id,
                         sc_dump_fields[k].name);
        }
    }
    return hw_id;
}

// The one report of a file that does not load, on standard error, and with
// --json the same as one object on standard output, so that a reader of the
// JSON always gets one.
int sc_dump_not_loaded(const sc_dump_options_t &options, const sc_dump_report_t &failure)
{
    sc_dump_report_print(stderr, options.file, failure);
    if (options.json) {
        const sc_dump_check_t &check = sc_dump_checks[failure.check];
        const auto place = [](int n) { return n > 0 ? std::to_string(n) : std::string("null"); };
        std::printf("{\"loaded\": false, \"check\": \"%s\", \"severity\": \"%s\", \"line\": %s, "
                    "\"column\": %s, \"reason\": %s}\n",
                    check.name, sc_dump_severity_name(check.severity), place(failure.row).c_str(),
                    place(failure.row > 0 ? failure.column : 0).c_str(),
                    sc_dump_json_text(failure.text.data(), failure.text.size()).c_str());
    }
    return SC_DUMP_NOT_LOADED;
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

    // As the loader does: the document named after the file, a regular file
    // read within the bounds, the library's encoding detection, the first
    // top-level dvr element, a zeroed record.
    // The reports describe the bytes of this one reading.
    sc_dump_document_t doc(options.file);
    sc_profile_refusal_t why;
    std::string raw, parsed;
    const sc_profile_status_t load =
        sc_profile_load_keeping(&doc, options.file, &why, &raw, &parsed);
    sc_dump_source_t source;
    if (load == SC_PROFILE_PARSED || load == SC_PROFILE_NOT_XML) {
        sc_dump_source_make(std::move(raw), std::move(parsed), doc, &source);
    }
    if (load != SC_PROFILE_PARSED) {
        // A file past a count bound was read whole: its bytes say where the
        // counted ones lie.
        const sc_dump_report_t failure =
            sc_dump_diagnose_load(load, doc, why, load == SC_PROFILE_NOT_XML ? &source : nullptr,
                                  load == SC_PROFILE_OVER_BOUND ? &raw : nullptr);
        doc.Clear();
        return sc_dump_not_loaded(options, failure);
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    if (dvr == nullptr) {
        const sc_dump_report_t failure = sc_dump_diagnose_no_dvr(doc, source);
        doc.Clear();
        return sc_dump_not_loaded(options, failure);
    }

    sc_config_t config;
    std::memset(&config, 0, sizeof(config));
    sc_dump_read_as_device(dvr, &config);
    std::vector<sc_dump_report_t> reports = sc_dump_lint(dvr, &config, options.show_secrets);
    const int hw_id = sc_dump_apply_variant(&config, options.hw_id, options.probe);
    const sc_dump_boot_t boot = sc_dump_boot(&config, hw_id);
    for (std::vector<sc_dump_report_t> more :
         {sc_dump_boot_check(dvr, &boot), sc_dump_source_check(&source, dvr)}) {
        reports.insert(reports.end(), more.begin(), more.end());
    }
    reports.erase(
        std::remove_if(reports.begin(), reports.end(),
                       [&options](const sc_dump_report_t &r) { return options.silenced[r.check]; }),
        reports.end());
    sc_dump_reports_sort(&reports);

    const sc_dump_print_options_t print = {options.show_secrets};
    if (options.json) {
        sc_dump_print_json_open(stdout, &config, &print);
        std::fputs(",\n  \"boot\": ", stdout);
        sc_dump_boot_print_json(stdout, &boot);
        std::fputs("\n}\n", stdout);
    } else {
        sc_dump_print_plain(stdout, &config, &print);
        sc_dump_boot_print_plain(stdout, &boot);
    }
    std::fflush(stdout);
    for (const sc_dump_report_t &r : reports) {
        sc_dump_report_print(stderr, options.file, r);
    }
    doc.Clear();
    if (std::ferror(stdout)) {
        std::fprintf(stderr, "sc_dump: cannot write the dump\n");
        return SC_DUMP_NOT_LOADED;
    }
    return reports.empty() ? SC_DUMP_CLEAN : SC_DUMP_REPORTED;
}
