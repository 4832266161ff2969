// SPDX-License-Identifier: MIT
// sc_dump's command line and help (see options.h).
#include "sc_dump/options.h"

#include "sc_dump/boards.h"
#include "sc_dump/escape.h"
#include "sc_dump/secrets.h"
#include "sc_dump/xsd.h"

#include <cstdio>
#include <cstring>

namespace
{

const char SC_DUMP_USAGE[] =
    "usage: sc_dump [--json] [--dump] [--show-secrets] [--hw-id N | --probe]\n"
    "               [--no-check NAME]... [FILE]...\n"
    "       sc_dump --diff [--json] [--show-secrets] [--hw-id N | --probe]\n"
    "               [--no-check NAME]... OLD NEW\n"
    "       sc_dump --list-boards [--json]\n"
    "       sc_dump --xsd | --help | --version\n";

const char SC_DUMP_HELP_HEAD[] =
    "\n"
    "Loads each device profile FILE (default ./dvr.xml) with the loader a device\n"
    "runs, and prints the profile record it gives on standard output. With\n"
    "several FILEs each is checked, whatever becomes of the others, and one line\n"
    "sums them up instead of the records.\n"
    "\n"
    "  --json          print one JSON object per FILE instead of name=value lines\n"
    "                  (with several FILEs, a JSON array of them)\n"
    "  --dump          print the records with several FILEs too\n"
    "  --diff OLD NEW  what the device does otherwise with NEW than with OLD: what\n"
    "                  changes at boot, then each value the device holds that\n"
    "                  changes, then the attributes added and removed; status 0\n"
    "                  the same, 1 not, 2 a file cannot be read\n";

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
    "  --list-boards   print the board table the device has: per board_type name,\n"
    "                  its board code (and per image sensor, where its row pairs\n"
    "                  sensors) and whether that board has an RTC\n"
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
    "Then \"file\", the FILE, \"loaded\": true, and \"boot\", what the start-up\n"
    "does: {\"board_code\": N, \"board_table_name\": \"...\" or null (the board\n"
    "table's name, not the profile's board_name), \"board_has_rtc\": true|false,\n"
    "\"support_rtc\": N, \"clock\": \"minimum\" | \"from_rtc\" |\n"
    "\"minimum_board_without_rtc\", \"hw_id\": N or null}; where a key they rest on\n"
    "is not known here (char-ref-device), the members it decides are null and\n"
    "clock is \"unknown\".\n"
    "A file that does not load gives one object too: {\"file\": FILE,\n"
    "\"loaded\": false, \"check\": NAME, \"severity\": \"fatal\", \"line\": N or null,\n"
    "\"column\": N or null, \"reason\": \"...\"}, the fatal report's.\n"
    "\n"
    "Standard error carries the loader's own messages, what a hardware variant\n"
    "changes, and one line per thing a device would silently ignore or change,\n"
    "in file order; nothing at all for a clean profile:\n"
    "  FILE:LINE:COLUMN: SEVERITY: what the device does [CHECK]\n"
    "A file that does not load gets one report of severity fatal, with as much\n"
    "of the place as is known: where TinyXML refused the text, its own words\n"
    "and place come first, then what the device does. A repeated attribute\n"
    "makes the file unloadable, as on a device.\n"
    "\n"
    "Exit status: 0 loaded with nothing to report, 1 loaded with reports,\n"
    "2 not loaded (or a bad command line, or output that could not be written);\n"
    "with several FILEs, the worst of theirs.\n"
    "\n"
    "Checks (fatal: the file does not load; error: the device holds something\n"
    "else than the file writes, or reads only part of it; warning: the file\n"
    "writes what the device never reads, or what it reads as written but not as\n"
    "likely meant):\n";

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

int sc_dump_status_written(const char *what)
{
    return sc_dump_written(what) ? SC_DUMP_CLEAN : SC_DUMP_NOT_LOADED;
}

} // namespace

bool sc_dump_written(const char *what)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return true;
    }
    std::fprintf(stderr, "sc_dump: cannot write %s\n", what);
    return false;
}

bool sc_dump_parse(int argc, char **argv, sc_dump_options_t *options, int *exit_status)
{
    *exit_status = SC_DUMP_NOT_LOADED;
    bool options_end = false;
    bool list_boards = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            options->files.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            sc_dump_print_help(stdout);
            *exit_status = sc_dump_status_written("the help");
            return false;
        } else if (std::strcmp(arg, "--version") == 0) {
            // DBA_VERSION comes from the build, from the project's version.
            std::fputs("sc_dump " DBA_VERSION "\n", stdout);
            *exit_status = sc_dump_status_written("the version");
            return false;
        } else if (std::strcmp(arg, "--xsd") == 0) {
            sc_dump_print_xsd(stdout);
            *exit_status = sc_dump_status_written("the schema");
            return false;
        } else if (std::strcmp(arg, "--list-boards") == 0) {
            list_boards = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            options->json = true;
        } else if (std::strcmp(arg, "--diff") == 0) {
            options->diff = true;
        } else if (std::strcmp(arg, "--dump") == 0) {
            options->dump = true;
        } else if (std::strcmp(arg, "--show-secrets") == 0) {
            options->show_secrets = true;
        } else if (std::strcmp(arg, "--probe") == 0) {
            options->probe = true;
        } else if (std::strcmp(arg, "--hw-id") == 0) {
            if (!sc_dump_parse_hw_id(i + 1 < argc ? argv[++i] : nullptr, &options->hw_id)) {
                return false;
            }
        } else if (std::strncmp(arg, "--hw-id=", 8) == 0) {
            if (!sc_dump_parse_hw_id(arg + 8, &options->hw_id)) {
                return false;
            }
        } else if (std::strcmp(arg, "--no-check") == 0) {
            if (!sc_dump_parse_no_check(i + 1 < argc ? argv[++i] : nullptr, options)) {
                return false;
            }
        } else if (std::strncmp(arg, "--no-check=", 11) == 0) {
            if (!sc_dump_parse_no_check(arg + 11, options)) {
                return false;
            }
        } else {
            std::fprintf(stderr, "sc_dump: unknown option %s\n%s",
                         sc_dump_plain_text(arg, std::strlen(arg)).c_str(), SC_DUMP_USAGE);
            return false;
        }
    }
    if (options->probe && options->hw_id >= 0) {
        std::fprintf(stderr, "sc_dump: --probe or --hw-id, not both\n%s", SC_DUMP_USAGE);
        return false;
    }
    if (list_boards) {
        // The table alone: with a profile or another mode it would say
        // nothing of that profile.
        if (!options->files.empty() || options->diff || options->dump) {
            std::fprintf(stderr, "sc_dump: --list-boards takes no FILE\n%s", SC_DUMP_USAGE);
            return false;
        }
        sc_dump_list_boards(stdout, options->json);
        *exit_status = sc_dump_status_written("the board table");
        return false;
    }
    if (options->diff && (options->files.size() != 2 || options->dump)) {
        std::fprintf(stderr, "sc_dump: --diff compares two files, OLD and NEW\n%s", SC_DUMP_USAGE);
        return false;
    }
    if (options->files.empty()) {
        options->files.push_back("dvr.xml");
    }
    return true;
}
