// SPDX-License-Identifier: MIT
// The lint: attribute by attribute, what the loader's reading rules do to each
// value that a profile's author would not expect (see lint.h).
#include "sc_dump/lint.h"

#include "sc_dump/boot.h"
#include "sc_dump/device.h"
#include "sc_dump/escape.h"
#include "sc_dump/field.h"
#include "sc_dump/names.h"
#include "sc_dump/p2pagents.h"
#include "sc_dump/print.h"
#include "sc_dump/secrets.h"
#include "sc_p2pagents.h"
#include "sc_schema.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{

// Farthest a misspelt name may be from the key it is taken for.
const size_t SC_DUMP_SUGGEST_DISTANCE = 2;

// Every attribute name the loader asks for whatever the profile says (all
// but the PTZ channel keys), with the index in sc_keys[] of each entry that
// reads it; board_type has two.
const std::multimap<std::string, size_t> &sc_dump_fixed_names()
{
    // The lambda runs once, on the first call, and every later call returns the same map. A
    // multimap is needed because one name can be read by two entries, and each has to be checked.
    static const std::multimap<std::string, size_t> names = [] {
        std::multimap<std::string, size_t> m;
        for (const sc_dump_name_t &n : sc_dump_names()) {
            // PTZ channel names are left out because how many of them are read depends on
            // channel_num in the profile. sc_dump_lint finds those through sc_dump_match_format
            // instead.
            if (sc_keys[n.key].kind != SC_KIND_PTZ_CHANNELS) {
                m.emplace(n.name, n.key);
            }
        }
        return m;
    }();
    return names;
}

std::string sc_dump_lower(const std::string &s)
{
    std::string out = s;
    for (char &ch : out) {
        // tolower takes a value in the range of unsigned char or EOF, so a byte above 0x7f must be
        // cast first where char is signed.
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// Levenshtein distance, given up once it is certain to exceed limit.
size_t sc_dump_distance(const std::string &a, const std::string &b, size_t limit)
{
    // The distance is at least the difference in length, so names of 5 and 9 bytes with a limit of
    // 2 give 3 without any table. The larger size is always the one subtracted from, as size_t
    // would wrap.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
        return limit + 1;
    }
    // One row of the edit table is enough. After pass i, row[j] is the distance between the first
    // i bytes of a and the first j bytes of b; the row starts as the distances from an empty
    // string.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // The previous row's value at j - 1, kept apart because row[j - 1] has already been
        // overwritten when row[j] is worked out.
        size_t diagonal = row[0];
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            // The cheapest of dropping a byte of a, adding a byte of b, or going on from the
            // diagonal, which costs 1 only where the bytes differ. So "chanel" against "channel"
            // ends at 1, one added n.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
            best = std::min(best, row[j]);
        }
        // The smallest value of a row never falls from one row to the next, so once it is past the
        // limit the final distance must be too.
        if (best > limit) {
            return limit + 1;
        }
    }
    // This can still exceed the limit, when only some other column stayed within it. Callers must
    // compare the result; it is an exact distance only up to the limit.
    return row[b.size()];
}

// What the checks share while sc_dump_lint walks the attributes. attr has to be set before any
// check runs, since report takes the place of each message from it.
struct sc_dump_checker_t {
    const sc_config_t *config;
    bool show_secrets;
    std::vector<sc_dump_report_t> reports;
    const TiXmlAttribute *attr; // the one being checked

    void report(sc_dump_check_id_t check, const std::string &text)
    {
        reports.push_back({attr->Row(), attr->Column(), check, text});
    }
};

std::string sc_dump_quoted_value(const sc_dump_checker_t *c)
{
    return sc_dump_quoted(c->attr->Value());
}

// Whatever follows a number that the conversion stopped at, blank space at
// the end aside.
std::string sc_dump_rest(const char *end)
{
    std::string rest = end;
    // Only the end is trimmed: for "12 mm " the conversion stops after 12 and the rest is " mm",
    // while "12 " leaves nothing and gives no report.
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) {
        rest.pop_back();
    }
    return rest;
}

