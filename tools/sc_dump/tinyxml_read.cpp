// SPDX-License-Identifier: MIT
// What TinyXML read, by its own rules and routines (see tinyxml_read.h).
#include "sc_dump/tinyxml_read.h"

#include "sc_profile_file.h"

#include <utility>

namespace
{

// TinyXML's own routines for white space, names and keywords, which its
// parsers share; they are not public, but a part of its interface for the
// node types it derives.
struct sc_dump_tinyxml_t : TiXmlBase {
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// Its tab stops, TiXmlDocument's default.
const int SC_DUMP_TINYXML_TAB = 4;

// Calls visit(offset, row, column) (0-based) at each offset where TinyXML's
// cursor can stop, as it steps through the text, and once at its end; stops
// when visit returns true. A step counts the way the parser's cursor does at
// the time: the bytes of a declaration count one by one, whatever it then
// says, so that counting by characters starts where it ends.
template <typename Visit> void sc_dump_places_walk(const sc_dump_places_t *places, Visit visit)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(places->text->data());
    const size_t size = places->text->size();
    size_t p = 0;
    int row = 0, column = 0;
    while (p < size) {
        if (visit(p, row, column)) {
            return;
        }
        const bool utf8 = p >= places->utf8_from;
        switch (b[p]) {
        case '\r':
        case '\n': {
            // A pair of either order is one line end.
            const unsigned char other = b[p] == '\n' ? '\r' : '\n';
            ++row;
            column = 0;
            ++p;
            p += p < size && b[p] == other;
            break;
        }
        case '\t':
            ++p;
            column = (column / SC_DUMP_TINYXML_TAB + 1) * SC_DUMP_TINYXML_TAB;
            break;
        case 0xEF:
            if (!utf8) {
                ++p;
                ++column;
            } else if (p + 2 >= size) {
                // The cursor stays here, whatever follows.
                p = size;
            } else {
                // A byte-order mark and the two non-characters after it take
                // no column.
                const bool zero_width =
                    (b[p + 1] == 0xBB && b[p + 2] == 0xBF) ||
                    (b[p + 1] == 0xBF && (b[p + 2] == 0xBE || b[p + 2] == 0xBF));
                p += 3;
                column += !zero_width;
            }
            break;
        default: {
            const int step = utf8 ? TiXmlBase::utf8ByteTable[b[p]] : 1;
            p += step > 0 ? static_cast<size_t>(step) : 1;
            ++column;
            break;
        }
        }
    }
    visit(size, row, column);
}

TiXmlEncoding sc_dump_places_encoding(const sc_dump_places_t *places, size_t offset)
{
    return offset >= places->utf8_from ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN;
}

// The last element of the tree in document order: the one the parser made
// last.
const TiXmlElement *sc_dump_last_element(const TiXmlNode *node)
{
    const TiXmlElement *last = nullptr;
    for (const TiXmlElement *e = node->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        const TiXmlElement *inner = sc_dump_last_element(e);
        last = inner != nullptr ? inner : e;
    }
    return last;
}

bool sc_dump_same_place(const sc_dump_places_t *places, size_t offset, int row, int column)
{
    int r, c;
    sc_dump_places_at(places, offset, &r, &c);
    return r == row && c == column;
}

// The attributes of a tag, up to count, are those of element in its tree.
bool sc_dump_tag_matches(const sc_dump_places_t *places, const sc_dump_tag_t &tag, size_t count,
                         const TiXmlElement *element)
{
    if (tag.element != element->Value()) {
        return false;
    }
    // The places of the names, in one walk: they come in file order.
    std::vector<std::pair<int, int>> at;
    size_t next = 0;
    sc_dump_places_walk(places, [&](size_t p, int r, int c) {
        while (next < count && tag.attributes[next].name_at <= p) {
            at.emplace_back(r + 1, c + 1);
            ++next;
        }
        return next == count;
    });
    size_t i = 0;
    for (const TiXmlAttribute *a = element->FirstAttribute(); a != nullptr; a = a->Next(), ++i) {
        if (i >= at.size()) {
            return false;
        }
        const sc_dump_tag_attribute_t &t = tag.attributes[i];
        if (t.name != a->Name() || t.value != a->Value() ||
            at[i] != std::make_pair(a->Row(), a->Column())) {
            return false;
        }
    }
    return i == count;
}

// Where the value of the attribute whose name starts at name begins: past
// the name, the '=' and the blanks around it, as the attribute's parser reads
// them.
const char *sc_dump_value_start(const char *name, TiXmlEncoding encoding)
{
    std::string read;
    const char *value = sc_dump_tinyxml_t::ReadName(name, &read, encoding);
    value = sc_dump_tinyxml_t::SkipWhiteSpace(value, encoding);
    return sc_dump_tinyxml_t::SkipWhiteSpace(value + 1, encoding);
}

// Whether the attribute at start, which the parser read to no place to go on
// from and without an error, stopped only because the text ended. A quoted
// value also stops it where a character reference cannot be read, and that is
// no end of the text: so the value's quote must not close before the text's
// last byte, and the text finished (that quote, then "/>") must read whole.
bool sc_dump_ends_inside(const std::string &text, size_t start, TiXmlEncoding encoding)
{
    const std::string padded = sc_dump_padded(text);
    const char *value = sc_dump_value_start(padded.c_str() + start, encoding);
    const char quote = *value;
    if (quote != '"' && quote != '\'') {
        return false;
    }
    const size_t close = text.find(quote, static_cast<size_t>(value + 1 - padded.c_str()));
    if (close != std::string::npos && close + 1 < text.size()) {
        return false;
    }
    std::string finished = text;
    if (close == std::string::npos) {
        finished += quote;
    }
    finished = sc_dump_padded(finished + "/>");
    TiXmlDocument scratch;
    TiXmlAttribute attribute;
    attribute.SetDocument(&scratch);
    return attribute.Parse(finished.c_str() + start, nullptr, encoding) != nullptr &&
           !scratch.Error();
}

} // namespace

