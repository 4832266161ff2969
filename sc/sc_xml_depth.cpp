// The nesting bound of sc_xml_depth.h: one pass over the text, no
// allocation beyond the file's bytes, no tree.
#include "sc_xml_depth.h"

#include <cstdint>
#include <cstring>
#include <tinyxml.h>

namespace
{

struct sc_scan_t {
    const char *p;
    const char *end;
    // TinyXML's encoding, as far as white space goes: in UTF-8 it also skips
    // byte-order marks. Set by a leading mark or by the first top-level
    // declaration.
    bool utf8;
    bool encoding_known;
};

bool sc_at_end(const sc_scan_t *s)
{
    return s->p >= s->end || *s->p == '\0';
}

bool sc_lower_equal(char a, char b)
{
    const char la = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
    return la == b;
}

// Whether the text at p starts with word (lower case when ignore_case).
bool sc_starts_at(const sc_scan_t *s, const char *p, const char *word, bool ignore_case)
{
    for (; *word != '\0'; ++word, ++p) {
        if (p >= s->end || *p == '\0') {
            return false;
        }
        if (ignore_case ? !sc_lower_equal(*p, *word) : *p != *word) {
            return false;
        }
    }
    return true;
}

bool sc_starts(const sc_scan_t *s, const char *word, bool ignore_case)
{
    return sc_starts_at(s, s->p, word, ignore_case);
}

// TinyXML's white space and name characters, in the C locale the program
// runs in; bytes from 127 up are letters to it.
bool sc_is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool sc_is_name_start(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 127 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool sc_is_name_char(char c)
{
    return sc_is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

void sc_skip_spaces(sc_scan_t *s)
{
    while (!sc_at_end(s)) {
        if (s->utf8 &&
            (sc_starts(s, "\xef\xbb\xbf", false) || sc_starts(s, "\xef\xbf\xbe", false) ||
             sc_starts(s, "\xef\xbf\xbf", false))) {
            s->p += 3;
        } else if (sc_is_space(*s->p)) {
            ++s->p;
        } else {
            return;
        }
    }
}

// A character reference as TinyXML reads one: "&#" or "&#x", then up to the
// first ';' anywhere after it, and valid when the characters between that
// ';' and the nearest '#' (or 'x') before it are digits. The text in between
// may hold anything, quotes and '<' included: none of it is markup to
// TinyXML. When valid, moves past the ';' and gives the byte TinyXML makes
// of it outside UTF-8: the low 8 bits of the number, summed as TinyXML sums
// it.
bool sc_read_char_reference(sc_scan_t *s, unsigned char *byte)
{
    const bool hex = s->p + 2 < s->end && s->p[2] == 'x';
    const char *q = s->p + (hex ? 3 : 2);
    while (q < s->end && *q != '\0' && *q != ';') {
        ++q;
    }
    if (q >= s->end || *q != ';') {
        return false;
    }
    const char *semicolon = q;
    uint32_t code = 0;
    uint32_t mult = 1;
    for (--q; *q != (hex ? 'x' : '#'); --q) {
        uint32_t digit;
        if (*q >= '0' && *q <= '9') {
            digit = static_cast<uint32_t>(*q - '0');
        } else if (hex && *q >= 'a' && *q <= 'f') {
            digit = static_cast<uint32_t>(*q - 'a' + 10);
        } else if (hex && *q >= 'A' && *q <= 'F') {
            digit = static_cast<uint32_t>(*q - 'A' + 10);
        } else {
            return false;
        }
        code += mult * digit;
        mult *= hex ? 16u : 10u;
    }
    *byte = static_cast<unsigned char>(code & 0xffu);
    s->p = semicolon + 1;
    return true;
}

bool sc_at_char_reference(const sc_scan_t *s)
{
    return *s->p == '&' && s->p + 2 < s->end && s->p[1] == '#' && s->p[2] != '\0';
}

// One character as TinyXML's parser steps over it in text and in quoted
// values, so that a '<' or a quote it steps over is not seen, as TinyXML does
// not see it. In UTF-8 that is as many bytes as the first one announces, by
// TinyXML's own table, but never past the first NUL, where its text ends; a
// character reference is read whole, and an invalid one ends TinyXML's
// parse, so it ends the scan.
void sc_step_char(sc_scan_t *s)
{
    if (sc_at_char_reference(s)) {
        unsigned char byte;
        if (!sc_read_char_reference(s, &byte)) {
            s->p = s->end;
        }
        return;
    }
    int len = s->utf8 ? TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*s->p)] : 1;
    do {
        ++s->p;
    } while (--len > 0 && !sc_at_end(s));
}

struct sc_named_entity_t {
    const char *text;
    char value;
};

const sc_named_entity_t SC_NAMED_ENTITIES[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
};

// The start of a quoted value as TinyXML stores it before the encoding is
// known, where every character is one byte: references and the five named
// entities decoded, any other '&' dropped, and cut at the first NUL that
// decoding makes, since the value is kept as a C string. At most room
// bytes; returns how many.
size_t sc_decode_value(const sc_scan_t *s, const char *value, size_t len, char *out, size_t room)
{
    sc_scan_t v = {value, s->end, false, true};
    const char *end = value + len;
    size_t n = 0;
    while (v.p < end && n < room) {
        unsigned char byte = static_cast<unsigned char>(*v.p);
        if (sc_at_char_reference(&v)) {
            if (!sc_read_char_reference(&v, &byte)) {
                break; // the scan has ended the document here already
            }
        } else if (*v.p == '&') {
            // An '&' that starts no entity TinyXML knows is dropped: it
            // reads it as a character of length 0.
            const sc_named_entity_t *entity = nullptr;
            for (const sc_named_entity_t &e : SC_NAMED_ENTITIES) {
                if (sc_starts(&v, e.text, false)) {
                    entity = &e;
                    break;
                }
            }
            if (entity == nullptr) {
                ++v.p;
                continue;
            }
            byte = static_cast<unsigned char>(entity->value);
            v.p += std::strlen(entity->text);
        } else {
            ++v.p;
        }
        if (byte == 0) {
            break;
        }
        out[n++] = static_cast<char>(byte);
    }
    return n;
}

// Moves past the next occurrence of word, or to the end.
void sc_skip_past(sc_scan_t *s, const char *word)
{
    while (!sc_at_end(s) && !sc_starts(s, word, false)) {
        ++s->p;
    }
    if (!sc_at_end(s)) {
        s->p += std::strlen(word);
    }
}

// From just after an element's '<' to just after its '>'. True for an empty
// element (<a/>). Quoted attribute values may hold '<', '>' and '/'.
bool sc_skip_tag(sc_scan_t *s)
{
    char quote = '\0';
    char last = '\0';
    while (!sc_at_end(s)) {
        if (quote != '\0') {
            if (*s->p == quote) {
                quote = '\0';
                last = *s->p++;
            } else {
                sc_step_char(s);
            }
            continue;
        }
        const char c = *s->p++;
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return last == '/';
        }
        last = c;
    }
    return false;
}

