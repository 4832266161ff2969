// SPDX-License-Identifier: MIT
// The record as sc_dump prints it, field by field in reading order, walking
// the key table.
#pragma once

#include "sc_config.h"

#include <cstdio>
#include <string>
#include <vector>

struct sc_dump_print_options_t {
    bool show_secrets; // else a non-empty secret prints as "********"
};

// One line of the plain form: an array's element, or a p2pagents entry's
// name or zone, has a line of its own.
struct sc_dump_line_t {
    std::string name;  // "http_port", "ptz_chn_type[3]", "p2pagents[0].name"
    std::string value; // as the line prints it, texts escaped
    bool text;         // a text field's, which may be empty
    size_t key;        // its entry in sc_keys[]
};

std::vector<sc_dump_line_t> sc_dump_plain_lines(const sc_config_t *config,
                                                const sc_dump_print_options_t *options);

// One name=value line per field, arrays element by element.
void sc_dump_print_plain(FILE *out, const sc_config_t *config,
                         const sc_dump_print_options_t *options);
// A JSON object, member names the field names, left open after the last
// field's member for the caller to add its own and close it.
void sc_dump_print_json_open(FILE *out, const sc_config_t *config,
                             const sc_dump_print_options_t *options);
