// The attribute index must answer exactly as TiXmlElement::Attribute(name).
#include "sc_attr_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

// Builds one element from awkward names, then puts every name and its near misses to both the
// index and TinyXML, whose answer is the expected one.
TEST(AttrIndex, AgreesWithTinyXmlLookup)
{
    // Names that are prefixes, extensions and case variants of one another,
    // in an order unrelated to their sorted one.
    std::vector<std::string> present = {
        "a",  "ab",    "abc",   "b",       "support_x", "support",  "support_x_", "Support_x",
        "z9", "_lead", "da-sh", "dot.ted", "ns:name",   "POE_port", "sb_main_0",  "sb_main_1"};
    // 7919 and 1000 share no factor, so the 300 numbers are distinct (0, 919, 838, ...); a
    // repeated attribute name would make the parse fail.
    for (int i = 0; i < 300; ++i) {
        present.push_back("k" + std::to_string(i * 7919 % 1000));
    }
    std::mt19937 rng(12345);
    std::shuffle(present.begin(), present.end(), rng);
    std::string xml = "<dvr";
    // Each value carries its position, so finding the wrong attribute shows up as a different
    // value.
    for (size_t i = 0; i < present.size(); ++i) {
        xml += " " + present[i] + "=\"v" + std::to_string(i) + "\"";
    }
    xml += "/>";
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    ASSERT_NE(dvr, nullptr);

    std::vector<std::string> queries = present;
    // A derived name may itself be present: "abc" cut short is "ab", and "support_x" capitalised
    // is "Support_x". A one-character name cut short gives "".
    for (const std::string &p : present) {
        queries.push_back(p + "x");
        queries.push_back(p.substr(0, p.size() - 1));
        queries.push_back(std::string(1, static_cast<char>(std::toupper(p[0]))) + p.substr(1));
    }
    // In byte order "" comes before every name and "\x7f" after them all.
    queries.insert(queries.end(), {"", " a", "a ", "sb_main_2", "zz", "\x7f"});

    sc_attr_index_t index;
    sc_attr_index_build(&index, dvr);
    for (const std::string &q : queries) {
        const TiXmlAttribute *got = sc_attr_index_find(&index, q.c_str());
        const char *want = dvr->Attribute(q.c_str());
        if (want == nullptr) {
            EXPECT_EQ(got, nullptr) << q;
        } else {
            // Fatal, because the next checks dereference got.
            ASSERT_NE(got, nullptr) << q;
            EXPECT_STREQ(got->Value(), want) << q;
            EXPECT_STREQ(got->Name(), q.c_str());
        }
    }
    sc_attr_index_release(&index);
}

TEST(AttrIndex, ElementWithoutAttributes)
{
    TiXmlElement dvr("dvr");
    sc_attr_index_t index;
    sc_attr_index_build(&index, &dvr);
    EXPECT_EQ(sc_attr_index_find(&index, "a"), nullptr);
    EXPECT_EQ(sc_attr_index_find(&index, ""), nullptr);
    sc_attr_index_release(&index);
}

} // namespace
