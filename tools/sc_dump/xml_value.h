// SPDX-License-Identifier: MIT
// How XML reads an attribute value as written, for comparison with what
// TinyXML makes of it.
#pragma once

#include <string>

// value read by the rules of XML 1.0: the five predefined entities and
// character references, written out as UTF-8. False where value holds an
// '&' that starts none of them, or a reference to no XML character.
bool sc_dump_xml_unescape(const std::string &value, std::string *text);
