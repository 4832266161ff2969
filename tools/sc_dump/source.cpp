// SPDX-License-Identifier: MIT
// What TinyXML leaves out of a profile that loads (see source.h).
#include "sc_dump/source.h"

#include "sc_dump/char_ref.h"
#include "sc_dump/escape.h"
#include "sc_dump/tinyxml_read.h"
#include "sc_dump/xml_value.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

// A few bytes of what is left out, to show where.
const size_t SC_DUMP_SHOWN = 24;

// The offset must not be past the end of text, or substr throws. With 30 bytes left, 24 are shown,
// followed by the dots; with 24 or fewer, the rest is shown without them. The count is in bytes,
// so a cut can fall inside a UTF-8 character.
std::string sc_dump_quote_start(const std::string &text, size_t offset)
{
    const std::string shown = text.substr(offset, SC_DUMP_SHOWN);
    return "\"" + sc_dump_plain_text(shown.data(), shown.size()) +
           (text.size() - offset > SC_DUMP_SHOWN ? "...\"" : "\"");
}

} // namespace

const char *sc_dump_document_t::Parse(const char *p, TiXmlParsingData *data, TiXmlEncoding encoding)
{
    const char *end = TiXmlDocument::Parse(p, data, encoding);
    stop = end != nullptr && p != nullptr && end >= p ? static_cast<size_t>(end - p)
                                                      : std::string::npos;
    return end;
}

void sc_dump_source_make(std::string raw, std::string text, const sc_dump_document_t &doc,
                         sc_dump_source_t *source)
{
    source->raw = std::move(raw);
    source->text = std::move(text);
    source->stop = std::min(doc.stop, source->text.size());
    source->utf8_from = sc_dump_places_make(&source->text, doc).utf8_from;
}

void sc_dump_source_place(const sc_dump_source_t *source, size_t offset, int *row, int *column)
{
    const sc_dump_places_t places = {&source->text, source->utf8_from};
    sc_dump_places_at(&places, offset, row, column);
}

namespace
{

// The dvr element's tag as TinyXML's parser reads it, where that reading
// gives the very attributes of the tree.
bool sc_dump_dvr_tag(const sc_dump_source_t *source, const TiXmlElement *dvr, sc_dump_tag_t *tag)
{
    const sc_dump_places_t places = sc_dump_places_make(&source->text, *dvr->GetDocument());
    return sc_dump_element_tag(&places, dvr, tag);
}

std::vector<sc_dump_entity_t> sc_dump_tag_entities(const sc_dump_source_t *source,
                                                   const sc_dump_tag_t &tag,
                                                   const TiXmlElement *dvr)
{
    std::vector<sc_dump_entity_t> found;
    // The tag's attributes are the tree's, one for one. An unquoted value
    // TinyXML takes as written, entities and all.
    const TiXmlAttribute *a = dvr->FirstAttribute();
    for (const sc_dump_tag_attribute_t &t : tag.attributes) {
        const std::string written = source->text.substr(t.value_at, t.value_end - t.value_at);
        std::string xml;
        if (t.quoted && written.find('&') != std::string::npos) {
            const bool defined = sc_dump_xml_unescape(written, &xml);
            if (!defined || xml != a->Value()) {
                found.push_back({a, t.value_at, t.value_end, defined, defined ? xml : ""});
            }
        }
        a = a->Next();
    }
    return found;
}

std::vector<sc_dump_misread_t> sc_dump_tag_misread(const sc_dump_source_t *source,
                                                   const sc_dump_tag_t &tag,
                                                   const TiXmlElement *dvr)
{
    std::vector<sc_dump_misread_t> found;
    const TiXmlAttribute *a = dvr->FirstAttribute();
    for (const sc_dump_tag_attribute_t &t : tag.attributes) {
        if (t.quoted && t.value_at >= source->utf8_from) {
            const std::string reference =
                sc_dump_char_ref_misread(source->text.substr(t.value_at, t.value_end - t.value_at));
            if (!reference.empty()) {
                found.push_back({a, reference});
            }
        }
        a = a->Next();
    }
    return found;
}

} // namespace

std::vector<sc_dump_misread_t> sc_dump_source_misread(const sc_dump_source_t *source,
                                                      const TiXmlElement *dvr)
{
    sc_dump_tag_t tag;
    return sc_dump_dvr_tag(source, dvr, &tag) ? sc_dump_tag_misread(source, tag, dvr)
                                              : std::vector<sc_dump_misread_t>();
}

std::vector<sc_dump_entity_t> sc_dump_source_entities(const sc_dump_source_t *source,
                                                      const TiXmlElement *dvr)
{
    sc_dump_tag_t tag;
    return sc_dump_dvr_tag(source, dvr, &tag) ? sc_dump_tag_entities(source, tag, dvr)
                                              : std::vector<sc_dump_entity_t>();
}

