// SPDX-License-Identifier: MIT
// sc_dump's parts on their own: the example profile against the key table,
// the printed names, TinyXML's reading of a tag that it failed for a
// repeated attribute and of the dvr element as written (with TinyXML's tree as
// the judge of both), and the suggestion of a meant key.
#include "sc_dump/lint.h"
#include "sc_dump/names.h"
#include "sc_dump/tinyxml_read.h"
#include "sc_key_names.h"
#include "sc_read.h"
#include "sc_schema.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

// --- the example profile ---------------------------------------------------

class ExampleProfile : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.LoadFile(DBA_EXAMPLE_PROFILE)) << doc.ErrorDesc();
        dvr = doc.FirstChildElement("dvr");
        ASSERT_NE(dvr, nullptr);
    }
    TiXmlDocument doc;
    const TiXmlElement *dvr = nullptr;
};

// Every name the loader asks for, the PTZ channels for its channel_num
// included, is in the example, and nothing else is.
TEST_F(ExampleProfile, CarriesEveryKeyAndNothingElse)
{
    int channels = 0;
    ASSERT_NE(dvr->Attribute("channel_num", &channels), nullptr);
    ASSERT_GT(channels, 0);
    ASSERT_LE(channels, SC_PTZ_CHANNELS_MAX);

    const std::vector<std::string> names = sc_test_key_names(channels);
    const std::set<std::string> wanted(names.begin(), names.end());
    std::set<std::string> present;
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        EXPECT_EQ(wanted.count(a->Name()), 1u) << "not a key: " << a->Name();
        present.insert(a->Name());
    }
    for (const std::string &name : wanted) {
        EXPECT_EQ(present.count(name), 1u) << "missing: " << name;
    }
}

// A value for each key that a device reads without complaint, a board with an
// RTC that the board table knows, and more than one p2p agent.
TEST_F(ExampleProfile, LoadsWithoutReports)
{
    sc_config_t config;
    std::memset(&config, 0, sizeof(config));
    sc_read_profile(dvr, &config);
    for (const sc_dump_report_t &r : sc_dump_lint(dvr, &config, false)) {
        ADD_FAILURE() << r.row << ":" << r.column << ": " << r.text;
    }
    EXPECT_STREQ(config.board_type, "BOARD_K17");
    EXPECT_EQ(config.ipc_sensor, 7);
    EXPECT_EQ(config.support_rtc, 1);
    EXPECT_GE(config.p2pagents_count, 2);
    EXPECT_STRNE(config.default_pwd, "") << "the example shows the masking";
}

// --- printed names -----------------------------------------------------------

// One name per table entry, none twice: the JSON object's members must be
// distinct, and a line must say which field it is.
TEST(DumpFields, OneDistinctNamePerKey)
{
    ASSERT_EQ(sc_dump_field_count, sc_key_count);
    std::set<std::string> names;
    for (size_t k = 0; k < sc_dump_field_count; ++k) {
        EXPECT_TRUE(names.insert(sc_dump_fields[k].name).second) << sc_dump_fields[k].name;
        EXPECT_EQ(sc_dump_fields[k].count_name != nullptr, sc_keys[k].kind == SC_KIND_P2PAGENTS);
        if (sc_dump_fields[k].count_name != nullptr) {
            EXPECT_TRUE(names.insert(sc_dump_fields[k].count_name).second);
        }
        // A fixed key's field prints under the key's own name, but for the
        // second reading of board_type.
        if (sc_keys[k].kind != SC_KIND_PTZ_CHANNELS && sc_keys[k].kind != SC_KIND_STREAM_BUFFER &&
            std::strcmp(sc_keys[k].key, "board_type") != 0) {
            EXPECT_STREQ(sc_dump_fields[k].name, sc_keys[k].key);
        }
        if (sc_keys[k].kind == SC_KIND_STREAM_BUFFER) {
            EXPECT_EQ(std::string(sc_dump_fields[k].name) + "_%d", sc_keys[k].key);
        }
    }
}

// --- the repeated attribute ----------------------------------------------------

struct repeat_case_t {
    const char *name;
    const char *xml;
    const char *attribute; // null: no repeat
    const char *element;
    int first_line, line;
};

