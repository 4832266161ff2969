// The nesting bound that keeps deep documents away from TinyXML's recursive
// parser. Each case is also parsed by TinyXML where that is safe: for a
// document it loads, the bound must agree with the depth of its tree, so the
// guard refuses nothing that loads within the bound.
#include "sc_xml_depth.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tinyxml.h>

namespace
{

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// Elements nested n deep below a top-level dvr element: n + 1 levels.
std::string nested(int n)
{
    return "<dvr>" + repeat("<a>", n) + repeat("</a>", n) + "</dvr>";
}

int element_depth(const TiXmlNode *node)
{
    int deepest = 0;
    for (const TiXmlNode *c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->Type() == TiXmlNode::TINYXML_ELEMENT) {
            const int d = 1 + element_depth(c);
            deepest = d > deepest ? d : deepest;
        }
    }
    return deepest;
}

struct DepthCase {
    const char *name;
    std::string text;
    bool within;
};

void PrintTo(const DepthCase &c, std::ostream *os)
{
    *os << c.name;
}

const DepthCase DEPTH_CASES[] = {
    {"at_the_bound", nested(SC_XML_DEPTH_MAX - 1), true},
    {"one_past_the_bound", nested(SC_XML_DEPTH_MAX), false},
    {"many_empty_siblings", "<dvr>" + repeat("<a/><b x='1'/>", 1000) + "</dvr>", true},
    {"closed_siblings", "<dvr>" + repeat("<a>t</a>", 1000) + "</dvr>", true},
    {"brackets_in_quoted_values", "<dvr a=\"" + repeat("<x>", 300) + "\" b='/>'/>", true},
    {"comment", "<dvr><!--" + repeat("<a>", 300) + "--></dvr>", true},
    {"cdata", "<dvr><![CDATA[" + repeat("<a>", 300) + "]]></dvr>", true},
    {"unknown_markup", "<!DOCTYPE dvr>" + nested(SC_XML_DEPTH_MAX), false},
    {"declaration_with_a_quoted_bracket", "<?xml version=\"1>0\"?>" + nested(SC_XML_DEPTH_MAX),
     false},
    {"byte_order_mark", "\xef\xbb\xbf" + nested(SC_XML_DEPTH_MAX), false},
    // TinyXML ends a document at text between top-level nodes, and at a
    // declaration attribute it cannot read (found by fuzzing); what follows
    // is never parsed, so its depth does not count.
    {"text_after_the_root", "<dvr/>junk" + nested(SC_XML_DEPTH_MAX), true},
    {"declaration_it_gives_up_on", "<?xml version`=\"1.0\"?>" + nested(SC_XML_DEPTH_MAX), true},
    // Inside an element the same declaration makes the load fail.
    {"declaration_inside_an_element", "<dvr><?xml version`=\"1\"?>" + nested(SC_XML_DEPTH_MAX),
     true},
    // In UTF-8 TinyXML steps over a character by the length its first byte
    // announces (found by review): 0xF0 takes "</a" of each end tag as text,
    // and a closing quote into the value, so the elements after it nest.
    {"utf8_step_in_text",
     "\xef\xbb\xbf<dvr>" + repeat("<a>\xf0</a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    {"utf8_step_in_a_quoted_value",
     "\xef\xbb\xbf<dvr k=\"\xf0\"ab=\">" + repeat("<a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    {"utf8_step_in_a_declaration_value",
     "\xef\xbb\xbf<dvr><?xml version=\"\xf0\"ab version=\">" + repeat("<a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    // TinyXML reads a character reference from "&#" to the first ';' after
    // it, valid when digits lead back from that ';' to a '#': whatever lies
    // between is not markup (found by fuzzing). Here the first reference
    // swallows a closing quote, so the elements after the value nest...
    {"reference_swallows_a_quote",
     "<dvr k=\"&#\"\" j=\"&#2;\">" + repeat("<a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    // ... and here it swallows the elements themselves.
    {"reference_swallows_elements_in_a_value",
     "<dvr k=\"&#\">" + repeat("<a>", SC_XML_DEPTH_MAX) + "&#65;\"/>", true},
    {"reference_swallows_elements_in_text",
     "<dvr>&#x" + repeat("<a>", SC_XML_DEPTH_MAX) + "&#x4a;</dvr>", true},
    // The same bytes without a byte-order mark or UTF-8 declaration are
    // single characters: the end tags close, and the depth stays at 2.
    {"no_utf8_no_step", "<dvr>" + repeat("<a>\xf0</a>", SC_XML_DEPTH_MAX) + "</dvr>", true},
    {"utf8_by_declaration",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><dvr>" + repeat("<a>\xf0</a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    // TinyXML compares the encoding it stored: a quoted value with its
    // references decoded and cut at a NUL they make (found by review).
    {"utf8_by_a_decoded_declaration",
     "<?xml encoding=\"&#85;TF&#x2d;8\"?><dvr>" + repeat("<a>\xc3</a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    {"utf8_by_an_encoding_a_reference_empties",
     "<?xml encoding=\"&#256;ISO\"?><dvr>" + repeat("<a>\xc3</a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    {"utf8_by_an_encoding_of_a_dropped_ampersand",
     "<?xml encoding=\"&\"&#256;\"?><dvr>" + repeat("<a>\xc3</a>", SC_XML_DEPTH_MAX) +
         repeat("</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     false},
    {"unquoted_encoding_is_not_decoded",
     "<?xml encoding=&#85;TF-8 ?><dvr>" + repeat("<a>\xc3</a>", SC_XML_DEPTH_MAX) + "</dvr>", true},
    {"legacy_by_declaration",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><dvr>" +
         repeat("<a>\xf0</a>", SC_XML_DEPTH_MAX) + "</dvr>",
     true},
};

class XmlDepthTest : public testing::TestWithParam<DepthCase>
{
};

TEST_P(XmlDepthTest, BoundsTheDepthTinyXmlWouldReach)
{
    const DepthCase &c = GetParam();
    EXPECT_EQ(sc_xml_depth_within(c.text.data(), c.text.size(), SC_XML_DEPTH_MAX), c.within);

    TiXmlDocument doc;
    doc.Parse(c.text.c_str());
    if (!doc.Error()) {
        EXPECT_EQ(element_depth(&doc) <= SC_XML_DEPTH_MAX, c.within) << "TinyXML loads it";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlDepthTest, testing::ValuesIn(DEPTH_CASES),
                         [](const testing::TestParamInfo<DepthCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(XmlDepth, StopsWhereTinyXmlStops)
{
    // The length given, or the first NUL: TinyXML reads no further.
    const std::string deep = nested(SC_XML_DEPTH_MAX);
    const size_t bound_opened = std::string("<dvr>").size() + 3 * (SC_XML_DEPTH_MAX - 1);
    EXPECT_TRUE(sc_xml_depth_within(deep.data(), bound_opened, SC_XML_DEPTH_MAX));
    EXPECT_FALSE(sc_xml_depth_within(deep.data(), bound_opened + 3, SC_XML_DEPTH_MAX));
    const std::string after_nul = std::string("<dvr/>", 6) + '\0' + deep;
    EXPECT_TRUE(sc_xml_depth_within(after_nul.data(), after_nul.size(), SC_XML_DEPTH_MAX));
    EXPECT_TRUE(sc_xml_depth_within("", 0, SC_XML_DEPTH_MAX));
}

} // namespace
