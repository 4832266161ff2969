// SPDX-License-Identifier: MIT
// sc_dump's reports about a document's structure against TinyXML's own tree:
// over the fuzz corpus, near misses made from it and generated start tags, no
// report names a repeated attribute or an entity that TinyXML's tree, once
// the bytes it blames are changed, does not show. Each claim is put to
// TinyXML again: the second occurrence of a repeated name, renamed, must
// appear in the same element as the first; a value said to hold an entity,
// rewritten, must change that attribute's value and no other.
#include "sc_dump/diagnose.h"
#include "sc_dump/source.h"
#include "sc_dump/tinyxml_read.h"
#include "sc_profile_file.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <dirent.h>
#include <random>
#include <string>
#include <vector>

namespace
{

// The loader's parse of a text: padded, the library's encoding detection.
void parse(const std::string &text, TiXmlDocument *doc)
{
    std::string padded = text;
    padded.append(SC_PROFILE_TEXT_PAD, '\0');
    doc->Clear();
    doc->Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
}

// A name no document here uses, as long as the one it replaces.
std::string fresh_name(size_t length)
{
    return std::string(length, 'Q');
}

const TiXmlElement *element_with(const TiXmlNode *node, const std::string &attribute)
{
    for (const TiXmlElement *e = node->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        if (e->Attribute(attribute) != nullptr) {
            return e;
        }
        const TiXmlElement *inner = element_with(e, attribute);
        if (inner != nullptr) {
            return inner;
        }
    }
    return nullptr;
}

struct tally_t {
    size_t documents = 0, repeats = 0, unfinished = 0, entities = 0;
};

// The repeat is the second occurrence of a name in one element: renamed,
// TinyXML reads it into the element that holds the first, where it failed.
void check_repeat(const std::string &text, const TiXmlDocument &doc,
                  const sc_dump_element_failure_t &f)
{
    std::string renamed = text;
    const std::string fresh = fresh_name(f.attribute.size());
    ASSERT_EQ(renamed.compare(f.at, f.attribute.size(), f.attribute), 0);
    renamed.replace(f.at, f.attribute.size(), fresh);
    TiXmlDocument again;
    parse(renamed, &again);
    const TiXmlElement *e = element_with(&again, fresh);
    ASSERT_NE(e, nullptr) << text;
    EXPECT_EQ(e->Value(), f.element) << text;
    const TiXmlAttribute *first = nullptr;
    const TiXmlAttribute *second = nullptr;
    for (const TiXmlAttribute *a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
        first = f.attribute == a->Name() ? a : first;
        second = fresh == a->Name() ? a : second;
    }
    ASSERT_NE(first, nullptr) << text;
    EXPECT_EQ(first->Row(), f.first_row) << text;
    EXPECT_EQ(second->Row(), doc.ErrorRow()) << text;
    EXPECT_EQ(second->Column(), doc.ErrorCol()) << text;
}

// The bytes said to be the attribute's value as written are that value:
// rewritten, they change it and nothing else.
void check_entity(const std::string &text, const TiXmlElement *dvr, const sc_dump_entity_t &e)
{
    EXPECT_NE(text.substr(e.at, e.end - e.at).find('&'), std::string::npos);
    EXPECT_TRUE(!e.defined || e.xml != e.attribute->Value()) << text;
    std::string rewritten = text;
    rewritten.replace(e.at, e.end - e.at, "QQ");
    TiXmlDocument again;
    parse(rewritten, &again);
    ASSERT_FALSE(again.Error()) << again.ErrorDesc() << "\n" << rewritten;
    const TiXmlElement *changed = again.FirstChildElement("dvr");
    ASSERT_NE(changed, nullptr);
    const TiXmlAttribute *b = changed->FirstAttribute();
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        ASSERT_NE(b, nullptr) << text;
        EXPECT_STREQ(b->Name(), a->Name()) << text;
        EXPECT_STREQ(b->Value(), a == e.attribute ? "QQ" : a->Value()) << text;
        b = b->Next();
    }
    EXPECT_EQ(b, nullptr) << text;
}

// The text is said to end inside the tag: finished (its value's quote if
// one is open, then "/>"), TinyXML reads on past the place it failed at, or
// fails there on a repeat that the finished tag shows. The text before that
// place is unchanged, so a later error, or one TinyXML gives no place, is
// past it.
void check_unfinished(const std::string &text, const TiXmlDocument &doc)
{
    for (const char *end : {"/>", "\"/>", "'/>"}) {
        const std::string finished = text + end;
        sc_dump_document_t again;
        parse(finished, &again);
        if (!again.Error() || again.ErrorRow() == 0 || again.ErrorRow() > doc.ErrorRow() ||
            (again.ErrorRow() == doc.ErrorRow() && again.ErrorCol() > doc.ErrorCol())) {
            return;
        }
        sc_dump_source_t source;
        sc_dump_source_make(finished, finished, again, &source);
        const sc_dump_places_t places = sc_dump_places_make(&source.text, again);
        sc_dump_element_failure_t f;
        if (again.ErrorRow() == doc.ErrorRow() && again.ErrorCol() == doc.ErrorCol() &&
            sc_dump_element_failure(&places, again, &f) && f.why == SC_DUMP_TAG_REPEAT) {
            check_repeat(finished, again, f);
            return;
        }
    }
    ADD_FAILURE() << "finished, TinyXML still fails at " << doc.ErrorRow() << ":" << doc.ErrorCol()
                  << ":\n"
                  << text;
}

