/*
 * Finds an element's attributes by name through an array of pointers sorted once, or by scanning
 * the element's own list when there is no array. Build comes first, then the finds, then release.
 * The index borrows the element and its attributes, so they must outlive the finds and the list
 * must stay unchanged meanwhile.
 */
#include "sc_attr_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

bool sc_attr_name_less(const TiXmlAttribute *a, const TiXmlAttribute *b)
{
    return std::strcmp(a->Name(), b->Name()) < 0;
}

} // namespace

void sc_attr_index_build(sc_attr_index_t *index, const TiXmlElement *element)
{
    index->element = element;
    index->by_name = nullptr;
    index->count = 0;

    size_t count = 0;
    for (const TiXmlAttribute *a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        ++count;
    }
    // With by_name left null, a find scans the empty list and returns null.
    if (count == 0) {
        return;
    }
    const TiXmlAttribute **by_name = new (std::nothrow) const TiXmlAttribute *[count];
    if (by_name == nullptr) {
        return;
    }
    size_t i = 0;
    for (const TiXmlAttribute *a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        by_name[i++] = a;
    }
    // Names are unique within an element (the parser rejects a repeated one and
    // SetAttribute replaces), so the sorted order has no ties to break.
    std::sort(by_name, by_name + count, sc_attr_name_less);
    index->by_name = by_name;
    index->count = count;
}

void sc_attr_index_release(sc_attr_index_t *index)
{
    delete[] index->by_name;
    index->by_name = nullptr;
    index->count = 0;
}

const TiXmlAttribute *sc_attr_index_find(const sc_attr_index_t *index, const char *name)
{
    if (index->by_name == nullptr) {
        for (const TiXmlAttribute *a = index->element->FirstAttribute(); a != nullptr;
             a = a->Next()) {
            if (std::strcmp(a->Name(), name) == 0) {
                return a;
            }
        }
        return nullptr;
    }
    const TiXmlAttribute *const *begin = index->by_name;
    const TiXmlAttribute *const *end = begin + index->count;
    const TiXmlAttribute *const *it =
        std::lower_bound(begin, end, name, [](const TiXmlAttribute *a, const char *n) {
            // Must order names as sc_attr_name_less does, or the binary search misses entries.
            return std::strcmp(a->Name(), n) < 0;
        });
    // lower_bound stops at the first name not less than the one sought: among "a" and "c", "b"
    // lands on "c", so equality still needs checking.
    if (it != end && std::strcmp((*it)->Name(), name) == 0) {
        return *it;
    }
    return nullptr;
}
