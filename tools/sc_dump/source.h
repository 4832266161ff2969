// SPDX-License-Identifier: MIT
// What TinyXML leaves out of a profile that loads, without an error: the
// bytes after a NUL, everything after the place where its parser stops (text
// outside every element), a second top-level dvr element, and attribute
// values whose entities it reads otherwise than XML does.
#pragma once

#include "sc_dump/report.h"

#include <cstddef>
#include <string>
#include <tinyxml.h>
#include <vector>

struct sc_dump_source_t {
    std::string raw;  // the file's bytes
    std::string text; // what the loader hands TinyXML: up to the first NUL, line ends as LF
    size_t stop;      // where in text TinyXML's parser stops; text.size() when it reads all
    size_t utf8_from; // where TinyXML starts counting places by characters (tinyxml_read.h)
};

// A document that keeps where its parser stopped, so that what TinyXML left
// unread is known from the load's own parse, the one every report is about.
struct sc_dump_document_t : TiXmlDocument {
    using TiXmlDocument::TiXmlDocument;
    const char *Parse(const char *p, TiXmlParsingData *data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;
    // Offset in the text last parsed where the parser stopped; npos where
    // it gave up with an error.
    size_t stop = std::string::npos;
};

// From the bytes and the text of one load (sc_profile_load_keeping) and the
// document it parsed, so that every report is about what the load saw.
void sc_dump_source_make(std::string raw, std::string text, const sc_dump_document_t &doc,
                         sc_dump_source_t *source);

// Line and column (1-based) of an offset in source->text, as TinyXML counts
// them, so that every place in a report is counted alike.
void sc_dump_source_place(const sc_dump_source_t *source, size_t offset, int *row, int *column);

// A quoted value of the dvr element, as written, whose entities TinyXML
// reads otherwise than XML does, or that holds one XML does not define.
struct sc_dump_entity_t {
    const TiXmlAttribute *attribute; // TinyXML's reading of it
    size_t at, end;                  // the value as written, in source->text
    bool defined;                    // every entity in it is one of XML's
    std::string xml;                 // what XML reads, when defined
};

// Found in the dvr element's tag as TinyXML's parser reads it, and only where
// that reading gives the very attributes of the tree: none otherwise.
std::vector<sc_dump_entity_t> sc_dump_source_entities(const sc_dump_source_t *source,
                                                      const TiXmlElement *dvr);

// The attributes of the dvr element whose value holds a character reference
// that this machine's TinyXML reads otherwise than the device's
// (char_ref.h), each with that reference. Its reading here is then no
// guide to the device's.
struct sc_dump_misread_t {
    const TiXmlAttribute *attribute;
    std::string reference;
};
std::vector<sc_dump_misread_t> sc_dump_source_misread(const sc_dump_source_t *source,
                                                      const TiXmlElement *dvr);

// One report per thing left out, in file order; dvr is the first top-level
// dvr element of the parsed source.
std::vector<sc_dump_report_t> sc_dump_source_check(const sc_dump_source_t *source,
                                                   const TiXmlElement *dvr);
