/*
 * Finds the first start tag that names an attribute twice and gives the element, the name and both
 * lines. One cursor runs forward over the raw bytes, passing text, comments, CDATA, declarations
 * and end tags whole, so that nothing inside them is taken for a start tag. Each start tag is then
 * read with its own record of names. Every move goes through sc_dump_advance, which keeps the line
 * count right and stops at the end of the data.
 */
#include "sc_dump_scan.h"

#include <cstring>
#include <map>

namespace
{

struct sc_dump_cursor_t {
    const char *data;
    size_t size;
    size_t pos;
    int line;
};

bool sc_dump_at(const sc_dump_cursor_t *c, const char *text)
{
    // The subtraction cannot wrap, since pos never passes size.
    const size_t n = std::strlen(text);
    return c->size - c->pos >= n && std::memcmp(c->data + c->pos, text, n) == 0;
}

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
    // strchr also finds the terminator of its string, so a NUL byte ends a name too.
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
    // In <!DOCTYPE a [<!ENTITY b ">">]> the first '>' is quoted and the second is at depth 1, so
    // only the last one ends it.
    int depth = 0;
    char quote = 0;
    while (c->pos < c->size) {
        const char ch = c->data[c->pos];
        sc_dump_advance(c, 1);
        if (quote != 0) {
            quote = ch == quote ? 0 : quote;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '[') {
            ++depth;
        } else if (ch == ']') {
            --depth;
        } else if (ch == '>' && depth <= 0) {
            return;
        }
    }
}

// The attributes of one start tag, from just after its name to its '>'.
bool sc_dump_scan_tag(sc_dump_cursor_t *c, const std::string &element, sc_dump_repeat_t *repeat)
{
    std::map<std::string, int> seen; // name -> line
    for (;;) {
        sc_dump_skip_space(c);
        // The '<' or '>' is left unread: the caller's loop takes a '<' as the start of the next
        // markup and steps over a '>' as text.
        if (c->pos >= c->size || c->data[c->pos] == '>' || c->data[c->pos] == '<') {
            return false;
        }
        if (c->data[c->pos] == '/' || c->data[c->pos] == '=') {
            sc_dump_advance(c, 1);
            continue;
        }
        // Taken before the name and its value are read, as a value may span lines.
        const int line = c->line;
        std::string name = sc_dump_read_name(c);
        if (name.empty()) {
            // A stray quote: its value, then on.
            const char quote[2] = {c->data[c->pos], '\0'};
            // The name is empty only at a quote or a NUL byte. For a NUL the end string is empty
            // and matches at once, so just that byte is passed and the loop still moves on.
            sc_dump_advance(c, 1);
            sc_dump_skip_past(c, quote);
            continue;
        }
        const auto found = seen.find(name);
        if (found != seen.end()) {
            *repeat = {element, name, found->second, line};
            return true;
        }
        seen.emplace(name, line);
        sc_dump_skip_space(c);
        // A name without '=' has been recorded all the same, so it counts as a repeat when it
        // returns.
        if (c->pos < c->size && c->data[c->pos] == '=') {
            sc_dump_advance(c, 1);
            sc_dump_skip_space(c);
            if (c->pos < c->size && (c->data[c->pos] == '"' || c->data[c->pos] == '\'')) {
                const char quote[2] = {c->data[c->pos], '\0'};
                sc_dump_advance(c, 1);
                // A quoted value is passed whole, so a '>' or a name inside it neither ends the
                // tag nor counts as an attribute.
                sc_dump_skip_past(c, quote);
            } else {
                sc_dump_read_name(c);
            }
        }
    }
}

} // namespace

bool sc_dump_find_repeat(const char *data, size_t size, sc_dump_repeat_t *repeat)
{
    sc_dump_cursor_t c = {data, size, 0, 1};
    // The order of the tests matters: "<!--" and "<![CDATA[" also begin with "<!", and must be
    // tried before it.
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
        } else {
            // Steps over the '<', at which the name would otherwise end empty.
            sc_dump_advance(&c, 1);
            const std::string element = sc_dump_read_name(&c);
            if (sc_dump_scan_tag(&c, element, repeat)) {
                return true;
            }
        }
    }
    return false;
}
