// The light scan of a profile's text and the XML reading of an attribute value
// (see raw_scan.h).
#include "sc_dump/raw_scan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{

// A place in the text and its line. The scanners below move pos through sc_dump_advance alone,
// which keeps line in step with it and pos at or below size.
struct sc_dump_cursor_t {
    const char *data;
    size_t size;
    size_t pos;
    int line;
};

// The length test comes first, so the comparison stays inside the data, which needs no NUL at its
// end. The subtraction cannot wrap, as pos does not pass size.
bool sc_dump_at(const sc_dump_cursor_t *c, const char *text)
{
    const size_t n = std::strlen(text);
    return c->size - c->pos >= n && std::memcmp(c->data + c->pos, text, n) == 0;
}

// Stops at the end of the data however large n is, so callers may ask for more than is left. Lines
// are counted by '\n': CR LF counts once, a lone CR not at all.
void sc_dump_advance(sc_dump_cursor_t *c, size_t n)
{
    for (; n > 0 && c->pos < c->size; --n) {
        c->line += c->data[c->pos] == '\n';
        ++c->pos;
    }
}

// Moves past the next occurrence of end, or to the end of the data.
void sc_dump_skip_past(sc_dump_cursor_t *c, const char *end)
{
    while (c->pos < c->size && !sc_dump_at(c, end)) {
        sc_dump_advance(c, 1);
    }
    // If the loop ran out of data, this moves nothing and the cursor stays at the end.
    sc_dump_advance(c, std::strlen(end));
}

