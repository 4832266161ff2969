// A bound on how deeply a profile's elements nest, checked before TinyXML
// parses it: TinyXML's parser and its destructor recurse once per level, so a
// deep enough document overflows the stack (some 37000 levels in 8 MiB, 600
// in the 128 KiB of a small thread) instead of failing to load.
#pragma once

#include <cstddef>

// Far above any real profile, which nests two or three levels; and 256
// levels of TinyXML's recursion fit in well under 128 KiB of stack.
#define SC_XML_DEPTH_MAX 256

// True when no element of text (up to len bytes or its first NUL, where
// TinyXML stops too) lies deeper than limit levels, counting the top level
// as 1, as TinyXML's parser would reach them, whether its parse would then
// succeed or fail. Elements are told apart from comments, CDATA,
// declarations and other markup the way TinyXML tells them apart, and text
// and quoted values are stepped through as TinyXML steps through them: by
// UTF-8 character once the encoding is UTF-8, and by whole character
// reference, so that a '<' or a quote that TinyXML steps over counts for
// nothing. A document that parses within the bound is never refused.
bool sc_xml_depth_within(const char *text, size_t len, int limit);
