// SPDX-License-Identifier: MIT
// The board names near an unknown board-type text (see board_near.h).
#include "sc_dump/board_near.h"

#include "misc_board.h"

#include <cctype>
#include <set>

namespace
{

// The characters a replaced or added character is tried with: printable
// ASCII, which every name of the table is written in.
const char SC_DUMP_NAME_FIRST = 0x20;
// Ending at 0x7E also lets a loop over a signed char finish, since the 0x7F that follows still
// fits.
const char SC_DUMP_NAME_LAST = 0x7E;

// The table's own name for text, whatever the sensor; null when none.
const char *sc_dump_table_name(const std::string &text)
{
    return misc_board_identify(text.c_str(), 0).name;
}

std::string sc_dump_case(std::string text, bool upper)
{
    for (char &ch : text) {
        // toupper and tolower are undefined for negative values other than EOF, which a plain char
        // above 0x7F can be.
        const int c = static_cast<unsigned char>(ch);
        ch = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    }
    return text;
}

std::string sc_dump_without_blanks(const std::string &text)
{
    std::string out;
    for (char ch : text) {
        if (!std::isspace(static_cast<unsigned char>(ch))) {
            out += ch;
        }
    }
    return out;
}

void sc_dump_try(const std::string &candidate, std::set<std::string> *found)
{
    const char *name = sc_dump_table_name(candidate);
    if (name != nullptr) {
        // Keeps the table's spelling, not the candidate's; the set sorts the names and merges
        // repeated hits.
        found->insert(name);
    }
}

// Every text one character away from text.
void sc_dump_try_one_edit(const std::string &text, std::set<std::string> *found)
{
    // The extra round at i == size only appends. Ten printable characters make 10 drops, 95 * 11
    // insertions and 94 * 10 replacements: 1995 lookups.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            sc_dump_try(text.substr(0, i) + text.substr(i + 1), found);
        }
        for (char ch = SC_DUMP_NAME_FIRST; ch <= SC_DUMP_NAME_LAST; ++ch) {
            sc_dump_try(text.substr(0, i) + ch + text.substr(i), found);
            if (i < text.size() && text[i] != ch) {
                std::string replaced = text;
                replaced[i] = ch;
                sc_dump_try(replaced, found);
            }
        }
    }
}

} // namespace

sc_dump_board_near_t sc_dump_board_near(const std::string &text)
{
    const std::string bare = sc_dump_without_blanks(text);
    const std::string forms[] = {bare, sc_dump_case(bare, true), sc_dump_case(bare, false)};
    std::set<std::string> found;
    for (const std::string &form : forms) {
        sc_dump_try(form, &found);
    }
    // A hit here ends the search, so one-character edits never mix with these closer names.
    if (!found.empty()) {
        const std::string name = *found.begin();
        const bool blanks = bare != text;
        // Judged by the first name in sorted order: "ab 1" gives bare "ab1", and a found "AB1"
        // then reports both differences.
        const bool letter_case = name != bare;
        return {std::vector<std::string>(found.begin(), found.end()),
                blanks && letter_case ? "differs only in letter case and blank space"
                : blanks              ? "differs only in blank space"
                                      : "differs only in letter case"};
    }
    // Editing each form lets a wrong character combine with wrong case: "ab1x" is raised to
    // "AB1X", and dropping X gives "AB1".
    for (const std::string &form : forms) {
        sc_dump_try_one_edit(form, &found);
    }
    // The wording is set even when no name was found, so names has to be checked first.
    return {std::vector<std::string>(found.begin(), found.end()),
            "is one character away (letter case and blank space aside)"};
}