bool sc_dump_is_space(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

void sc_dump_skip_space(sc_dump_cursor_t *c)
{
    while (c->pos < c->size && sc_dump_is_space(c->data[c->pos])) {
        sc_dump_advance(c, 1);
    }
}

// A name runs up to blank space or the punctuation that ends it.
std::string sc_dump_read_name(sc_dump_cursor_t *c)
{
    const size_t start = c->pos;
    // strchr also finds the NUL that ends its own list, so a NUL byte in the data ends a name as
    // well.
    while (c->pos < c->size && !sc_dump_is_space(c->data[c->pos]) &&
           std::strchr("=/>\"'<", c->data[c->pos]) == nullptr) {
        sc_dump_advance(c, 1);
    }
    return std::string(c->data + start, c->pos - start);
}

// A declaration such as <!DOCTYPE ...> ends at the '>' outside its quotes and
// outside its internal subset in brackets.
void sc_dump_skip_declaration(sc_dump_cursor_t *c)
{
    // In <!DOCTYPE a [<!ENTITY b ">">]> the first '>' is inside quotes and the second at depth 1,
    // so both are passed over; the third, back at depth 0, ends the declaration.
    int depth = 0;
    char quote = 0;
    while (c->pos < c->size) {
        const char ch = c->data[c->pos];
        sc_dump_advance(c, 1);
        if (quote != 0) {
            // Only the quote that opened the text closes it; the other kind, brackets and '>' are
            // plain text until then.
            quote = ch == quote ? 0 : quote;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '[') {
            ++depth;
        } else if (ch == ']') {
            // A stray ']' takes the depth below 0, which is why the test for '>' accepts negative
            // depths.
            --depth;
        } else if (ch == '>' && depth <= 0) {
            return;
        }
    }
}

// An attribute with the line its name starts on, which sc_dump_find_repeat needs for both
// occurrences.
struct sc_dump_tag_attribute_t {
    sc_dump_raw_attribute_t raw;
    int line;
};

// The attributes of one start tag, from just after its name up to its '>',
// where the cursor stops. True when the tag ends in "/>".
bool sc_dump_scan_tag(sc_dump_cursor_t *c, std::vector<sc_dump_tag_attribute_t> *attributes)
{
    // Tells whether the last thing read before the end was a '/'. In <a b="1"/> it ends up true;
    // in <a / b="1"> the attribute after the slash sets it back to false.
    bool closed = false;
    for (;;) {
        sc_dump_skip_space(c);
        // A '<' ends the tag as well, so one that lacks its '>' does not swallow the next: the
        // cursor stays on the '<' and sc_dump_each_tag begins a new tag there.
        if (c->pos >= c->size || c->data[c->pos] == '>' || c->data[c->pos] == '<') {
            return closed;
        }
        closed = c->data[c->pos] == '/';
        if (c->data[c->pos] == '/' || c->data[c->pos] == '=') {
            sc_dump_advance(c, 1);
            continue;
        }
        // Taken before the name is read, since the value may run over several lines.
        const int line = c->line;
        std::string name = sc_dump_read_name(c);
        if (name.empty()) {
            // A stray quote: its value, then on.
            const char quote[2] = {c->data[c->pos], '\0'};
            // A name can also come back empty at a NUL byte. The quote is then an empty string,
            // which sc_dump_skip_past finds at once, so just this byte is passed and the loop
            // still moves on.
            sc_dump_advance(c, 1);
            sc_dump_skip_past(c, quote);
            continue;
        }
        std::string value;
        sc_dump_skip_space(c);
        if (c->pos < c->size && c->data[c->pos] == '=') {
            sc_dump_advance(c, 1);
            sc_dump_skip_space(c);
            if (c->pos < c->size && (c->data[c->pos] == '"' || c->data[c->pos] == '\'')) {
                const char quote[2] = {c->data[c->pos], '\0'};
                sc_dump_advance(c, 1);
                const size_t start = c->pos;
                sc_dump_skip_past(c, quote);
                // Leaves out the closing quote, which the cursor has just passed. If the data
                // ended without one, the value runs to the end. The test against start keeps the
                // opening quote from being taken for the closing one when no data follows it: for
                // "" the cursor stands at start + 1, so end is start and the value empty.
                const size_t end =
                    c->pos > start && c->data[c->pos - 1] == quote[0] ? c->pos - 1 : c->pos;
                value.assign(c->data + start, end - start);
            } else {
                // An unquoted value ends where a name would, so at a '/' too.
                value = sc_dump_read_name(c);
            }
        }
        // Repeated names are kept, in file order; sc_dump_find_repeat depends on that.
        attributes->push_back({{name, value}, line});
    }
}

// Calls visit(element name, its attributes, depth outside it) for each start
// tag in document order until visit returns true. True when it did.
template <typename Visit> bool sc_dump_each_tag(const char *data, size_t size, Visit visit)
{
    // Text between tags is passed byte by byte, as is the '>' on which sc_dump_scan_tag stops.
    sc_dump_cursor_t c = {data, size, 0, 1};
    int depth = 0;
    while (c.pos < c.size) {
        if (c.data[c.pos] != '<') {
            sc_dump_advance(&c, 1);
        } else if (sc_dump_at(&c, "<!--")) {
            sc_dump_skip_past(&c, "-->");
        } else if (sc_dump_at(&c, "<![CDATA[")) {
            sc_dump_skip_past(&c, "]]>");
        } else if (sc_dump_at(&c, "<?")) {
            sc_dump_skip_past(&c, "?>");
        } else if (sc_dump_at(&c, "<!")) {
            sc_dump_skip_declaration(&c);
        } else if (sc_dump_at(&c, "</")) {
            sc_dump_skip_past(&c, ">");
            // End tags are not matched by name. One too many at the top leaves the depth at 0, so
            // what follows still counts as top level.
            depth -= depth > 0;
        } else {
            sc_dump_advance(&c, 1);
            const std::string element = sc_dump_read_name(&c);
            std::vector<sc_dump_tag_attribute_t> attributes;
            const bool closed = sc_dump_scan_tag(&c, &attributes);
            // Called before the depth is raised, so a root element sees 0 and its children 1.
            if (visit(element, attributes, depth)) {
                return true;
            }
            depth += !closed;
        }
    }
    return false;
}

// Appends the UTF-8 form of code point cp.
void sc_dump_put_utf8(uint32_t cp, std::string *out)
{
    // The caller must have passed cp through sc_dump_is_xml_char: surrogates and values past
    // 0x10FFFF are not caught here. For example 0xE9 takes the second branch and gives the bytes
    // C3 A9.
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// XML 1.0's Char production.
bool sc_dump_is_xml_char(uint32_t cp)
{
    // Zero fails, so a reference such as &#0; cannot put a NUL into the text.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

} // namespace

bool sc_dump_find_repeat(const char *data, size_t size, sc_dump_repeat_t *repeat)
{
    return sc_dump_each_tag(data, size,
                            [repeat](const std::string &element,
                                     const std::vector<sc_dump_tag_attribute_t> &attributes, int) {
                                // Made anew for each tag: the same name on two elements is no
                                // repeat. Names compare byte by byte, so case counts.
                                std::map<std::string, int> seen; // name -> line
                                for (const sc_dump_tag_attribute_t &a : attributes) {
                                    const auto found = seen.find(a.raw.name);
                                    if (found != seen.end()) {
                                        *repeat = {element, a.raw.name, found->second, a.line};
                                        // Ends the scan at the first repeat found; *repeat is
                                        // written just before this and left as it was when there
                                        // is none.
                                        return true;
                                    }
                                    seen.emplace(a.raw.name, a.line);
                                }
                                return false;
                            });
}

bool sc_dump_raw_dvr_attributes(const char *data, size_t size,
                                std::vector<sc_dump_raw_attribute_t> *attributes)
{
    return sc_dump_each_tag(data, size,
                            [attributes](const std::string &element,
                                         const std::vector<sc_dump_tag_attribute_t> &found,
                                         int depth) {
                                // A dvr nested in another element has a depth of 1 or more and is
                                // passed over.
                                if (depth != 0 || element != "dvr") {
                                    return false;
                                }
                                for (const sc_dump_tag_attribute_t &a : found) {
                                    // Appended without clearing the vector first, so the caller
                                    // should pass an empty one.
                                    attributes->push_back(a.raw);
                                }
                                return true;
                            });
}

// Decodes in one pass. When it returns false, *text holds what was read before the bad reference
// and is not to be used.
bool sc_dump_xml_unescape(const std::string &value, std::string *text)
{
    static const struct {
        const char *name;
        char ch;
    } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    text->clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            *text += value[i];
            continue;
        }
        const size_t semicolon = value.find(';', i);
        if (semicolon == std::string::npos) {
            return false;
        }
        const std::string name = value.substr(i + 1, semicolon - i - 1);
        // Leaves i on the ';', so the loop goes on after the reference and does not read its
        // result again: &amp;lt; becomes the four characters &lt; and not '<'.
        i = semicolon;
        bool known = false;
        for (const auto &p : predefined) {
            if (name == p.name) {
                *text += p.ch;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        // Needs at least one character after "#x". For "#x" alone the decimal rules apply, and
        // these refuse the 'x'; a capital 'X' fails the same way.
        const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
        const size_t digits = hex ? 2 : 1;
        const char *alphabet = hex ? "0123456789abcdefABCDEF" : "0123456789";
        if (name.size() <= digits || name[0] != '#' ||
            name.find_first_not_of(alphabet, digits) != std::string::npos) {
            return false;
        }
        // Past seven hex or eight decimal digits no code point is left.
        const std::string number =
            name.substr(name.find_first_not_of('0', digits) == std::string::npos
                            ? name.size() - 1
                            : name.find_first_not_of('0', digits));
        // Leading zeros are gone by now, so &#x0000041; counts as the two digits 41 and gives 'A'.
        // A reference of zeros alone keeps one and fails the character test below. The limit also
        // keeps the value within 32 bits for the conversion.
        if (number.size() > (hex ? 7u : 8u)) {
            return false;
        }
        const uint32_t cp =
            static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, hex ? 16 : 10));
        if (!sc_dump_is_xml_char(cp)) {
            return false;
        }
        sc_dump_put_utf8(cp, text);
    }
    return true;
}