void sc_dump_check_int(sc_dump_checker_t *c, const char *what)
{
    const sc_dump_int_t read = sc_dump_device_int(c->attr->Value());
    if (!read.number) {
        c->report(SC_DUMP_CHECK_NOT_A_NUMBER, std::string(what) + " value " +
                                                  sc_dump_quoted_value(c) +
                                                  " is not a number: it is ignored");
        return;
    }
    if (read.outside) {
        c->report(SC_DUMP_CHECK_INT_RANGE, std::string(what) + " value " + sc_dump_quoted_value(c) +
                                               " is outside the 32-bit range: the device stores " +
                                               std::to_string(read.device));
        return;
    }
    const std::string rest = sc_dump_rest(read.end);
    if (!rest.empty()) {
        c->report(SC_DUMP_CHECK_TRAILING_TEXT,
                  std::string(what) + " value " + sc_dump_quoted_value(c) + " reads as " +
                      std::to_string(read.device) + ": " + sc_dump_quoted(rest) + " is ignored");
    }
}

// The same order as for integers, with non-finite values in the place of the range check.
void sc_dump_check_double(sc_dump_checker_t *c, const char *what)
{
    double value;
    if (c->attr->QueryDoubleValue(&value) != TIXML_SUCCESS) {
        c->report(SC_DUMP_CHECK_NOT_A_NUMBER, std::string(what) + " value " +
                                                  sc_dump_quoted_value(c) +
                                                  " is not a number: it is ignored");
        return;
    }
    // The conversion accepts words such as "inf" and "nan" as numbers, so a successful reading
    // alone does not mean a usable value.
    if (!std::isfinite(value)) {
        c->report(SC_DUMP_CHECK_NOT_FINITE,
                  std::string(what) + " value " + sc_dump_quoted_value(c) + " reads as " +
                      sc_dump_double(value) + ": the device holds " +
                      (std::isnan(value) ? "a value that is not a number" : "an infinity"));
        return;
    }
    char *end;
    std::strtod(c->attr->Value(), &end);
    const std::string rest = sc_dump_rest(end);
    if (!rest.empty()) {
        c->report(SC_DUMP_CHECK_TRAILING_TEXT,
                  std::string(what) + " value " + sc_dump_quoted_value(c) + " reads as " +
                      sc_dump_double(value) + ": " + sc_dump_quoted(rest) + " is ignored");
    }
}

// A text cut to fit a field of width bytes.
void sc_dump_check_width(sc_dump_checker_t *c, const std::string &what, const std::string &text,
                         size_t width, bool secret)
{
    // The field needs one byte for the terminating NUL, so a text as long as the field is already
    // cut. With a width of 16, 15 bytes fit and 16 bytes are reported with the first 15 kept.
    if (text.size() < width) {
        return;
    }
    const std::string kept = secret && !c->show_secrets ? std::string(SC_DUMP_MASK)
                                                        : sc_dump_quoted(text.substr(0, width - 1));
    c->report(SC_DUMP_CHECK_TEXT_CUT, what + " is " + std::to_string(text.size()) +
                                          " bytes long: the field keeps the first " +
                                          std::to_string(width - 1) + ", " + kept);
}

// Each entry as the reference reading splits it, with what it loses.
void sc_dump_check_p2pagents(sc_dump_checker_t *c, const char *key)
{
    const sc_dump_p2p_t split = sc_dump_p2p_split(c->attr->Value());
    const std::string quoted_key = std::string("\"") + key + "\"";
    // The last 16 bytes that were split show the author where the reading stopped. A cut text must
    // hold at least 16 bytes, or the subtraction wraps and substr throws.
    if (split.cut) {
        c->report(SC_DUMP_CHECK_P2P_OVER_BUFFER,
                  quoted_key + " value is " + std::to_string(std::strlen(c->attr->Value())) +
                      " bytes long: only the first " + std::to_string(split.work.size()) +
                      " are split into entries, up to " +
                      sc_dump_quoted(split.work.substr(split.work.size() - 16)));
    }
    // Entries are numbered from 0, and one entry can give several reports, for example an unclosed
    // zone that is also too long for its field.
    for (size_t i = 0; i < split.entries.size(); ++i) {
        const sc_dump_p2p_entry_t &e = split.entries[i];
        const std::string what = quoted_key + " entry " + std::to_string(i);
        if (e.text.empty()) {
            c->report(SC_DUMP_CHECK_P2P_EMPTY_ENTRY,
                      what + " is empty: the device stores an agent with an empty name and zone");
        }
        if (e.unclosed) {
            c->report(SC_DUMP_CHECK_P2P_UNCLOSED,
                      what + " " + sc_dump_quoted(e.text) +
                          " has no ')' after its '(': the zone is all the rest, " +
                          sc_dump_quoted(e.zone));
        }
        if (!e.after_close.empty()) {
            c->report(SC_DUMP_CHECK_P2P_AFTER_CLOSE, what + " " + sc_dump_quoted(e.text) + ": " +
                                                         sc_dump_quoted(e.after_close) +
                                                         " after the last ')' is dropped");
        }
        // Name and zone are each measured against a field of their own, and neither is treated as
        // a secret, so the kept part is shown whatever show_secrets says.
        sc_dump_check_width(c, what + " name", e.name, SC_P2PAGENT_TEXT, false);
        sc_dump_check_width(c, what + " zone", e.zone, SC_P2PAGENT_TEXT, false);
    }
    if (!split.ignored.empty()) {
        c->report(SC_DUMP_CHECK_P2P_EXTRA_ENTRIES,
                  quoted_key + " has more than " + std::to_string(SC_P2PAGENTS_MAX) +
                      " entries: the rest is ignored, " + sc_dump_quoted(split.ignored));
    }
}