std::vector<sc_dump_report_t> sc_dump_source_check(const sc_dump_source_t *source,
                                                   const TiXmlElement *dvr)
{
    std::vector<sc_dump_report_t> reports;
    int row, column;

    sc_dump_tag_t tag;
    const bool tag_read = sc_dump_dvr_tag(source, dvr, &tag);
    const std::vector<sc_dump_entity_t> entities =
        tag_read ? sc_dump_tag_entities(source, tag, dvr) : std::vector<sc_dump_entity_t>();
    for (const sc_dump_misread_t &m :
         tag_read ? sc_dump_tag_misread(source, tag, dvr) : std::vector<sc_dump_misread_t>()) {
        const TiXmlAttribute *a = m.attribute;
        reports.push_back({a->Row(), a->Column(), SC_DUMP_CHECK_CHAR_REF_DEVICE,
                           sc_dump_quoted(a->Name()) + " value holds " +
                               sc_dump_quoted(m.reference) +
                               ", a character reference past 32 bits that the 32-bit device's "
                               "TinyXML reads otherwise than this machine's: what the device "
                               "holds for it is not known here (sc_dump built for the device "
                               "shows it)"});
    }
    // TinyXML takes a value without quotes up to a blank, '/' or '>'; XML
    // has no such value, and every other reader of the file refuses it.
    const TiXmlAttribute *a = dvr->FirstAttribute();
    for (size_t i = 0; tag_read && i < tag.attributes.size(); ++i, a = a->Next()) {
        if (!tag.attributes[i].quoted) {
            reports.push_back({a->Row(), a->Column(), SC_DUMP_CHECK_UNQUOTED_VALUE,
                               sc_dump_quoted(a->Name()) + " value " + sc_dump_quoted(a->Value()) +
                                   " has no quotes: the device reads it so, but other XML tools "
                                   "refuse the file; write it between quotes"});
        }
    }
    for (const sc_dump_entity_t &e : entities) {
        const TiXmlAttribute *a = e.attribute;
        const std::string written = source->text.substr(e.at, e.end - e.at);
        reports.push_back(
            {a->Row(), a->Column(),
             e.defined ? SC_DUMP_CHECK_ENTITY_MISREAD : SC_DUMP_CHECK_ENTITY_UNDEFINED,
             sc_dump_quoted(a->Name()) + " value " + sc_dump_quoted(written) +
                 (e.defined ? " holds an entity that TinyXML reads otherwise than XML (" +
                                  sc_dump_quoted(e.xml) + ")"
                            : " holds an entity that XML does not define") +
                 ": the device reads " + sc_dump_quoted(a->Value())});
    }

    // The device keeps a value's bytes as they are, whatever the file
    // declares: what is not UTF-8 shows garbled in every UTF-8 reader.
    const TiXmlDeclaration *declaration = sc_dump_declaration(*dvr->GetDocument());
    const std::string declared =
        declaration != nullptr && declaration->Encoding()[0] != '\0'
            ? " (the file declares " + sc_dump_quoted(declaration->Encoding()) + ")"
            : "";
    // An entity's reading is reported as such.
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        const bool by_entity =
            std::any_of(entities.begin(), entities.end(),
                        [a](const sc_dump_entity_t &e) { return e.attribute == a; });
        if (!by_entity && !sc_dump_is_utf8(a->Value(), std::strlen(a->Value()))) {
            reports.push_back({a->Row(), a->Column(), SC_DUMP_CHECK_NOT_UTF8,
                               sc_dump_quoted(a->Name()) + " value " + sc_dump_quoted(a->Value()) +
                                   " holds bytes that are not UTF-8" + declared +
                                   ": the device stores them as they are"});
        }
    }

    for (const TiXmlElement *e = dvr->NextSiblingElement("dvr"); e != nullptr;
         e = e->NextSiblingElement("dvr")) {
        reports.push_back({e->Row(), e->Column(), SC_DUMP_CHECK_SECOND_DVR,
                           "a second top-level <dvr> element is ignored: the device reads the one "
                           "on line " +
                               std::to_string(dvr->Row())});
    }

    if (source->stop < source->text.size()) {
        sc_dump_source_place(source, source->stop, &row, &column);
        reports.push_back({row, column, SC_DUMP_CHECK_TEXT_AFTER_ROOT,
                           "TinyXML stops reading at text outside every element, " +
                               sc_dump_quote_start(source->text, source->stop) +
                               ": the device ignores the rest of the file"});
    }

    const size_t nul = source->raw.find('\0');
    if (nul != std::string::npos) {
        sc_dump_source_place(source, source->text.size(), &row, &column);
        reports.push_back({row, column, SC_DUMP_CHECK_NUL_BYTE,
                           "a NUL byte ends the text TinyXML reads: the device ignores the " +
                               std::to_string(source->raw.size() - nul) + " bytes from there on"});
    }
    return reports;
}
