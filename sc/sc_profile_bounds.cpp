// SPDX-License-Identifier: MIT
// Counting a profile's text against its bounds: see sc_profile_bounds.h.
#include "sc_profile_bounds.h"

#include <cstring>

const sc_profile_bound_info_t sc_profile_bound_info[] = {
    {"bytes", SC_PROFILE_BYTES_MAX},
    {"elements ('<' before a name)", SC_PROFILE_ELEMENTS_MAX},
    {"attributes ('=' bytes)", SC_PROFILE_ATTRIBUTES_MAX},
    {"nodes ('<' bytes)", SC_PROFILE_NODES_MAX},
};

int sc_profile_name_start(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_' ||
           byte == ':' || byte >= 0x7F;
}

sc_profile_counts_t sc_profile_count(const char *text, size_t len)
{
    // memchr from one byte sought to the next rather than a loop over every
    // byte (std::count is one): a profile has some 600 '=' and few '<' in
    // 17 KB, and the load is on the boot path.
    const char *const end = text + len;
    sc_profile_counts_t counts = {0, 0, 0};
    for (const char *p = text; (p = static_cast<const char *>(std::memchr(p, '=', end - p))); ++p) {
        ++counts.attributes;
    }
    for (const char *p = text; (p = static_cast<const char *>(std::memchr(p, '<', end - p))); ++p) {
        ++counts.nodes;
        counts.elements += sc_profile_name_start(static_cast<unsigned char>(p[1]));
    }
    return counts;
}

bool sc_profile_counts_within(const char *text, size_t len, sc_profile_bound_t *bound,
                              size_t *found)
{
    const sc_profile_counts_t counts = sc_profile_count(text, len);
    if (counts.elements > SC_PROFILE_ELEMENTS_MAX) {
        *bound = SC_PROFILE_BOUND_ELEMENTS;
        *found = counts.elements;
        return false;
    }
    if (counts.nodes > SC_PROFILE_NODES_MAX) {
        *bound = SC_PROFILE_BOUND_NODES;
        *found = counts.nodes;
        return false;
    }
    if (counts.attributes > SC_PROFILE_ATTRIBUTES_MAX) {
        *bound = SC_PROFILE_BOUND_ATTRIBUTES;
        *found = counts.attributes;
        return false;
    }
    return true;
}