std::string sc_dump_padded(const std::string &text)
{
    std::string padded = text;
    padded.append(SC_PROFILE_TEXT_PAD, '\0');
    return padded;
}

const TiXmlDeclaration *sc_dump_declaration(const TiXmlDocument &doc)
{
    for (const TiXmlNode *n = doc.FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (n->ToDeclaration() != nullptr) {
            return n->ToDeclaration();
        }
    }
    return nullptr;
}

sc_dump_places_t sc_dump_places_make(const std::string *text, const TiXmlDocument &doc)
{
    sc_dump_places_t places = {text, std::string::npos};
    if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) {
        places.utf8_from = 0;
        return places;
    }
    const TiXmlDeclaration *declaration = sc_dump_declaration(doc);
    size_t at;
    if (declaration == nullptr ||
        !sc_dump_places_element(&places, declaration->Row(), declaration->Column(), &at)) {
        return places;
    }
    TiXmlDeclaration read;
    const std::string padded = sc_dump_padded(*text);
    const char *end = read.Parse(padded.c_str() + at, nullptr, TIXML_ENCODING_UNKNOWN);
    const char *encoding = declaration->Encoding();
    if (end != nullptr &&
        (*encoding == '\0' ||
         sc_dump_tinyxml_t::StringEqual(encoding, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
         sc_dump_tinyxml_t::StringEqual(encoding, "UTF8", true, TIXML_ENCODING_UNKNOWN))) {
        places.utf8_from = static_cast<size_t>(end - padded.c_str());
    }
    return places;
}

void sc_dump_places_at(const sc_dump_places_t *places, size_t offset, int *row, int *column)
{
    sc_dump_places_walk(places, [&](size_t p, int r, int c) {
        *row = r + 1;
        *column = c + 1;
        return p >= offset;
    });
}

bool sc_dump_places_element(const sc_dump_places_t *places, int row, int column, size_t *offset)
{
    bool found = false;
    sc_dump_places_walk(places, [&](size_t p, int r, int c) {
        if (r + 1 == row && c + 1 == column && (*places->text)[p] == '<') {
            *offset = p;
            found = true;
        }
        return found || r + 1 > row;
    });
    return found;
}

