// SPDX-License-Identifier: MIT
// Splitting the p2pagents list, alone and as a key of a profile.
#include "sc_p2pagents.h"
#include "sc_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Holds strings, so that EXPECT_EQ compares whole lists by text and not by the addresses of char
// arrays.
struct agent_t {
    std::string name, zone;
    bool operator==(const agent_t &o) const { return name == o.name && zone == o.zone; }
};

// GoogleTest finds this by argument type when a list differs; the quotes make empty and
// blank-padded texts visible.
void PrintTo(const agent_t &a, std::ostream *os)
{
    *os << "{\"" << a.name << "\", \"" << a.zone << "\"}";
}

struct split_case_t {
    const char *label;
    std::string value;
    std::vector<agent_t> agents;
    int unclosed; // entries whose zone has no ')': each logs "zoneend is null.\n"
};

std::string repeat(char c, size_t n)
{
    return std::string(n, c);
}

// Gives "n0(z0);n1(z1)" and so on to "n9(z9)". The separator precedes every entry but the first,
// since a final one would ask for an empty entry.
std::string ten_entries()
{
    std::string v;
    for (int i = 0; i < 10; ++i) {
        v += (i ? ";" : "") + std::string("n") + std::to_string(i) + "(z" + std::to_string(i) + ")";
    }
    return v;
}

// The 8 is written out and not taken from SC_P2PAGENTS_MAX, so a change of that limit fails the
// cases using this list.
std::vector<agent_t> first_eight()
{
    std::vector<agent_t> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back({"n" + std::to_string(i), "z" + std::to_string(i)});
    }
    return v;
}

// Around the cut, "a(" and 1020 z put ')' at character 1023, the last one kept, so the zone
// closes; with 1021 z it is character 1024, is lost, and the entry logs. Likewise ';' after 1022 x
// is kept and opens an empty second entry, while after 1023 it is gone. The case ending in
// "n7(z7);" would add an empty ninth entry, but the table is full by then.
const split_case_t SPLIT_CASES[] = {
    {"TwoEntries", "a(x);b(y)", {{"a", "x"}, {"b", "y"}}, 0},
    {"FinalSemicolonGivesEmptyEntry", "a(x);", {{"a", "x"}, {"", ""}}, 0},
    {"ZoneNotClosed", "a(x", {{"a", "x"}}, 1},
    {"NameOnly", "a", {{"a", ""}}, 0},
    {"ZoneUpToLastClose", "a(b(c))d", {{"a", "b(c)"}}, 0},
    {"ZoneSpansInnerBrackets", "a(b)c(d)", {{"a", "b)c(d"}}, 0},
    {"CloseBeforeOpenDoesNotClose", "a)b(c", {{"a)b", "c"}}, 1},
    {"EmptyNameAndZone", "()", {{"", ""}}, 0},
    {"EmptyEntriesBetweenSeparators", ";;x", {{"", ""}, {"", ""}, {"x", ""}}, 0},
    {"BlanksAreKept", " a ( x ) ; b", {{" a ", " x "}, {" b", ""}}, 0},
    {"EachUnclosedEntryLogs", "a(x;b(y;c(z)", {{"a", "x"}, {"b", "y"}, {"c", "z"}}, 2},
    {"TenEntriesKeepEight", ten_entries(), first_eight(), 0},
    {"EightEntriesThenSemicolon", ten_entries().substr(0, ten_entries().find("n8")), first_eight(),
     0},
    {"Empty", "", {}, 0},
    // Name and zone are cut to 127 characters each.
    {"LongNameAndZoneCut",
     repeat('n', 200) + "(" + repeat('z', 300) + ")",
     {{repeat('n', 127), repeat('z', 127)}},
     0},
    {"NameOf127Kept",
     repeat('n', 127) + "(" + repeat('z', 127) + ")",
     {{repeat('n', 127), repeat('z', 127)}},
     0},
    // The value is cut to 1023 characters before it is split: what lies
    // beyond is never seen.
    {"CutHidesSecondEntry", "a(" + repeat('z', 1020) + ");b(y)", {{"a", repeat('z', 127)}}, 0},
    {"CutDropsTheClose", "a(" + repeat('z', 1021) + ");b(y)", {{"a", repeat('z', 127)}}, 1},
    {"SeparatorIsLastKeptByte", repeat('x', 1022) + ";b(y)", {{repeat('x', 127), ""}, {"", ""}}, 0},
    {"SeparatorJustCutOff", repeat('x', 1023) + ";b(y)", {{repeat('x', 127), ""}}, 0},
};

void PrintTo(const split_case_t &c, std::ostream *os)
{
    *os << c.label;
}

