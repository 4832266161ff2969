// The attributes of one element, sorted by name once, so that reading some
// 600 keys costs a binary search each instead of a scan of the element's
// attribute list. Lookups answer exactly as TiXmlElement::Attribute(name):
// the whole name, compared byte for byte.
#pragma once

#include <cstddef>
#include <tinyxml.h>

struct sc_attr_index_t {
    const TiXmlElement *element;
    const TiXmlAttribute **by_name; // null: no memory for it, lookups scan the element
    size_t count;
};

// Never fails: without memory for the index, lookups fall back to a scan.
void sc_attr_index_build(sc_attr_index_t *index, const TiXmlElement *element);
void sc_attr_index_release(sc_attr_index_t *index);
// The attribute with exactly this name, or null.
const TiXmlAttribute *sc_attr_index_find(const sc_attr_index_t *index, const char *name);