// Every claim about one text, as the loader hands it to TinyXML.
void check_document(const std::string &text, tally_t *tally)
{
    ++tally->documents;
    sc_dump_document_t doc;
    parse(text, &doc);
    sc_dump_source_t source;
    sc_dump_source_make(text, text, doc, &source);
    if (doc.Error()) {
        const sc_dump_places_t places = sc_dump_places_make(&source.text, doc);
        sc_dump_element_failure_t f;
        const bool explained = sc_dump_element_failure(&places, doc, &f);
        const sc_dump_report_t report = sc_dump_diagnose_load(
            SC_PROFILE_NOT_XML, doc, sc_profile_refusal_t(), &source, nullptr);
        // The report names a repeat exactly where the claim is made.
        EXPECT_EQ(report.check == SC_DUMP_CHECK_LOAD_REPEATED_ATTRIBUTE,
                  explained && f.why == SC_DUMP_TAG_REPEAT)
            << text;
        if (explained && f.why == SC_DUMP_TAG_REPEAT) {
            ++tally->repeats;
            check_repeat(text, doc, f);
        } else if (explained) {
            ++tally->unfinished;
            check_unfinished(text, doc);
        }
        return;
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    if (dvr == nullptr) {
        return;
    }
    const std::vector<sc_dump_entity_t> entities = sc_dump_source_entities(&source, dvr);
    size_t reported = 0;
    for (const sc_dump_report_t &r : sc_dump_source_check(&source, dvr)) {
        reported +=
            r.check == SC_DUMP_CHECK_ENTITY_MISREAD || r.check == SC_DUMP_CHECK_ENTITY_UNDEFINED;
    }
    EXPECT_EQ(reported, entities.size()) << text;
    for (const sc_dump_entity_t &e : entities) {
        ++tally->entities;
        check_entity(text, dvr, e);
    }
}

// The profiles of one folder as the loader reads each file (line ends
// turned, cut at a NUL); a file past a bound never reaches TinyXML.
void add_profiles(const char *folder, std::vector<std::string> *texts)
{
    DIR *dir = opendir(folder);
    if (dir == nullptr) {
        ADD_FAILURE() << "no profiles at " << folder;
        return;
    }
    for (const dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = std::string(folder) + "/" + entry->d_name;
        TiXmlDocument doc;
        std::string raw, parsed;
        const sc_profile_status_t status =
            sc_profile_load_keeping(&doc, path.c_str(), nullptr, &raw, &parsed);
        if (status == SC_PROFILE_PARSED || status == SC_PROFILE_NOT_XML) {
            texts->push_back(parsed);
        }
    }
    closedir(dir);
}

// The profile load's fuzz seeds: the committed ones and the examples.
std::vector<std::string> corpus()
{
    std::vector<std::string> texts;
    add_profiles(DBA_FUZZ_CORPUS, &texts);
    add_profiles(DBA_EXAMPLES, &texts);
    return texts;
}

// Pieces of start tags that TinyXML reads otherwise than a light scan would:
// unquoted values with '=' and entities, names in and out of values, blanks
// around '=', quotes of either kind, bytes outside ASCII, unfinished tags.
const char *const NAMES[] = {"support_rtc", "board_type", "board_name", "note", "a",
                             "x.y",         "_z",         "\xC3\xA9",   "dvr",  "\x7F"};
const char *const VALUES[] = {"\"1\"",
                              "'x'",
                              "1",
                              "x=support_rtc",
                              "x=board_name=&lt;admin&gt;",
                              "&lt;",
                              "\"&amp;\"",
                              "\"&#x41;\"",
                              "\"&#65;&#x10FFFF;\"",
                              "\"&bogus;\"",
                              "\"&#0;\"",
                              "\"a&b\"",
                              "'&quot;&apos;'",
                              "\"\"",
                              "\"x='support_rtc\"",
                              "\"a=&quot;b\" c=\"",
                              "\"\xE9t\xE9\"",
                              "\"\xC3\xA9&lt;\"",
                              "\"\t&gt;\n\"",
                              "x\"y",
                              "\"unclosed",
                              "\"&#65\"",
                              "\"&#\"",
                              "\"\xF0"};
const char *const BLANKS[] = {" ", "\n", "\t", "  \t", "\n\t "};
const char *const EQUALS[] = {"=", " = ", "\n=\t", ""};
const char *const ENDS[] = {"/>",
                            ">",
                            "",
                            "/",
                            "></dvr>",
                            "><x a=\"1\" a=\"2\"/></dvr>",
                            ">text</dvr>\ntail",
                            "/><dvr a=\"&lt;\"/>"};
const char *const HEADS[] = {"",
                             "<?xml version=\"1.0\"?>\n",
                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
                             "<?xml version=\"1.0\" encoding=\"utf8\"?>\t",
                             "\xEF\xBB\xBF",
                             "<!-- <dvr a=\"1\" a=\"2\" b=\"&lt;\"/> -->\n",
                             "<!DOCTYPE dvr>\n",
                             "<x a='1'/>\n",
                             "<?pi a=\"1\" a=\"1\"?>"};

template <size_t N> const char *pick(std::mt19937 *rng, const char *const (&from)[N])
{
    return from[std::uniform_int_distribution<size_t>(0, N - 1)(*rng)];
}

std::string generated(std::mt19937 *rng)
{
    std::string text = pick(rng, HEADS);
    text += "<dvr";
    const int count = std::uniform_int_distribution<int>(0, 6)(*rng);
    for (int i = 0; i < count; ++i) {
        text += pick(rng, BLANKS);
        text += pick(rng, NAMES);
        text += pick(rng, EQUALS);
        text += pick(rng, VALUES);
    }
    return text + pick(rng, ENDS);
}

// A text changed in one place: cut short, an attribute of it written again,
// a value's quotes dropped, a value or an entity put in, or one byte.
std::string near_miss(const std::string &text, std::mt19937 *rng)
{
    if (text.empty()) {
        return text;
    }
    std::string out = text;
    const size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(*rng);
    switch (std::uniform_int_distribution<int>(0, 4)(*rng)) {
    case 0:
        out.resize(at);
        break;
    case 1: {
        const size_t eq = text.find('=', at);
        const size_t start = eq == std::string::npos ? std::string::npos : text.rfind(' ', eq);
        const size_t end = eq == std::string::npos ? std::string::npos : text.find(' ', eq);
        if (start != std::string::npos && end != std::string::npos) {
            out.insert(end, text.substr(start, end - start));
        }
        break;
    }
    case 2: {
        const size_t quote = text.find('"', at);
        if (quote != std::string::npos) {
            out.erase(quote, 1);
        }
        break;
    }
    case 3:
        out.insert(at, pick(rng, VALUES));
        break;
    default:
        // Any byte but NUL: a tab, a lead byte whose step runs past the
        // next character, a continuation byte alone.
        out.insert(at, 1, static_cast<char>(std::uniform_int_distribution<int>(1, 255)(*rng)));
        break;
    }
    return out;
}

TEST(TinyXmlDifferential, NoClaimTinyXmlDoesNotShow)
{
    tally_t tally;
    std::mt19937 rng(2019);
    const std::vector<std::string> texts = corpus();
    EXPECT_GE(texts.size(), 10u);
    for (const std::string &text : texts) {
        check_document(text, &tally);
        for (int i = 0; i < 60; ++i) {
            check_document(near_miss(text, &rng), &tally);
        }
    }
    for (int i = 0; i < 4000; ++i) {
        check_document(generated(&rng), &tally);
    }
    // Each kind of claim was made, and put to the test, many times.
    EXPECT_GT(tally.repeats, 50u);
    EXPECT_GT(tally.unfinished, 50u);
    EXPECT_GT(tally.entities, 50u);
    std::printf("%zu documents: %zu repeats, %zu unfinished tags, %zu entities\n", tally.documents,
                tally.repeats, tally.unfinished, tally.entities);
}

// The two tags that a light scan misread.
TEST(TinyXmlDifferential, UnquotedValuesAreTinyXmlsRuns)
{
    const std::string unfinished = "<dvr support_rtc=1 note=x=support_rtc board_type=x=support_rtc";
    sc_dump_document_t doc;
    parse(unfinished, &doc);
    sc_dump_source_t source;
    sc_dump_source_make(unfinished, unfinished, doc, &source);
    const sc_dump_report_t report =
        sc_dump_diagnose_load(SC_PROFILE_NOT_XML, doc, sc_profile_refusal_t(), &source, nullptr);
    EXPECT_EQ(report.check, SC_DUMP_CHECK_LOAD_XML_ERROR);
    EXPECT_EQ(report.text.find("cannot load: TinyXML: Error parsing Element.: the text ends "
                               "inside the start tag of <dvr>"),
              0u)
        << report.text;
    EXPECT_EQ(report.column, 39);

    const std::string unquoted = "<dvr note=x=board_name=&lt;admin&gt; board_name=\"NVR-8\"/>";
    parse(unquoted, &doc);
    sc_dump_source_make(unquoted, unquoted, doc, &source);
    EXPECT_TRUE(sc_dump_source_entities(&source, doc.FirstChildElement("dvr")).empty());
}

} // namespace