sc_dump_tag_t sc_dump_read_tag(const sc_dump_places_t *places, size_t offset)
{
    // TiXmlElement::Parse up to the end of its start tag, with TinyXML's
    // attribute parser for each attribute.
    sc_dump_tag_t tag = {"", {}, SC_DUMP_TAG_BAD, offset};
    const std::string padded = sc_dump_padded(*places->text);
    const char *base = padded.c_str();
    const TiXmlEncoding encoding = sc_dump_places_encoding(places, offset);
    const char *p = sc_dump_tinyxml_t::SkipWhiteSpace(base + offset, encoding);
    if (*p != '<') {
        return tag;
    }
    p = sc_dump_tinyxml_t::ReadName(sc_dump_tinyxml_t::SkipWhiteSpace(p + 1, encoding),
                                    &tag.element, encoding);
    if (p == nullptr) {
        return tag;
    }
    TiXmlDocument scratch;
    while (*p != '\0') {
        const char *before = p;
        p = sc_dump_tinyxml_t::SkipWhiteSpace(p, encoding);
        if (*p == '\0') {
            tag.end = SC_DUMP_TAG_UNFINISHED;
            tag.stop = static_cast<size_t>(before - base);
            return tag;
        }
        if (*p == '/' || *p == '>') {
            const bool empty = *p == '/';
            p += empty;
            if (*p != '>') {
                return tag;
            }
            tag.end = empty ? SC_DUMP_TAG_EMPTY : SC_DUMP_TAG_OPEN;
            tag.stop = static_cast<size_t>(p + 1 - base);
            return tag;
        }
        TiXmlAttribute attribute;
        attribute.SetDocument(&scratch);
        const char *start = p;
        p = attribute.Parse(start, nullptr, encoding);
        if (scratch.Error()) {
            return tag;
        }
        // An unquoted value runs to the end of the text; a quoted one may
        // stop short of its quote for another cause.
        if (p == nullptr || *p == '\0') {
            const size_t at = static_cast<size_t>(start - base);
            if (p != nullptr || sc_dump_ends_inside(*places->text, at, encoding)) {
                tag.end = SC_DUMP_TAG_UNFINISHED;
                tag.stop = at;
            }
            return tag;
        }
        // The value as written, which the parser has just read past.
        const char *value = sc_dump_value_start(start, encoding);
        const bool quoted = *value == '"' || *value == '\'';
        sc_dump_tag_attribute_t read = {
            attribute.Name(),
            attribute.Value(),
            static_cast<size_t>(start - base),
            static_cast<size_t>(value + quoted - base),
            static_cast<size_t>(p - quoted - base),
            quoted,
        };
        bool repeat = false;
        for (const sc_dump_tag_attribute_t &earlier : tag.attributes) {
            repeat = repeat || earlier.name == read.name;
        }
        tag.attributes.push_back(read);
        if (repeat) {
            tag.end = SC_DUMP_TAG_REPEAT;
            tag.stop = read.name_at;
            return tag;
        }
    }
    tag.end = SC_DUMP_TAG_UNFINISHED;
    tag.stop = static_cast<size_t>(p - base);
    return tag;
}

bool sc_dump_element_tag(const sc_dump_places_t *places, const TiXmlElement *element,
                         sc_dump_tag_t *tag)
{
    size_t at;
    if (!sc_dump_places_element(places, element->Row(), element->Column(), &at)) {
        return false;
    }
    *tag = sc_dump_read_tag(places, at);
    return (tag->end == SC_DUMP_TAG_EMPTY || tag->end == SC_DUMP_TAG_OPEN) &&
           sc_dump_tag_matches(places, *tag, tag->attributes.size(), element);
}

bool sc_dump_element_failure(const sc_dump_places_t *places, const TiXmlDocument &doc,
                             sc_dump_element_failure_t *failure)
{
    if (doc.ErrorId() != TiXmlBase::TIXML_ERROR_PARSING_ELEMENT &&
        doc.ErrorId() != TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES) {
        return false;
    }
    const TiXmlElement *failed = sc_dump_last_element(&doc);
    size_t at;
    if (failed == nullptr ||
        !sc_dump_places_element(places, failed->Row(), failed->Column(), &at)) {
        return false;
    }
    const sc_dump_tag_t tag = sc_dump_read_tag(places, at);
    if ((tag.end != SC_DUMP_TAG_REPEAT && tag.end != SC_DUMP_TAG_UNFINISHED) ||
        !sc_dump_same_place(places, tag.stop, doc.ErrorRow(), doc.ErrorCol())) {
        return false;
    }
    // The tree keeps every attribute read before the one it failed at.
    const size_t kept = tag.attributes.size() - (tag.end == SC_DUMP_TAG_REPEAT);
    if (!sc_dump_tag_matches(places, tag, kept, failed)) {
        return false;
    }
    failure->why = tag.end;
    failure->element = tag.element;
    failure->attribute.clear();
    failure->at = tag.stop;
    failure->first_row = 0;
    if (tag.end == SC_DUMP_TAG_REPEAT) {
        const std::string &name = tag.attributes.back().name;
        failure->attribute = name;
        failure->at = tag.attributes.back().name_at;
        for (const TiXmlAttribute *a = failed->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (name == a->Name()) {
                failure->first_row = a->Row();
            }
        }
        return failure->first_row > 0;
    }
    return true;
}
