// SPDX-License-Identifier: MIT
// The diagnosis of a failed load (see diagnose.h).
#include "sc_dump/diagnose.h"

#include "sc_dump/escape.h"
#include "sc_dump/source.h"
#include "sc_dump/tinyxml_read.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

// UTF-16 text starts with its byte-order mark, or, without one, with '<' and
// the next character, each beside a zero byte.
bool sc_dump_is_utf16(const std::string &raw)
{
    if (raw.size() < 4) {
        return false;
    }
    const unsigned char *b = reinterpret_cast<const unsigned char *>(raw.data());
    return (b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF) ||
           (b[0] == '<' && b[1] == 0 && b[2] != 0 && b[3] == 0) ||
           (b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] != 0);
}

bool sc_dump_is_blank(const std::string &text)
{
    return text.find_first_not_of(" \t\n\r") == std::string::npos;
}

// A dvr element below the top level, which the loader does not take.
const TiXmlElement *sc_dump_find_nested(const TiXmlNode *node)
{
    for (const TiXmlElement *e = node->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        if (node->Type() != TiXmlNode::TINYXML_DOCUMENT && std::strcmp(e->Value(), "dvr") == 0) {
            return e;
        }
        const TiXmlElement *nested = sc_dump_find_nested(e);
        if (nested != nullptr) {
            return nested;
        }
    }
    return nullptr;
}

// TinyXML's words, as the start of every report of a document it refused.
std::string sc_dump_tinyxml_said(const TiXmlDocument &doc)
{
    return std::string("cannot load: TinyXML: ") + doc.ErrorDesc();
}

// TinyXML's words and place, then what its "Error parsing Element." or
// "Error reading Attributes." stands for where the tag it failed shows it: a
// repeated attribute, or the end of the text inside a start tag.
sc_dump_report_t sc_dump_tinyxml_error(const TiXmlDocument &doc, const sc_dump_source_t *source)
{
    // TinyXML gives no place where it found nothing at all.
    const int row = doc.ErrorRow() > 0 ? doc.ErrorRow() : 0;
    const int column = row > 0 ? doc.ErrorCol() : 0;
    const std::string said = sc_dump_tinyxml_said(doc);
    sc_dump_element_failure_t failure;
    if (source == nullptr) {
        return {row, column, SC_DUMP_CHECK_LOAD_XML_ERROR, said};
    }
    const sc_dump_places_t places = sc_dump_places_make(&source->text, doc);
    if (!sc_dump_element_failure(&places, doc, &failure)) {
        return {row, column, SC_DUMP_CHECK_LOAD_XML_ERROR, said};
    }
    if (failure.why == SC_DUMP_TAG_REPEAT) {
        return {row, column, SC_DUMP_CHECK_LOAD_REPEATED_ATTRIBUTE,
                said + ": attribute " + sc_dump_quoted(failure.attribute) + " is repeated in <" +
                    sc_dump_plain_text(failure.element.data(), failure.element.size()) +
                    "> (first on line " + std::to_string(failure.first_row) + ")"};
    }
    return {row, column, SC_DUMP_CHECK_LOAD_XML_ERROR,
            said + ": the text ends inside the start tag of <" +
                sc_dump_plain_text(failure.element.data(), failure.element.size()) + ">"};
}

// What kind of file one that is not regular is, in words.
const char *sc_dump_file_kind(uint32_t type)
{
    switch (type) {
    case S_IFDIR:
        return "a directory";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    }
    return "a special file";
}

const char SC_DUMP_UTF16[] = "UTF-16 is not read: save the profile as UTF-8";

// Where the bytes that a count bound counts lie, by a light scan of the
// file's bytes up to its first NUL, where the counts stop too: in comments,
// in quoted values (of tags and declarations alike), or elsewhere. Each
// stretch is counted by the loader's own count. False when they do not add up
// to the bound's count, which then stands alone.
struct sc_dump_bound_share_t {
    size_t comments, values;
};

enum sc_dump_stretch_t { SC_DUMP_IN_TEXT, SC_DUMP_IN_TAG, SC_DUMP_IN_VALUE, SC_DUMP_IN_COMMENT };

size_t sc_dump_bound_count(const char *text, size_t len, sc_profile_bound_t bound)
{
    const sc_profile_counts_t counts = sc_profile_count(text, len);
    switch (bound) {
    case SC_PROFILE_BOUND_ELEMENTS:
        return counts.elements;
    case SC_PROFILE_BOUND_ATTRIBUTES:
        return counts.attributes;
    case SC_PROFILE_BOUND_NODES:
        return counts.nodes;
    case SC_PROFILE_BOUND_BYTES:
        break;
    }
    return len;
}

