// SPDX-License-Identifier: MIT
// Printing the record, plain or as JSON (see print.h).
#include "sc_dump/print.h"

#include "sc_dump/escape.h"
#include "sc_dump/field.h"
#include "sc_dump/names.h"
#include "sc_dump/secrets.h"
#include "sc_schema.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The text of a field as it stands, or the mask for a non-empty secret.
std::string sc_dump_field_text(const sc_key_t &key, const char *field, size_t width,
                               const sc_dump_print_options_t *options, bool json)
{
    // Bounded by the field's width, so a text that fills its field without a NUL is not read past
    // the end.
    const size_t length = strnlen(field, width);
    // The lookup goes by the attribute's key, not by the printed field name, as the two can
    // differ. An empty secret falls through and prints as empty, which tells the reader that it is
    // not set.
    if (length > 0 && !options->show_secrets && sc_dump_is_secret(key.key)) {
        // The JSON mask brings its own quotes, because the caller writes the returned text
        // straight after the member's colon.
        return json ? "\"" SC_DUMP_MASK "\"" : SC_DUMP_MASK;
    }
    return json ? sc_dump_json_text(field, length) : sc_dump_plain_text(field, length);
}

// Each integer array's elements, one after the other.
void sc_dump_plain_ints(std::vector<sc_dump_line_t> *lines, const char *name, const int32_t *values,
                        size_t count, size_t key)
{
    for (size_t i = 0; i < count; ++i) {
        lines->push_back({std::string(name) + "[" + std::to_string(i) + "]",
                          std::to_string(values[i]), false, key});
    }
}

std::string sc_dump_plain_field(const char *text, size_t width)
{
    return sc_dump_plain_text(text, strnlen(text, width));
}

// The separator goes before the elements from the second on: 1, 2, 3 gives [1, 2, 3], and a count
// of 0 gives [].
void sc_dump_json_ints(FILE *out, const int32_t *values, size_t count)
{
    std::fputc('[', out);
    for (size_t i = 0; i < count; ++i) {
        std::fprintf(out, "%s%" PRId32, i == 0 ? "" : ", ", values[i]);
    }
    std::fputc(']', out);
}

} // namespace

std::vector<sc_dump_line_t> sc_dump_plain_lines(const sc_config_t *config,
                                                const sc_dump_print_options_t *options)
{
    std::vector<sc_dump_line_t> lines;
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        const char *name = sc_dump_fields[k].name;
        switch (key.kind) {
        case SC_KIND_TEXT:
            lines.push_back({name,
                             sc_dump_field_text(key, sc_dump_field<char>(config, key), key.size,
                                                options, false),
                             true, k});
            break;
        case SC_KIND_INT:
        case SC_KIND_SENSOR:
        case SC_KIND_SALES_CHANNEL:
            lines.push_back({name, std::to_string(*sc_dump_field<int32_t>(config, key)), false, k});
            break;
        case SC_KIND_DOUBLE:
            lines.push_back({name, sc_dump_double(*sc_dump_field<double>(config, key)), false, k});
            break;
        case SC_KIND_PTZ_CHANNELS:
        case SC_KIND_STREAM_BUFFER:
            sc_dump_plain_ints(&lines, name, sc_dump_field<int32_t>(config, key),
                               key.size / sizeof(int32_t), k);
            break;
        case SC_KIND_P2PAGENTS: {
            const sc_p2pagent_t *agents = sc_dump_field<sc_p2pagent_t>(config, key);
            for (size_t i = 0; i < key.size / sizeof(sc_p2pagent_t); ++i) {
                const std::string entry = std::string(name) + "[" + std::to_string(i) + "]";
                lines.push_back({entry + ".name",
                                 sc_dump_plain_field(agents[i].name, sizeof(agents[i].name)), true,
                                 k});
                lines.push_back({entry + ".zone",
                                 sc_dump_plain_field(agents[i].zone, sizeof(agents[i].zone)), true,
                                 k});
            }
            lines.push_back({sc_dump_fields[k].count_name,
                             std::to_string(*sc_dump_second_field<int32_t>(config, key)), false,
                             k});
            break;
        }
        }
    }
    return lines;
}

void sc_dump_print_plain(FILE *out, const sc_config_t *config,
                         const sc_dump_print_options_t *options)
{
    for (const sc_dump_line_t &line : sc_dump_plain_lines(config, options)) {
        std::fprintf(out, "%s=%s\n", line.name.c_str(), line.value.c_str());
    }
}

// Same walk as the plain printer, with values in JSON form. A caller that adds members must begin
// with a comma, since none is written after the last value, and must write the closing brace.
void sc_dump_print_json_open(FILE *out, const sc_config_t *config,
                             const sc_dump_print_options_t *options)
{
    std::fputs("{", out);
    // Written before a member rather than after it: the first gets a bare line break, later ones a
    // comma too, so no comma trails at the end.
    const char *separator = "\n";
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        // The name goes out before the switch, so a kind without a case would leave a member with
        // no value and break the JSON.
        std::fprintf(out, "%s  \"%s\": ", separator, sc_dump_fields[k].name);
        separator = ",\n";
        switch (key.kind) {
        case SC_KIND_TEXT:
            std::fputs(
                sc_dump_field_text(key, sc_dump_field<char>(config, key), key.size, options, true)
                    .c_str(),
                out);
            break;
        case SC_KIND_INT:
        case SC_KIND_SENSOR:
        case SC_KIND_SALES_CHANNEL:
            std::fprintf(out, "%" PRId32, *sc_dump_field<int32_t>(config, key));
            break;
        case SC_KIND_DOUBLE: {
            // JSON has no NaN or infinity; null says the number is not one.
            const double value = *sc_dump_field<double>(config, key);
            // The temporary string lives until fputs returns, so its c_str() holds for the call.
            std::fputs(std::isfinite(value) ? sc_dump_double(value).c_str() : "null", out);
            break;
        }
        case SC_KIND_PTZ_CHANNELS:
        case SC_KIND_STREAM_BUFFER:
            sc_dump_json_ints(out, sc_dump_field<int32_t>(config, key), key.size / sizeof(int32_t));
            break;
        case SC_KIND_P2PAGENTS: {
            const sc_p2pagent_t *agents = sc_dump_field<sc_p2pagent_t>(config, key);
            std::fputs("[", out);
            for (size_t i = 0; i < key.size / sizeof(sc_p2pagent_t); ++i) {
                // Names and zones skip sc_dump_field_text, so the secrets mask does not apply to
                // them. The JSON texts come with their quotes, which is why the format has none
                // around %s.
                std::fprintf(
                    out, "%s\n    {\"name\": %s, \"zone\": %s}", i == 0 ? "" : ",",
                    sc_dump_json_text(agents[i].name, strnlen(agents[i].name, SC_P2PAGENT_TEXT))
                        .c_str(),
                    sc_dump_json_text(agents[i].zone, strnlen(agents[i].zone, SC_P2PAGENT_TEXT))
                        .c_str());
            }
            // Closes the array and adds the count as a second member of the object; the next pass
            // of the loop then writes the comma after it.
            std::fprintf(out, "\n  ],\n  \"%s\": %" PRId32, sc_dump_fields[k].count_name,
                         *sc_dump_second_field<int32_t>(config, key));
            break;
        }
        }
    }
}