// Checks the current attribute as entry k of sc_keys reads it. A name with two entries comes here
// once for each, so each kind judges only its own reading.
void sc_dump_check_read(sc_dump_checker_t *c, size_t k)
{
    const sc_key_t &key = sc_keys[k];
    const std::string what = sc_dump_quoted(c->attr->Name());
    switch (key.kind) {
    case SC_KIND_TEXT:
        sc_dump_check_width(c, what + " value", c->attr->Value(), key.size,
                            sc_dump_is_secret(key.key));
        break;
    case SC_KIND_INT:
    case SC_KIND_SENSOR:
        // The integer reading of a text key, board_type's board number: a
        // board name without one is the usual case, not a fault.
        for (size_t t = 0; t < sc_key_count; ++t) {
            // With a text entry under the same key, the value is left to that entry's own width
            // check, which runs in a separate call.
            if (sc_keys[t].kind == SC_KIND_TEXT && std::strcmp(sc_keys[t].key, key.key) == 0) {
                return;
            }
        }
        sc_dump_check_int(c, what.c_str());
        break;
    case SC_KIND_STREAM_BUFFER:
        sc_dump_check_int(c, what.c_str());
        break;
    case SC_KIND_DOUBLE:
        sc_dump_check_double(c, what.c_str());
        break;
    case SC_KIND_P2PAGENTS:
        sc_dump_check_p2pagents(c, key.key);
        break;
    case SC_KIND_SALES_CHANNEL:
        // The record still holds what the loader read from this file, so 0 beside a non-empty
        // value means that the text matched no channel. An empty value is not reported.
        if (c->attr->Value()[0] != '\0' && *sc_dump_field<int32_t>(c->config, key) == 0) {
            c->report(SC_DUMP_CHECK_SALES_CHANNEL, what + " value " + sc_dump_quoted_value(c) +
                                                       " names no sales channel: the code is 0");
        }
        break;
    case SC_KIND_PTZ_CHANNELS:
        break; // never a fixed name
    }
}

