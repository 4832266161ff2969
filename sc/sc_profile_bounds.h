// SPDX-License-Identifier: MIT
// Bounds on a profile's text, checked before TinyXML parses it, so that the
// parse ends in bounded time, stack and memory whatever the file holds. A real
// profile is one dvr element of some 600 attributes in about 17 KB; each bound
// lies far above that and follows, in one sentence, from how TinyXML parses,
// not from the details of its tokenizer. Each counts more than TinyXML makes
// (a '<' or '=' in a comment or a quoted value counts too): over-counting is
// what lets the sentence hold for any version.
//
// Together they hold the heap of the worst accepted document within four
// times the full example's, and its stack within 16 KiB over the example's
// (bench/memory measures both).
#pragma once

#include <cstddef>
#include <cstdint>

// The parse's time and the document's memory grow with the text beyond the
// three counts below, and TinyXML grows a text's string a character at a
// time, to up to three times its length; three times the full example.
#define SC_PROFILE_BYTES_MAX 49152u
// Every element TinyXML makes begins at a '<' of its own followed by a name's
// first byte, and its parser and destructor recurse once per nesting level:
// the count bounds the recursion (some 200 bytes of stack a level on a PC).
#define SC_PROFILE_ELEMENTS_MAX 64u
// Every node TinyXML makes but a text begins at a '<' of its own, and every
// text ends at one or at the end: the count bounds the nodes to twice as many
// and one, each an object of its own (a hundred comments fit, and the
// elements' tags).
#define SC_PROFILE_NODES_MAX 256u
// Every attribute TinyXML makes needs an '=' of its own, each an object of
// its own, and each new one is compared with every earlier one of its
// element: the count bounds their memory and that quadratic check (1024,
// 1.8 times the full example's).
#define SC_PROFILE_ATTRIBUTES_MAX 1024u

enum sc_profile_bound_t : uint8_t {
    SC_PROFILE_BOUND_BYTES,
    SC_PROFILE_BOUND_ELEMENTS,
    SC_PROFILE_BOUND_ATTRIBUTES,
    SC_PROFILE_BOUND_NODES,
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
    size_t nodes;      // '<' bytes
};

// Counts over text, len bytes followed by a NUL.
sc_profile_counts_t sc_profile_count(const char *text, size_t len);

// True when every count of text is within its bound; else false, with the
// first bound exceeded in *bound and its count in *found (elements before
// nodes, as every element is a node too).
bool sc_profile_counts_within(const char *text, size_t len, sc_profile_bound_t *bound,
                              size_t *found);
