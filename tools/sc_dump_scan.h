// A light scan of a raw profile for the one fault that TinyXML reports only as
// "Error parsing Element.": an element that names an attribute twice.
#pragma once

#include <cstddef>
#include <string>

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
