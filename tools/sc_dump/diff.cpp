// SPDX-License-Identifier: MIT
// The comparison of two profiles (see diff.h).
#include "sc_dump/diff.h"

#include "sc_dump/boot.h"
#include "sc_dump/check_file.h"
#include "sc_dump/escape.h"
#include "sc_dump/names.h"
#include "sc_dump/print.h"
#include "sc_dump/secrets.h"
#include "sc_schema.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// One thing that differs: under its name, old and new in words for the
// plain form and as JSON values.
struct sc_dump_change_t {
    std::string name;
    std::string old_words, new_words;
    std::string old_json, new_json;
};

// What the start-up does with a result, as the comparison sees it: a
// profile that does not load fails the start-up before the clock.
struct sc_dump_boot_view_t {
    bool loaded;
    sc_dump_boot_t boot;
};

sc_dump_boot_view_t sc_dump_boot_view(const sc_dump_result_t &r)
{
    sc_dump_boot_view_t v = {r.loaded, {}};
    if (r.loaded) {
        v.boot = sc_dump_result_boot(r);
    }
    return v;
}

std::string sc_dump_json_string(const std::string &text)
{
    return sc_dump_json_text(text.data(), text.size());
}

std::string sc_dump_board_brief(const sc_dump_boot_t &b)
{
    const char *name = sc_dump_board_table_name(&b);
    return "board code " + std::to_string(b.board.code) + " (" +
           (name != nullptr ? name : "BOARD_CODE_UNKNOWN") + ")";
}

std::string sc_dump_table_name_json(const sc_dump_boot_t &b)
{
    const char *name = sc_dump_board_table_name(&b);
    return name != nullptr ? sc_dump_json_text(name, std::strlen(name)) : "null";
}

std::vector<sc_dump_change_t> sc_dump_boot_changes(const sc_dump_boot_view_t &o,
                                                   const sc_dump_boot_view_t &n)
{
    std::vector<sc_dump_change_t> changes;
    const auto clock_words = [](const sc_dump_boot_view_t &v) {
        return !v.loaded            ? std::string(SC_DUMP_DIFF_LOAD_FAILS)
               : v.boot.clock_known ? sc_dump_clock_brief(v.boot.clock)
                                    : std::string(SC_DUMP_CLOCK_UNKNOWN);
    };
    const auto clock_json = [](const sc_dump_boot_view_t &v) {
        return std::string("\"") +
               (!v.loaded            ? "load_fails"
                : v.boot.clock_known ? sc_dump_clock_name(v.boot.clock)
                                     : SC_DUMP_CLOCK_UNKNOWN) +
               "\"";
    };
    // What is not known here is never the same.
    const bool unknown = (o.loaded && !o.boot.clock_known) || (n.loaded && !n.boot.clock_known);
    if (clock_json(o) != clock_json(n) || unknown) {
        changes.push_back({"clock", clock_words(o), clock_words(n), clock_json(o), clock_json(n)});
    }
    if (!o.loaded || !n.loaded) {
        return changes;
    }
    const sc_dump_boot_t &a = o.boot;
    const sc_dump_boot_t &b = n.boot;
    if (!a.board_known || !b.board_known) {
        // Each member, none of them the same.
        const std::string unknown = SC_DUMP_CLOCK_UNKNOWN;
        const auto words = [&unknown](const sc_dump_boot_t &x) {
            return x.board_known ? sc_dump_board_brief(x) : unknown;
        };
        const auto json = [](const sc_dump_boot_t &x) {
            return x.board_known ? std::to_string(x.board.code) : std::string("null");
        };
        const auto rtc_words = [&unknown](const sc_dump_boot_t &x) {
            return !x.board_known ? unknown : x.board_has_rtc ? "yes" : "no";
        };
        const auto rtc_json = [](const sc_dump_boot_t &x) {
            return std::string(!x.board_known ? "null" : x.board_has_rtc ? "true" : "false");
        };
        changes.push_back({"board", words(a), words(b), json(a), json(b)});
        changes.push_back(
            {"board_table_name", "", "", sc_dump_table_name_json(a), sc_dump_table_name_json(b)});
        changes.push_back(
            {"board has an RTC", rtc_words(a), rtc_words(b), rtc_json(a), rtc_json(b)});
        return changes;
    }
    if (a.board.code != b.board.code || sc_dump_table_name_json(a) != sc_dump_table_name_json(b)) {
        changes.push_back({"board", sc_dump_board_brief(a), sc_dump_board_brief(b),
                           std::to_string(a.board.code), std::to_string(b.board.code)});
        changes.push_back(
            {"board_table_name", "", "", sc_dump_table_name_json(a), sc_dump_table_name_json(b)});
    }
    if (a.board_has_rtc != b.board_has_rtc) {
        changes.push_back({"board has an RTC", a.board_has_rtc ? "yes" : "no",
                           b.board_has_rtc ? "yes" : "no", a.board_has_rtc ? "true" : "false",
                           b.board_has_rtc ? "true" : "false"});
    }
    return changes;
}