const repeat_case_t REPEAT_CASES[] = {
    {"plain", "<dvr a=\"1\" b=\"2\" a=\"3\"/>", "a", "dvr", 1, 1},
    {"lines", "<?xml version=\"1.0\"?>\n<dvr a=\"1\"\n b=\"2\"\n a=\"3\"/>", "a", "dvr", 2, 4},
    {"single quotes", "<dvr a='1' a='2'/>", "a", "dvr", 1, 1},
    {"blanks around =", "<dvr a = \"1\"\n\ta\n=\n'2'/>", "a", "dvr", 1, 2},
    {"in a child", "<dvr a=\"1\"><x b=\"1\" b=\"2\"/></dvr>", "b", "x", 1, 1},
    {"first repeat wins", "<dvr b=\"1\" a=\"1\" a=\"2\" b=\"2\"/>", "a", "dvr", 1, 1},
    {"name inside a value", "<dvr a=\"x a=1\" b=\"a\"/>", nullptr, nullptr, 0, 0},
    {"> inside a value", "<dvr a=\"->\" a=\"2\"/>", "a", "dvr", 1, 1},
    {"comment", "<!-- <dvr a=\"1\" a=\"2\"/> -->\n<dvr a=\"1\"/>", nullptr, nullptr, 0, 0},
    {"comment, then repeat", "<!-- a a -->\n<dvr a=\"1\" a=\"1\"/>", "a", "dvr", 2, 2},
    {"cdata", "<r><![CDATA[<dvr a=\"1\" a=\"2\"/>]]></r>", nullptr, nullptr, 0, 0},
    {"processing instruction", "<?pi a=\"1\" a=\"2\"?><dvr a=\"1\"/>", nullptr, nullptr, 0, 0},
    {"doctype subset",
     "<!DOCTYPE dvr [<!ATTLIST dvr a CDATA #IMPLIED a CDATA \">\">]>\n<dvr a=\"1\" b=\"1\"/>",
     nullptr, nullptr, 0, 0},
    {"same name, other elements", "<r a=\"1\"><dvr a=\"1\"/><dvr a=\"2\"/></r>", nullptr, nullptr,
     0, 0},
    // An unquoted value runs to a blank, '/' or '>', '=' and all: this tag
    // is only unfinished.
    {"unquoted values with =", "<dvr support_rtc=1 note=x=support_rtc board_type=x=support_rtc",
     nullptr, nullptr, 0, 0},
    {"unquoted, then repeat", "<dvr a=x=a\n\ta=2/>", "a", "dvr", 1, 2},
    {"tab before the repeat", "<dvr a=\"1\"\t\ta=\"2\"/>", "a", "dvr", 1, 1},
    {"after a declaration in UTF-8",
     "<?xml version=\"1.0\"?><dvr b=\"\xC3\xA9\xC3\xA9\" a=\"1\" a=\"2\"/>", "a", "dvr", 1, 1},
    {"after a byte-order mark", "\xEF\xBB\xBF<dvr \xC3\xA9=\"1\" \xC3\xA9=\"2\"/>", "\xC3\xA9",
     "dvr", 1, 1},
    {"prefix of another name", "<dvr support_tcp_conn=\"1\" support_tcp_connx=\"1\"/>", nullptr,
     nullptr, 0, 0},
};

void PrintTo(const repeat_case_t &c, std::ostream *os)
{
    *os << c.name;
}

class RepeatScan : public testing::TestWithParam<repeat_case_t>
{
};

// A repeat is named exactly where TinyXML fails parsing an element, at the
// place of its failure; none where it parses or fails otherwise.
TEST_P(RepeatScan, AgreesWithTinyXml)
{
    const repeat_case_t &c = GetParam();
    const std::string text = c.xml;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const sc_dump_places_t places = sc_dump_places_make(&text, doc);
    sc_dump_element_failure_t failure;
    const bool found =
        sc_dump_element_failure(&places, doc, &failure) && failure.why == SC_DUMP_TAG_REPEAT;
    ASSERT_EQ(found, c.attribute != nullptr) << doc.ErrorDesc();
    if (!found) {
        return;
    }
    EXPECT_EQ(failure.attribute, c.attribute);
    EXPECT_EQ(failure.element, c.element);
    EXPECT_EQ(failure.first_row, c.first_line);
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
    EXPECT_EQ(doc.ErrorRow(), c.line);
}

