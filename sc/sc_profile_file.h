// SPDX-License-Identifier: MIT
// How a profile file becomes a TinyXML document.
//
// The file is opened and read only when it is a regular file (a symbolic link
// to one is fine): a FIFO, a socket, a device or a directory is refused at
// once, without being opened. The open itself neither blocks nor takes a
// terminal, in case the name leads elsewhere by then. Its text is held
// against the bounds of sc_profile_bounds.h before the parser sees it.
//
// TinyXML's own LoadFile gives its parser the file's bytes followed by one
// NUL. In UTF-8 the parser steps over a character by the length its first
// byte announces without looking for that NUL, so a text that ends in the
// first byte of a longer character sends it past the end of its buffer, and
// one with a NUL inside makes it parse the bytes after the NUL as if they
// were part of the document. Here the parser gets the same text followed by
// zero bytes that no step can get past, and nothing after the first NUL.
#pragma once

#include "sc_profile_bounds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <tinyxml.h>

// Each call on the profile either gets on or fails; an interruption does
// neither, and is continued this many times in a row: one more fails the
// call, and the load with it.
#define SC_PROFILE_INTERRUPTIONS_MAX 64

// The longest UTF-8 step is 4 bytes: from the text's last byte it lands 3
// bytes past it. Twice that leaves a margin.
#define SC_PROFILE_TEXT_PAD 8

struct sc_profile_text_t {
    char *bytes; // len bytes, then at least SC_PROFILE_TEXT_PAD zero bytes
    size_t len;  // up to the file's first NUL, where TinyXML stops
};

enum sc_profile_status_t {
    SC_PROFILE_PARSED,
    // Cannot be opened or read, or no memory for its text.
    SC_PROFILE_UNREADABLE,
    // Not a regular file: never read.
    SC_PROFILE_NOT_REGULAR,
    // Past a bound of sc_profile_bounds.h: never handed to the parser.
    SC_PROFILE_OVER_BOUND,
    // TinyXML's parser refused it; its error is in the document.
    SC_PROFILE_NOT_XML,
};

// Why a file was not handed to the parser.
struct sc_profile_refusal_t {
    sc_profile_status_t status; // UNREADABLE, NOT_REGULAR or OVER_BOUND
    int error;                  // UNREADABLE: errno of the call that failed
    uint32_t file_type;         // NOT_REGULAR: the S_IFMT bits of its mode
    sc_profile_bound_t bound;   // OVER_BOUND: the bound exceeded
    size_t found;               // OVER_BOUND: the count found; for the size,
                                // the bytes read if it grew past the limit
};

// Reads the whole file at path, with CR LF and a lone CR turned into LF the
// way TinyXML's LoadFile turns them, and checks it against the bounds. An
// interrupted system call or a short read is continued. False, with *why
// filled in and errno set, when the file is refused; text is then empty and
// needs no release.
bool sc_profile_text_read(const char *path, sc_profile_text_t *text, sc_profile_refusal_t *why);
void sc_profile_text_release(sc_profile_text_t *text);

// Clears doc and parses text into it, detecting the encoding as LoadFile
// does. True when TinyXML reports no error. TinyXML reports a failed
// allocation by throwing std::bad_alloc, which passes through.
bool sc_profile_text_parse(TiXmlDocument *doc, const sc_profile_text_t *text);

// Read, check, parse. The document is cleared first whatever the outcome. A
// refused file leaves it empty and without an error, and *why (when why is
// not null) says why it was refused. std::bad_alloc passes through, with the
// text released.
sc_profile_status_t sc_profile_load(TiXmlDocument *doc, const char *path,
                                    sc_profile_refusal_t *why);

// sc_profile_load, for a checker that reports on the same bytes: where raw is
// not null it gets the file's bytes once they are read whole (whatever then
// becomes of them), and where parsed is not null the text handed to the
// parser. std::bad_alloc from a copy passes through, with nothing held.
sc_profile_status_t sc_profile_load_keeping(TiXmlDocument *doc, const char *path,
                                            sc_profile_refusal_t *why, std::string *raw,
                                            std::string *parsed);
