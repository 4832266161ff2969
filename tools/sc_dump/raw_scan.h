// A light scan of a profile's text, for what TinyXML does not say itself: an
// element that names an attribute twice (TinyXML reports only "Error parsing
// Element."), and the attributes of the dvr element as the file writes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct sc_dump_repeat_t {
    std::string element;   // name of the element that repeats it
    std::string attribute; // the repeated name
    int first_line;        // 1-based lines of its first and second occurrence
    int line;
};

// Finds the first element, in document order, that repeats an attribute name.
// Comments, CDATA sections, processing instructions and declarations are
// passed over, and so is anything inside a quoted value. false when none.
bool sc_dump_find_repeat(const char *data, size_t size, sc_dump_repeat_t *repeat);

// One attribute of a start tag as the file writes it.
struct sc_dump_raw_attribute_t {
    std::string name;
    std::string value; // between its quotes, entities as written
};

// The attributes of the first start tag named dvr outside every other element,
// in file order. False when there is none.
bool sc_dump_raw_dvr_attributes(const char *data, size_t size,
                                std::vector<sc_dump_raw_attribute_t> *attributes);

// value read by the rules of XML 1.0: the five predefined entities and
// character references, written out as UTF-8. False where value holds an
// '&' that starts none of them, or a reference to no XML character.
bool sc_dump_xml_unescape(const std::string &value, std::string *text);