// One of the three attributes TinyXML reads in a declaration: name, '=',
// then a quoted value or one that ends at white space, '/' or '>'. False
// where TinyXML gives up on it; the value's bytes as they stand in the text
// go to *value, and whether it was quoted (so that TinyXML decoded it) to
// *quoted.
bool sc_skip_declaration_attribute(sc_scan_t *s, const char **value, size_t *value_len,
                                   bool *quoted)
{
    while (!sc_at_end(s) && sc_is_name_char(*s->p)) {
        ++s->p;
    }
    sc_skip_spaces(s);
    if (sc_at_end(s) || *s->p != '=') {
        return false;
    }
    ++s->p;
    sc_skip_spaces(s);
    if (sc_at_end(s)) {
        return false;
    }
    *quoted = *s->p == '"' || *s->p == '\'';
    if (*quoted) {
        const char quote = *s->p++;
        *value = s->p;
        while (!sc_at_end(s) && *s->p != quote) {
            sc_step_char(s);
        }
        *value_len = static_cast<size_t>(s->p - *value);
        if (!sc_at_end(s)) {
            ++s->p;
        }
        return true;
    }
    *value = s->p;
    while (!sc_at_end(s) && !sc_is_space(*s->p) && *s->p != '/' && *s->p != '>') {
        if (*s->p == '"' || *s->p == '\'') {
            return false;
        }
        ++s->p;
    }
    *value_len = static_cast<size_t>(s->p - *value);
    return true;
}