// A name made by a per-index key's format with some run of digits: the
// format's entry, with the digits. The loader asks only for the digits that %d
// writes for the indexes it reads.
bool sc_dump_match_format(const std::string &name, size_t *key, std::string *digits)
{
    // Formats are tried in table order and the first that fits wins.
    for (size_t k = 0; k < sc_key_count; ++k) {
        if (sc_keys[k].kind != SC_KIND_PTZ_CHANNELS && sc_keys[k].kind != SC_KIND_STREAM_BUFFER) {
            continue;
        }
        const std::string format = sc_keys[k].key;
        // Each key of these two kinds must contain "%d": without it find gives npos, and hole + 2
        // wraps round to 1. A format "x_%d_y" splits into "x_" and "_y", so the name "x_12_y"
        // gives the digits 12.
        const size_t hole = format.find("%d");
        const std::string prefix = format.substr(0, hole);
        const std::string suffix = format.substr(hole + 2);
        // At least one byte must be left for the digits. The length test comes first, as it also
        // keeps the subtraction in the suffix comparison from wrapping.
        if (name.size() <= prefix.size() + suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        *digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // digits is written before this test, so it means something to the caller only when the
        // function returns true.
        if (digits->find_first_not_of("0123456789") == std::string::npos) {
            *key = k;
            return true;
        }
    }
    return false;
}

// A PTZ channel key is read when it is the name the loader formats for a
// channel below both channel_num and the size of the array.
void sc_dump_check_indexed(sc_dump_checker_t *c, size_t k, const std::string &digits)
{
    const sc_key_t &key = sc_keys[k];
    const std::string what = sc_dump_quoted(c->attr->Name());
    // sc_dump_lint looks among the fixed names first, so a stream-buffer name that gets this far
    // is one the loader never asks for.
    if (key.kind == SC_KIND_STREAM_BUFFER) {
        c->report(SC_DUMP_CHECK_SB_SET, what + " is not read: stream-buffer keys end in _0 or _1");
        return;
    }
    // The key's size covers the whole array in bytes, so 64 bytes would make 16 channels.
    const int32_t channels = static_cast<int32_t>(key.size / sizeof(int32_t));
    const int32_t bound = *sc_dump_second_field<int32_t>(c->config, key);
    // "0" and "10" are canonical, "07" is not, because %d never writes a leading zero. The test
    // comes before the range tests, so "007" is reported for its zeros whatever the number.
    const bool canonical = digits.size() == 1 || digits[0] != '0';
    // Nine digits fit even a 32-bit long. Anything longer becomes LONG_MAX, which lands in the
    // past-the-array report without an overflow in strtol.
    const long index = digits.size() > 9 ? LONG_MAX : std::strtol(digits.c_str(), nullptr, 10);
    if (!canonical) {
        c->report(SC_DUMP_CHECK_PTZ_LEADING_ZERO,
                  what + " is not read: channel numbers carry no leading zeros");
    } else if (index >= channels) {
        c->report(SC_DUMP_CHECK_PTZ_PAST_ARRAY,
                  what + " is not read: there are " + std::to_string(channels) +
                      " PTZ channel entries, 0 to " + std::to_string(channels - 1));
    } else if (index >= bound) {
        c->report(SC_DUMP_CHECK_PTZ_PAST_CHANNEL_NUM,
                  what + " is not read: channel_num is " + std::to_string(bound));
    } else {
        // Only an index the loader does read has its value checked; for the others the value would
        // not matter.
        sc_dump_check_int(c, what.c_str());
    }
}

} // namespace

// Compares the name with every known name in lower case. The best distance starts one past the
// limit, so only 0 to 2 can win, and the strict comparison keeps the earlier name on a tie.
// Distance 0 means that only the letter case differs.
std::string sc_dump_suggest_key(const char *name)
{
    const std::string lower = sc_dump_lower(name);
    std::string best;
    size_t best_distance = SC_DUMP_SUGGEST_DISTANCE + 1;
    for (const sc_dump_name_t &key : sc_dump_names()) {
        const size_t d = sc_dump_distance(lower, sc_dump_lower(key.name), SC_DUMP_SUGGEST_DISTANCE);
        if (d < best_distance) {
            best = key.name;
            best_distance = d;
        }
    }
    return best;
}

std::vector<sc_dump_report_t> sc_dump_lint(const TiXmlElement *dvr, const sc_config_t *config,
                                           bool show_secrets)
{
    sc_dump_checker_t c = {config, show_secrets, {}, nullptr};
    const auto &fixed = sc_dump_fixed_names();
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        c.attr = a;
        const auto reads = fixed.equal_range(a->Name());
        if (reads.first != reads.second) {
            for (auto it = reads.first; it != reads.second; ++it) {
                sc_dump_check_read(&c, it->second);
            }
            continue;
        }
        size_t key;
        std::string digits;
        if (sc_dump_match_format(a->Name(), &key, &digits)) {
            sc_dump_check_indexed(&c, key, digits);
            continue;
        }
        const std::string meant = sc_dump_suggest_key(a->Name());
        // A slip of one edit from a key the start-up reads leaves that key
        // absent, and every unit boots so.
        const std::string absent =
            meant.empty() || dvr->Attribute(meant.c_str()) != nullptr ||
                    sc_dump_distance(sc_dump_lower(a->Name()), sc_dump_lower(meant), 1) > 1
                ? ""
                : sc_dump_absent_words(meant.c_str());
        c.report(SC_DUMP_CHECK_UNKNOWN_ATTRIBUTE,
                 "unknown attribute " + sc_dump_quoted(a->Name()) + " is ignored" +
                     (absent.empty() ? "" : ", so " + meant + " is absent: " + absent) +
                     (meant.empty() ? "" : "; did you mean \"" + meant + "\"?"));
    }
    return c.reports;
}