bool sc_dump_bound_share(const std::string &bytes, sc_profile_bound_t bound, size_t found,
                         sc_dump_bound_share_t *share)
{
    const size_t size = std::min(bytes.find('\0'), bytes.size());
    const char *b = bytes.c_str();
    sc_dump_stretch_t state = SC_DUMP_IN_TEXT;
    char quote = 0;
    size_t elsewhere = 0;
    *share = {0, 0};
    size_t i = 0;
    while (i < size) {
        // One stretch: its first byte decides its kind, and it runs to the
        // byte that ends that kind (that byte included).
        const size_t start = i;
        const sc_dump_stretch_t kind =
            state == SC_DUMP_IN_TEXT && std::strncmp(b + i, "<!--", 4) == 0 ? SC_DUMP_IN_COMMENT
            : state == SC_DUMP_IN_TEXT && b[i] == '<'                       ? SC_DUMP_IN_TAG
                                                                            : state;
        if (kind == SC_DUMP_IN_COMMENT) {
            const char *end = std::strstr(b + i + 4, "-->");
            i = end == nullptr || static_cast<size_t>(end - b) >= size ? size : end - b + 3;
            state = SC_DUMP_IN_TEXT;
        } else if (kind == SC_DUMP_IN_TAG) {
            // Past the '<' of a new tag; after a value, from the byte after it.
            for (i += state == SC_DUMP_IN_TEXT;
                 i < size && b[i] != '>' && b[i] != '"' && b[i] != '\''; ++i) {
            }
            if (i < size && b[i] != '>') {
                quote = b[i];
                state = SC_DUMP_IN_VALUE;
            } else {
                state = SC_DUMP_IN_TEXT;
            }
            i += i < size;
        } else if (kind == SC_DUMP_IN_VALUE) {
            for (; i < size && b[i] != quote; ++i) {
            }
            i += i < size;
            state = SC_DUMP_IN_TAG;
        } else {
            for (; i < size && b[i] != '<'; ++i) {
            }
        }
        const size_t n = sc_dump_bound_count(b + start, i - start, bound);
        size_t &where = kind == SC_DUMP_IN_COMMENT ? share->comments
                        : kind == SC_DUMP_IN_VALUE ? share->values
                                                   : elsewhere;
        where += n;
    }
    return share->comments + share->values + elsewhere == found;
}

} // namespace

sc_dump_report_t sc_dump_diagnose_load(sc_profile_status_t status, const TiXmlDocument &doc,
                                       const sc_profile_refusal_t &why,
                                       const sc_dump_source_t *source, const std::string *bytes)
{
    if (status == SC_PROFILE_UNREADABLE) {
        return {0, 0, SC_DUMP_CHECK_LOAD_UNREADABLE,
                std::string("cannot load: ") + std::strerror(why.error)};
    }
    if (status == SC_PROFILE_NOT_REGULAR) {
        return {0, 0, SC_DUMP_CHECK_LOAD_NOT_REGULAR,
                std::string("cannot load: ") + sc_dump_file_kind(why.file_type) +
                    ", not a regular file"};
    }
    if (status == SC_PROFILE_OVER_BOUND) {
        const sc_profile_bound_info_t &bound = sc_profile_bound_info[why.bound];
        // A file whose size its type does not give (st_size 0 in /proc) is
        // read only to one byte past the bound: it holds at least that.
        const bool read_past = why.bound == SC_PROFILE_BOUND_BYTES && why.found == bound.limit + 1;
        std::string text = "cannot load: " + std::string(read_past ? "at least " : "") +
                           std::to_string(why.found) + " " + bound.what + ", more than the " +
                           std::to_string(bound.limit) + " a profile may have";
        sc_dump_bound_share_t share;
        // Where none lie in comments or values, the share would say nothing.
        if (bytes != nullptr && why.bound != SC_PROFILE_BOUND_BYTES &&
            sc_dump_bound_share(*bytes, why.bound, why.found, &share) &&
            share.comments + share.values > 0) {
            text += ": " + std::to_string(share.comments) + " of them in comments, " +
                    std::to_string(share.values) + " in quoted values";
        }
        return {0, 0, SC_DUMP_CHECK_LOAD_OVER_BOUND, text};
    }
    if (source == nullptr) {
        return sc_dump_tinyxml_error(doc, nullptr);
    }
    if (sc_dump_is_utf16(source->raw)) {
        return {0, 0, SC_DUMP_CHECK_LOAD_UTF16, sc_dump_tinyxml_said(doc) + ": " + SC_DUMP_UTF16};
    }
    if (doc.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY && !sc_dump_is_blank(source->raw)) {
        return {0, 0, SC_DUMP_CHECK_LOAD_NOT_XML,
                sc_dump_tinyxml_said(doc) + ": not an XML document"};
    }
    return sc_dump_tinyxml_error(doc, source);
}

sc_dump_report_t sc_dump_diagnose_no_dvr(const TiXmlDocument &doc, const sc_dump_source_t &source)
{
    // Without a byte-order mark, UTF-16 parses as a '<' and nothing else.
    if (sc_dump_is_utf16(source.raw)) {
        return {0, 0, SC_DUMP_CHECK_LOAD_UTF16, std::string("cannot load: ") + SC_DUMP_UTF16};
    }
    const TiXmlElement *nested = sc_dump_find_nested(&doc);
    if (nested != nullptr) {
        return {nested->Row(), 0, SC_DUMP_CHECK_LOAD_NESTED_DVR,
                "cannot load: no top-level <dvr> element; the one inside <" +
                    sc_dump_plain_text(nested->Parent()->Value(),
                                       std::strlen(nested->Parent()->Value())) +
                    "> does not count"};
    }
    if (source.stop < source.text.size()) {
        int row, column;
        sc_dump_source_place(&source, source.stop, &row, &column);
        const TiXmlNode *last = doc.LastChild();
        if (last != nullptr && last->Type() == TiXmlNode::TINYXML_UNKNOWN &&
            std::strncmp(last->Value(), "!DOCTYPE", 8) == 0 &&
            std::strchr(last->Value(), '[') != nullptr) {
            return {last->Row(), 0, SC_DUMP_CHECK_LOAD_DOCTYPE_SUBSET,
                    "cannot load: a DOCTYPE with an internal subset is not read: TinyXML stops "
                    "inside it, before any <dvr> element"};
        }
        const std::string shown = source.text.substr(source.stop, 24);
        return {row, column, SC_DUMP_CHECK_LOAD_NO_DVR,
                "cannot load: no top-level <dvr> element before TinyXML stops reading at text "
                "outside every element, " +
                    sc_dump_quoted(shown)};
    }
    return {0, 0, SC_DUMP_CHECK_LOAD_NO_DVR, "cannot load: no top-level <dvr> element"};
}