class P2pagentsSplit : public testing::TestWithParam<split_case_t>
{
};

TEST_P(P2pagentsSplit, Entries)
{
    const split_case_t &c = GetParam();
    // The count must start at 0, as the split continues from the value it is given. A store
    // running past agents and count lands in after, whose 0x5A bytes are checked at the end.
    struct {
        sc_p2pagent_t agents[SC_P2PAGENTS_MAX];
        int32_t count;
        unsigned char after[16];
    } table;
    std::memset(&table, 0, sizeof(table));
    std::memset(table.after, 0x5A, sizeof(table.after));

    testing::internal::CaptureStdout();
    sc_split_p2pagents(c.value.c_str(), table.agents, &table.count);
    const std::string log = testing::internal::GetCapturedStdout();

    std::vector<agent_t> got;
    // The second bound keeps a wrong count from reading beyond the array.
    for (int32_t i = 0; i < table.count && i < SC_P2PAGENTS_MAX; ++i) {
        got.push_back({table.agents[i].name, table.agents[i].zone});
    }
    EXPECT_EQ(got, c.agents);
    std::string want_log;
    for (int i = 0; i < c.unclosed; ++i) {
        want_log += "zoneend is null.\n";
    }
    EXPECT_EQ(log, want_log);
    // Every stored text is terminated and zero to the end of its field; entries
    // past the count stay all zero.
    for (int32_t i = 0; i < SC_P2PAGENTS_MAX; ++i) {
        // For an entry past the count the length is 0, so its whole field must be zero; for "a"
        // the check starts at byte 1.
        const size_t name_len =
            i < table.count ? strnlen(table.agents[i].name, SC_P2PAGENT_TEXT) : 0;
        const size_t zone_len =
            i < table.count ? strnlen(table.agents[i].zone, SC_P2PAGENT_TEXT) : 0;
        for (size_t b = name_len; b < SC_P2PAGENT_TEXT; ++b) {
            ASSERT_EQ(table.agents[i].name[b], '\0') << "entry " << i << " name byte " << b;
        }
        for (size_t b = zone_len; b < SC_P2PAGENT_TEXT; ++b) {
            ASSERT_EQ(table.agents[i].zone[b], '\0') << "entry " << i << " zone byte " << b;
        }
    }
    for (unsigned char b : table.after) {
        ASSERT_EQ(b, 0x5A);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, P2pagentsSplit, testing::ValuesIn(SPLIT_CASES),
                         [](const testing::TestParamInfo<split_case_t> &info) {
                             // Labels become test names, so each must be unique and hold only
                             // letters, digits or underscores.
                             return std::string(info.param.label);
                         });

// A full table takes nothing more, whatever the value.
TEST(P2pagentsSplitBounds, FullTableStoresNothing)
{
    sc_p2pagent_t agents[SC_P2PAGENTS_MAX];
    // No byte is zero beforehand, so clearing an entry shows up as well as storing one.
    std::memset(agents, 'k', sizeof(agents));
    int32_t count = SC_P2PAGENTS_MAX;
    sc_split_p2pagents("a(b);c(d)", agents, &count);
    EXPECT_EQ(count, SC_P2PAGENTS_MAX);
    for (size_t i = 0; i < sizeof(agents); ++i) {
        ASSERT_EQ(reinterpret_cast<const char *>(agents)[i], 'k');
    }
    sc_split_p2pagents(nullptr, agents, &count);
    EXPECT_EQ(count, SC_P2PAGENTS_MAX);
}

// As a key of a profile: present, empty or absent.
TEST(P2pagentsKey, ReadFromProfile)
{
    // The parser must decode "&amp;" before the split: its own ';' would otherwise cut the second
    // entry in two and give a count of 3.
    const sc_config_t got = sc_test_read("<dvr p2pagents=\"cn(asia);us(&amp;america)\" />");
    EXPECT_EQ(got.p2pagents_count, 2);
    EXPECT_STREQ(got.p2pagents[0].name, "cn");
    EXPECT_STREQ(got.p2pagents[0].zone, "asia");
    EXPECT_STREQ(got.p2pagents[1].name, "us");
    EXPECT_STREQ(got.p2pagents[1].zone, "&america");

    testing::internal::CaptureStdout();
    EXPECT_EQ(sc_test_diff(sc_test_read("<dvr p2pagents=\"\" />"), sc_test_zero_config()), "");
    // XML names are case-sensitive, so "P2pagents" is another key and the list stays as if absent.
    EXPECT_EQ(sc_test_diff(sc_test_read("<dvr P2pagents=\"a(b)\" />"), sc_test_zero_config()), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