// Per entry of sc_keys[], whether the device's value rests on an attribute
// whose value is not known here: an entry that reads it, and the PTZ channels
// when it is their bound.
std::vector<bool> sc_dump_keys_unknown(const std::vector<std::string> &unknown)
{
    std::vector<bool> keys(sc_key_count, false);
    for (const sc_dump_name_t &n : sc_dump_names()) {
        keys[n.key] =
            keys[n.key] || std::find(unknown.begin(), unknown.end(), n.name) != unknown.end();
    }
    const bool bound =
        std::find(unknown.begin(), unknown.end(), sc_dump_ptz_bound_name()) != unknown.end();
    for (size_t k = 0; k < sc_key_count; ++k) {
        keys[k] = keys[k] || (bound && sc_keys[k].kind == SC_KIND_PTZ_CHANNELS);
    }
    return keys;
}

// Each field whose value the device holds otherwise, and each whose value is
// not known here in either file, since that is never the same; secrets are
// compared as they are and shown as the options say.
std::vector<sc_dump_change_t> sc_dump_value_changes(const sc_dump_result_t &o,
                                                    const sc_dump_result_t &n, bool show_secrets)
{
    const std::vector<bool> a_unknown = sc_dump_keys_unknown(o.unknown);
    const std::vector<bool> b_unknown = sc_dump_keys_unknown(n.unknown);
    const sc_dump_print_options_t all = {true};
    const sc_dump_print_options_t shown = {show_secrets};
    const std::vector<sc_dump_line_t> a = sc_dump_plain_lines(&o.config, &all);
    const std::vector<sc_dump_line_t> b = sc_dump_plain_lines(&n.config, &all);
    const std::vector<sc_dump_line_t> a_shown = sc_dump_plain_lines(&o.config, &shown);
    const std::vector<sc_dump_line_t> b_shown = sc_dump_plain_lines(&n.config, &shown);
    std::vector<sc_dump_change_t> changes;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool a_known = !a_unknown[a[i].key];
        const bool b_known = !b_unknown[b[i].key];
        if (a_known && b_known && a[i].value == b[i].value) {
            continue;
        }
        const auto words = [](const sc_dump_line_t &l, bool known) {
            return !known   ? std::string(SC_DUMP_CLOCK_UNKNOWN)
                   : l.text ? "\"" + l.value + "\""
                            : l.value;
        };
        const auto json = [](const sc_dump_line_t &l, bool known) {
            return known ? sc_dump_json_string(l.value) : std::string("null");
        };
        changes.push_back({a[i].name, words(a_shown[i], a_known), words(b_shown[i], b_known),
                           json(a_shown[i], a_known), json(b_shown[i], b_known)});
    }
    return changes;
}

// The attributes of from that to lacks, with their values.
std::vector<sc_dump_change_t> sc_dump_only_in(const sc_dump_result_t &from,
                                              const sc_dump_result_t &to, bool show_secrets)
{
    std::map<std::string, bool> there;
    for (const auto &a : to.attributes) {
        there[a.first] = true;
    }
    std::vector<sc_dump_change_t> only;
    for (const auto &a : from.attributes) {
        if (there.count(a.first)) {
            continue;
        }
        const bool masked =
            !show_secrets && !a.second.empty() && sc_dump_is_secret(a.first.c_str());
        const std::string value = masked ? SC_DUMP_MASK : a.second;
        only.push_back({sc_dump_plain_text(a.first.data(), a.first.size()), sc_dump_quoted(value),
                        "", sc_dump_json_string(value), ""});
    }
    return only;
}

