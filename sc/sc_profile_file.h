// How a profile file becomes a TinyXML document.
//
// TinyXML's own LoadFile gives its parser the file's bytes followed by one
// NUL. In UTF-8 the parser steps over a character by the length its first
// byte announces without looking for that NUL, so a text that ends in the
// first byte of a longer character sends it past the end of its buffer, and
// one with a NUL inside makes it parse the bytes after the NUL as if they
// were part of the document. Here the parser gets the same text followed by
// zero bytes that no step can get past, and nothing after the first NUL.
#pragma once

#include <cstddef>
#include <tinyxml.h>

// The longest UTF-8 step is 4 bytes: from the text's last byte it lands 3
// bytes past it. Twice that leaves a margin.
#define SC_PROFILE_TEXT_PAD 8

// A profile is one element of some 570 attributes, under 20 KiB. A file
// hundreds of times larger is not one, and a device node such as /dev/zero
// would never end: both fail with EFBIG instead of taking the memory.
#define SC_PROFILE_FILE_MAX (16u << 20)

struct sc_profile_text_t {
    char *bytes; // len bytes, then at least SC_PROFILE_TEXT_PAD zero bytes
    size_t len;  // up to the file's first NUL, where TinyXML stops
};

enum sc_profile_status_t {
    SC_PROFILE_PARSED,
    // Cannot be opened or read, or no memory for it: errno says why, and the
    // document carries the error TinyXML gives for a file it cannot open.
    SC_PROFILE_UNREADABLE,
    // Nests deeper than SC_XML_DEPTH_MAX: never handed to the parser.
    SC_PROFILE_TOO_DEEP,
    // TinyXML's parser refused it; its error is in the document.
    SC_PROFILE_NOT_XML,
};

// Reads the whole file at path, with CR LF and a lone CR turned into LF the
// way TinyXML's LoadFile turns them. False, with errno set, when the file
// cannot be opened or read, is longer than SC_PROFILE_FILE_MAX bytes, or
// there is no memory for it; text is then empty and needs no release.
bool sc_profile_text_read(const char *path, sc_profile_text_t *text);
void sc_profile_text_release(sc_profile_text_t *text);

// Clears doc and parses text into it, detecting the encoding as LoadFile
// does. True when TinyXML reports no error.
bool sc_profile_text_parse(TiXmlDocument *doc, const sc_profile_text_t *text);

// Read, the nesting bound of sc_xml_depth.h, parse. The document is cleared
// first whatever the outcome.
sc_profile_status_t sc_profile_load(TiXmlDocument *doc, const char *path);
