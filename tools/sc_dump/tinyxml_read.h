// SPDX-License-Identifier: MIT
// What TinyXML read, where its tree does not say it: the byte offset of a
// place it gives (its row and column, counted its way), and the attributes of
// a start tag as its own attribute parser reads them, each with the bytes it
// came from. A report about the document's structure rests on these and on
// the tree, never on a reading of the text by other rules, so that it never
// claims what TinyXML did not do.
#pragma once

#include <cstddef>
#include <string>
#include <tinyxml.h>
#include <vector>

// How TinyXML counts places in one parsed text: by bytes until it knows the
// text is UTF-8 (from a byte-order mark, or from the end of a declaration that
// says so), by characters from there on, a tab to the next multiple of 4.
struct sc_dump_places_t {
    const std::string *text; // what the parser got, up to its first NUL
    size_t utf8_from;        // where counting by characters starts; npos: never
};

// The text as the parser had it: TinyXML steps over a character by the
// length its first byte announces, so it gets the loader's padding after the
// text, which no step can get past.
std::string sc_dump_padded(const std::string &text);

// The first declaration at the top level of doc, the one that tells the
// parser the encoding; null when there is none.
const TiXmlDeclaration *sc_dump_declaration(const TiXmlDocument &doc);

// From the text a document was parsed from, and that document (whole or as far
// as the parser got).
sc_dump_places_t sc_dump_places_make(const std::string *text, const TiXmlDocument &doc);

// The place TinyXML gives to the byte at offset: 1-based row and column.
void sc_dump_places_at(const sc_dump_places_t *places, size_t offset, int *row, int *column);

// The offset of the first '<' that TinyXML places at row and column, as it
// places an element. False when there is none.
bool sc_dump_places_element(const sc_dump_places_t *places, int row, int column, size_t *offset);

// One attribute as TinyXML's parser reads it.
struct sc_dump_tag_attribute_t {
    std::string name;
    std::string value; // what TinyXML makes of it
    size_t name_at;    // offset of its name
    size_t value_at;   // the value as written: between its quotes, or
    size_t value_end;  //   the unquoted run TinyXML takes
    bool quoted;
};

enum sc_dump_tag_end_t {
    SC_DUMP_TAG_EMPTY,      // "/>": read whole
    SC_DUMP_TAG_OPEN,       // ">": read whole, content follows
    SC_DUMP_TAG_REPEAT,     // stops at an attribute named before: the last one
    SC_DUMP_TAG_UNFINISHED, // the text ends inside the tag
    SC_DUMP_TAG_BAD,        // something TinyXML cannot read as an attribute
};

struct sc_dump_tag_t {
    std::string element;
    std::vector<sc_dump_tag_attribute_t> attributes; // in file order
    sc_dump_tag_end_t end;
    size_t stop; // where TinyXML stops reading: past the tag, or the place of
                 // its error for a repeat or an unfinished tag
};

// The start tag at offset (its '<') as TinyXML's element parser reads it.
sc_dump_tag_t sc_dump_read_tag(const sc_dump_places_t *places, size_t offset);

// The start tag of element, an element of the document places was made for,
// checked against the tree: false unless the tag's attributes are exactly the
// element's, in names, values, order and places.
bool sc_dump_element_tag(const sc_dump_places_t *places, const TiXmlElement *element,
                         sc_dump_tag_t *tag);

// Why TinyXML failed an element, where the tag it failed shows it.
struct sc_dump_element_failure_t {
    sc_dump_tag_end_t why; // SC_DUMP_TAG_REPEAT or SC_DUMP_TAG_UNFINISHED
    std::string element;
    std::string attribute; // the repeated name
    size_t at;             // offset of its second occurrence
    int first_row;         // of its first occurrence
};

// For a document whose parse failed: the cause of TinyXML's "Error parsing
// Element." or "Error reading Attributes." in the tag of the element it
// failed, when that tag's reading holds the attributes the tree kept and ends
// at the very place of TinyXML's error. False otherwise: TinyXML's own words
// are then all there is.
bool sc_dump_element_failure(const sc_dump_places_t *places, const TiXmlDocument &doc,
                             sc_dump_element_failure_t *failure);