// From just after "<?xml" to just after the '>' that ends it, as TinyXML
// reads a declaration: only attributes whose names begin with version,
// encoding or standalone have values that may hide a '>'; anything else is
// passed over up to white space or '>'. False where TinyXML stops parsing the
// document: at an attribute it cannot read, it gives up without an error and
// keeps only what came before. At the top level, the first declaration
// settles the encoding.
bool sc_skip_declaration(sc_scan_t *s, bool top_level)
{
    const char *encoding = "";
    size_t encoding_len = 0;
    bool encoding_quoted = false;
    while (!sc_at_end(s)) {
        if (*s->p == '>') {
            ++s->p;
            if (top_level && !s->encoding_known) {
                s->encoding_known = true;
                // TinyXML compares the value it stored, which may differ from
                // the bytes: "&#85;TF-8" is UTF-8 to it, "&#0;x" empty.
                char name[8];
                size_t name_len = encoding_len < sizeof name ? encoding_len : sizeof name;
                if (encoding_quoted) {
                    name_len = sc_decode_value(s, encoding, encoding_len, name, sizeof name);
                } else {
                    std::memcpy(name, encoding, name_len);
                }
                const sc_scan_t value = {name, name + name_len, false, true};
                s->utf8 = name_len == 0 || sc_starts(&value, "utf-8", true) ||
                          sc_starts(&value, "utf8", true);
            }
            return true;
        }
        sc_skip_spaces(s);
        const bool is_encoding = sc_starts(s, "encoding", true);
        if (sc_starts(s, "version", true) || is_encoding || sc_starts(s, "standalone", true)) {
            const char *value = "";
            size_t value_len = 0;
            bool quoted = false;
            if (!sc_skip_declaration_attribute(s, &value, &value_len, &quoted)) {
                return false;
            }
            if (is_encoding) {
                encoding = value;
                encoding_len = value_len;
                encoding_quoted = quoted;
            }
        } else {
            while (!sc_at_end(s) && *s->p != '>' && !sc_is_space(*s->p)) {
                ++s->p;
            }
        }
    }
    return false;
}

} // namespace

bool sc_xml_depth_within(const char *text, size_t len, int limit)
{
    sc_scan_t s = {text, text + len, false, false};
    if (sc_starts(&s, "\xef\xbb\xbf", false)) {
        s.utf8 = true;
        s.encoding_known = true;
        s.p += 3;
    }
    int depth = 0;
    while (!sc_at_end(&s)) {
        if (depth == 0) {
            // Between top-level nodes TinyXML takes only white space and
            // markup; at anything else it ends the document there.
            sc_skip_spaces(&s);
            if (sc_at_end(&s) || *s.p != '<') {
                return true;
            }
        } else if (*s.p != '<') {
            sc_step_char(&s); // text inside an element
            continue;
        }
        // Tried in TinyXML's order.
        if (sc_starts(&s, "<?xml", true)) {
            s.p += 5;
            if (!sc_skip_declaration(&s, depth == 0)) {
                return true;
            }
        } else if (sc_starts(&s, "<!--", false)) {
            s.p += 4;
            sc_skip_past(&s, "-->");
        } else if (sc_starts(&s, "<![CDATA[", false)) {
            s.p += 9;
            sc_skip_past(&s, "]]>");
        } else if (depth > 0 && sc_starts(&s, "</", false)) {
            --depth;
            sc_skip_past(&s, ">");
        } else if (s.p + 1 < s.end && sc_is_name_start(s.p[1])) {
            if (++depth > limit) {
                return false;
            }
            ++s.p;
            if (sc_skip_tag(&s)) {
                --depth;
            }
        } else {
            // "<!DOCTYPE ...", "<?other ...", "< ", and "</" at the top
            // level: TinyXML's unknown node, which ends at the first '>'.
            ++s.p;
            sc_skip_past(&s, ">");
        }
    }
    return true;
}
