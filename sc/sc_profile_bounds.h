// Bounds on a profile's text, checked before TinyXML parses it, so that the
// parse ends in bounded time, stack and memory whatever the file holds. A real
// profile is one dvr element of some 600 attributes in about 17 KB; each bound
// lies far above that and follows, in one sentence, from how TinyXML parses,
// not from the details of its tokenizer. Each counts more than TinyXML makes
// (a '<' or '=' in a comment or a quoted value counts too): over-counting is
// what lets the sentence hold for any version.
#pragma once

#include <cstddef>
#include <cstdint>

// The parse's time and the document's memory grow with the text beyond the
// two counts below; four times the full example.
#define SC_PROFILE_BYTES_MAX 65536u
// Every element TinyXML makes begins at a '<' of its own followed by a name's
// first byte, and its parser and destructor recurse once per nesting level:
// the count bounds the recursion (256 levels take some 60 KiB of stack).
#define SC_PROFILE_ELEMENTS_MAX 256u
// Every attribute TinyXML makes needs an '=' of its own, and each new one is
// compared with every earlier one of its element: the count bounds that
// quadratic check (1280, 2.3 times the schema's keys, keep the slowest
// accepted document's load within 7 times the full example's on a PC).
#define SC_PROFILE_ATTRIBUTES_MAX 1280u

enum sc_profile_bound_t : uint8_t {
    SC_PROFILE_BOUND_BYTES,
    SC_PROFILE_BOUND_ELEMENTS,
    SC_PROFILE_BOUND_ATTRIBUTES,
};

struct sc_profile_bound_info_t {
    const char *what; // what is counted, for messages: "bytes", ...
    uint32_t limit;   // the most accepted
};

// Indexed by sc_profile_bound_t.
extern const sc_profile_bound_info_t sc_profile_bound_info[];

// 1 when '<' followed by byte may begin an element: an ASCII letter, '_', ':'
// or any byte from 0x7F up, a superset of the bytes TinyXML takes for a name's
// first character.
int sc_profile_name_start(unsigned char byte);

struct sc_profile_counts_t {
    size_t elements;   // '<' followed by a byte that may begin a name
    size_t attributes; // '=' bytes
};

// Counts over text, len bytes followed by a NUL.
sc_profile_counts_t sc_profile_count(const char *text, size_t len);

// True when both counts of text are within their bounds; else false, with the
// first bound exceeded in *bound and its count in *found.
bool sc_profile_counts_within(const char *text, size_t len, sc_profile_bound_t *bound,
                              size_t *found);