// The end of the text inside a start tag, where TinyXML's error is; a
// character reference it cannot read stops it at the same place, and is no
// end of the text.
TEST(RepeatScan, UnfinishedTag)
{
    const struct {
        const char *xml;
        bool unfinished;
    } cases[] = {
        {"<dvr support_rtc=1 note=x=support_rtc board_type=x=support_rtc", true},
        {"<dvr a=\"1\"\n  b=\"2\"", true},
        {"<dvr a=\"1\" b=\"2", true},
        {"<dvr a=\"1\" ", true},
        {"<x a=\"1\"", true},
        {"<r><x a=\"1\" b=\"unclosed/></r>", true},
        {"<dvr board_type=\"BOARD_K01\" board_name=\"&#65\" item_no=\"1\"/>", false},
        {"<dvr a=\"&#\"/>", false},
        {"<dvr a=\"&#x\"/>", false},
        {"<dvr a='&#12a;'/>", false},
        {"<dvr a=\"&#x41\"", false},
        {"<dvr a=\"&#65", false},
    };
    for (const auto &c : cases) {
        const std::string text = c.xml;
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        ASSERT_TRUE(doc.ErrorId() == TiXmlBase::TIXML_ERROR_PARSING_ELEMENT ||
                    doc.ErrorId() == TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES)
            << c.xml;
        const sc_dump_places_t places = sc_dump_places_make(&text, doc);
        sc_dump_element_failure_t failure;
        EXPECT_EQ(sc_dump_element_failure(&places, doc, &failure), c.unfinished) << c.xml;
        EXPECT_TRUE(!c.unfinished || failure.why == SC_DUMP_TAG_UNFINISHED) << c.xml;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, RepeatScan, testing::ValuesIn(REPEAT_CASES));

// --- the dvr element as written --------------------------------------------------

struct raw_case_t {
    const char *name;
    const char *xml;
    const char *attributes; // name=value pairs joined by '|', as the file writes them
};

const raw_case_t RAW_CASES[] = {
    {"plain", "<dvr a=\"1\" b='x y'/>", "a=1|b=x y"},
    {"declaration and comment first",
     "<?xml version=\"1.0\"?>\n<!-- <dvr z=\"1\"/> -->\n<dvr c=\"3\"/>", "c=3"},
    {"another element first", "<x/><dvr a=\"1\"/>", "a=1"},
    {"nested dvr skipped", "<r><dvr n=\"1\"/></r>\n<dvr t=\"2\"/>", "t=2"},
    {"first of two", "<dvr a=\"1\"/><dvr b=\"2\"/>", "a=1"},
    {"entities kept as written", "<dvr a=\"x&amp;y\" b=\"&#65;\"/>", "a=x&amp;y|b=&#65;"},
    {"quote of the other kind inside", "<dvr a='say \"hi\"' b=\"it's\"/>", "a=say \"hi\"|b=it's"},
    {"> inside a value", "<dvr a=\"->\" b=\"2\">text</dvr>", "a=->|b=2"},
    {"content after the tag", "<dvr a=\"1\"><dvr b=\"2\"/></dvr>", "a=1"},
    {"unquoted values", "<dvr note=x=board_name=&lt;admin&gt; board_name=\"NVR-8\"/>",
     "note=x=board_name=&lt;admin&gt;|board_name=NVR-8"},
    {"blanks around =", "<dvr a = \"1\"\n\tb\n=\n'2'/>", "a=1|b=2"},
    {"declared in another encoding",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<dvr a=\"\xE9\xE9\" b=\"&amp;\"/>",
     "a=\xE9\xE9|b=&amp;"},
};

void PrintTo(const raw_case_t &c, std::ostream *os)
{
    *os << c.name;
}

class RawDvr : public testing::TestWithParam<raw_case_t>
{
};

// The attributes of the dvr element that TinyXML takes, in file order, as
// written, and the very values TinyXML gives.
TEST_P(RawDvr, IsTheElementTinyXmlTakes)
{
    const raw_case_t &c = GetParam();
    const std::string text = c.xml;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    ASSERT_NE(dvr, nullptr);
    const sc_dump_places_t places = sc_dump_places_make(&text, doc);
    sc_dump_tag_t tag;
    ASSERT_TRUE(sc_dump_element_tag(&places, dvr, &tag));
    std::string joined;
    for (const sc_dump_tag_attribute_t &a : tag.attributes) {
        joined += (joined.empty() ? "" : "|") + a.name + "=" +
                  text.substr(a.value_at, a.value_end - a.value_at);
    }
    EXPECT_EQ(joined, c.attributes);
    size_t i = 0;
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next(), ++i) {
        ASSERT_LT(i, tag.attributes.size());
        EXPECT_EQ(tag.attributes[i].value, a->Value());
    }
    EXPECT_EQ(i, tag.attributes.size());
}

INSTANTIATE_TEST_SUITE_P(Documents, RawDvr, testing::ValuesIn(RAW_CASES));

// A nested dvr element's tag is its own.
TEST(RawDvr, NestedElement)
{
    const std::string text = "<r>\n <dvr a=\"1\"/></r>";
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const sc_dump_places_t places = sc_dump_places_make(&text, doc);
    sc_dump_tag_t tag;
    ASSERT_TRUE(sc_dump_element_tag(&places, doc.RootElement()->FirstChildElement("dvr"), &tag));
    ASSERT_EQ(tag.attributes.size(), 1u);
    EXPECT_EQ(tag.attributes[0].name_at, 10u);
}

// --- the key meant -------------------------------------------------------------

TEST(SuggestKey, CaseAndTwoEditsAtMost)
{
    struct {
        const char *name, *meant;
    } cases[] = {
        {"Channel_num", "channel_num"},
        {"CHANNEL_NUM", "channel_num"},
        {"support_tcp_connx", "support_tcp_conn"},
        {"support_tcp_co", "support_tcp_conn"},
        {"suport_tcp_con", "support_tcp_conn"},
        {"support_wifi_5g", "support_wifi_5G"},
        {"poe_port_num", "POE_port_num"},
        {"Class", "class"},
        {"ptz_chn3_typ", "ptz_chn3_type"},
        {"sb_main_count_", "sb_main_count_0"},
        {"support_image_anomaly_detect", "support_image_anomaly_detect_"},
        {"suport_tcp_co", ""}, // three edits
        {"no_such_key_at_all", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sc_dump_suggest_key(c.name), c.meant) << c.name;
    }
}

} // namespace