void sc_dump_plain_section(const char *head, const std::vector<sc_dump_change_t> &changes,
                           bool pairs)
{
    bool any = false;
    for (const sc_dump_change_t &c : changes) {
        if (c.old_words.empty() && c.new_words.empty()) {
            continue; // shown within another line
        }
        if (!any) {
            std::printf("%s\n", head);
            any = true;
        }
        if (pairs) {
            std::printf("  %s: %s \u2192 %s\n", c.name.c_str(), c.old_words.c_str(),
                        c.new_words.c_str());
        } else {
            std::printf("  %s=%s\n", c.name.c_str(), c.old_words.c_str());
        }
    }
}

void sc_dump_json_section(const char *name, const std::vector<sc_dump_change_t> &changes,
                          bool pairs)
{
    std::printf(",\n  \"%s\": {", name);
    const char *between = "";
    for (const sc_dump_change_t &c : changes) {
        // The plain form's names are the JSON names, but for the two of the
        // board, which JSON gives apart.
        const std::string member = c.name == "board"              ? "board_code"
                                   : c.name == "board has an RTC" ? "board_has_rtc"
                                                                  : c.name;
        if (pairs) {
            std::printf("%s\"%s\": {\"old\": %s, \"new\": %s}", between, member.c_str(),
                        c.old_json.c_str(), c.new_json.c_str());
        } else {
            std::printf("%s%s: %s", between, sc_dump_json_string(member).c_str(),
                        c.old_json.c_str());
        }
        between = ", ";
    }
    std::fputs("}", stdout);
}

} // namespace

int sc_dump_diff(const char *old_file, const char *new_file, const sc_dump_options_t &options)
{
    sc_dump_result_t o, n;
    for (sc_dump_result_t *r : {&o, &n}) {
        sc_dump_check_file(r == &o ? old_file : new_file, options, r);
        for (const sc_dump_report_t &report :
             r->loaded ? r->reports : std::vector<sc_dump_report_t>{r->failure}) {
            sc_dump_report_print(stderr, r->file, report);
        }
    }
    if (sc_dump_result_unread(o) || sc_dump_result_unread(n)) {
        std::fprintf(stderr, "sc_dump: --diff: no comparison where a file cannot be read\n");
        return SC_DUMP_NOT_LOADED;
    }

    const std::vector<sc_dump_change_t> boot =
        sc_dump_boot_changes(sc_dump_boot_view(o), sc_dump_boot_view(n));
    const bool both = o.loaded && n.loaded;
    const std::vector<sc_dump_change_t> values =
        both ? sc_dump_value_changes(o, n, options.show_secrets) : std::vector<sc_dump_change_t>();
    const std::vector<sc_dump_change_t> none;
    const std::vector<sc_dump_change_t> added =
        both ? sc_dump_only_in(n, o, options.show_secrets) : none;
    const std::vector<sc_dump_change_t> removed =
        both ? sc_dump_only_in(o, n, options.show_secrets) : none;
    const bool same = boot.empty() && values.empty();

    if (options.json) {
        std::printf("{\n  \"old\": %s,\n  \"new\": %s,\n  \"same\": %s",
                    sc_dump_json_string(old_file).c_str(), sc_dump_json_string(new_file).c_str(),
                    same ? "true" : "false");
        sc_dump_json_section("boot", boot, true);
        sc_dump_json_section("values", values, true);
        sc_dump_json_section("added", added, false);
        sc_dump_json_section("removed", removed, false);
        std::fputs("\n}\n", stdout);
    } else {
        if (boot.empty()) {
            std::printf(same ? "The device does the same with both profiles.\n"
                             : "At boot: the same with both profiles.\n");
        }
        sc_dump_plain_section("At boot:", boot, true);
        sc_dump_plain_section("Values the device holds:", values, true);
        sc_dump_plain_section("Attributes added:", added, false);
        sc_dump_plain_section("Attributes removed:", removed, false);
    }
    if (!sc_dump_written("the comparison")) {
        return SC_DUMP_NOT_LOADED;
    }
    return same ? SC_DUMP_CLEAN : SC_DUMP_REPORTED;
}
