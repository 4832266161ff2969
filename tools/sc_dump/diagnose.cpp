// The diagnosis of a failed load (see diagnose.h).
#include "sc_dump/diagnose.h"

#include "sc_dump/escape.h"
#include "sc_dump/raw_scan.h"
#include "sc_dump/source.h"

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

// TinyXML's words, or the repeated attribute that its "Error parsing
// Element." stands for, found in the text it parsed (nothing after a NUL,
// line ends as it counts them).
void sc_dump_tinyxml_error(const char *file, const TiXmlDocument &doc,
                           const sc_dump_source_t *source)
{
    sc_dump_repeat_t repeat;
    if (source != nullptr && doc.ErrorId() == TiXmlBase::TIXML_ERROR_PARSING_ELEMENT &&
        sc_dump_find_repeat(source->text.data(), source->text.size(), &repeat)) {
        std::fprintf(stderr,
                     "sc_dump: %s:%d: cannot load: attribute \"%s\" is repeated in <%s> (first on "
                     "line %d), which TinyXML rejects: %s\n",
                     file, repeat.line, repeat.attribute.c_str(), repeat.element.c_str(),
                     repeat.first_line, doc.ErrorDesc());
    } else if (doc.ErrorRow() > 0) {
        std::fprintf(stderr, "sc_dump: %s:%d:%d: cannot load: %s\n", file, doc.ErrorRow(),
                     doc.ErrorCol(), doc.ErrorDesc());
    } else {
        std::fprintf(stderr, "sc_dump: %s: cannot load: %s\n", file, doc.ErrorDesc());
    }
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

} // namespace

void sc_dump_diagnose_load(const char *file, sc_profile_status_t status, const TiXmlDocument &doc,
                           const sc_profile_refusal_t &why, const sc_dump_source_t *source)
{
    if (status == SC_PROFILE_UNREADABLE) {
        std::fprintf(stderr, "sc_dump: %s: cannot load: %s\n", file, std::strerror(why.error));
        return;
    }
    if (status == SC_PROFILE_NOT_REGULAR) {
        std::fprintf(stderr, "sc_dump: %s: cannot load: %s, not a regular file\n", file,
                     sc_dump_file_kind(why.file_type));
        return;
    }
    if (status == SC_PROFILE_OVER_BOUND) {
        const sc_profile_bound_info_t &bound = sc_profile_bound_info[why.bound];
        std::fprintf(stderr,
                     "sc_dump: %s: cannot load: %zu %s, more than the %" PRIu32
                     " a profile may have\n",
                     file, why.found, bound.what, bound.limit);
        return;
    }
    if (source == nullptr) {
        sc_dump_tinyxml_error(file, doc, nullptr);
        return;
    }
    if (sc_dump_is_utf16(source->raw)) {
        std::fprintf(stderr,
                     "sc_dump: %s: cannot load: UTF-16 is not read: save the profile as UTF-8\n",
                     file);
    } else if (doc.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY &&
               !sc_dump_is_blank(source->raw)) {
        std::fprintf(stderr, "sc_dump: %s: cannot load: not an XML document (TinyXML: %s)\n", file,
                     doc.ErrorDesc());
    } else {
        sc_dump_tinyxml_error(file, doc, source);
    }
}

void sc_dump_diagnose_no_dvr(const char *file, const TiXmlDocument &doc,
                             const sc_dump_source_t &source)
{
    // Without a byte-order mark, UTF-16 parses as a '<' and nothing else.
    if (sc_dump_is_utf16(source.raw)) {
        std::fprintf(stderr,
                     "sc_dump: %s: cannot load: UTF-16 is not read: save the profile as UTF-8\n",
                     file);
        return;
    }
    const TiXmlElement *nested = sc_dump_find_nested(&doc);
    if (nested != nullptr) {
        std::fprintf(stderr,
                     "sc_dump: %s:%d: cannot load: no top-level <dvr> element; the one inside <%s> "
                     "does not count\n",
                     file, nested->Row(), nested->Parent()->Value());
        return;
    }
    if (source.stop < source.text.size()) {
        int row, column;
        sc_dump_source_place(&source, source.stop, &row, &column);
        const TiXmlNode *last = doc.LastChild();
        if (last != nullptr && last->Type() == TiXmlNode::TINYXML_UNKNOWN &&
            std::strncmp(last->Value(), "!DOCTYPE", 8) == 0 &&
            std::strchr(last->Value(), '[') != nullptr) {
            std::fprintf(stderr,
                         "sc_dump: %s:%d: cannot load: a DOCTYPE with an internal subset is not "
                         "read: TinyXML stops inside it, before any <dvr> element\n",
                         file, last->Row());
            return;
        }
        const std::string shown = source.text.substr(source.stop, 24);
        std::fprintf(stderr,
                     "sc_dump: %s:%d:%d: cannot load: no top-level <dvr> element before TinyXML "
                     "stops reading at text outside every element, \"%s\"\n",
                     file, row, column, sc_dump_plain_text(shown.data(), shown.size()).c_str());
        return;
    }
    std::fprintf(stderr, "sc_dump: %s: cannot load: no top-level <dvr> element\n", file);
}
