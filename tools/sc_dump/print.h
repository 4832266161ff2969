// SPDX-License-Identifier: MIT
// The record as sc_dump prints it, field by field in reading order, walking
// the key table.
#pragma once

#include "sc_config.h"

#include <cstdio>

struct sc_dump_print_options_t {
    bool show_secrets; // else a non-empty secret prints as "********"
};

// One name=value line per field, arrays element by element.
void sc_dump_print_plain(FILE *out, const sc_config_t *config,
                         const sc_dump_print_options_t *options);
// A JSON object, member names the field names, left open after the last
// field's member for the caller to add its own and close it.
void sc_dump_print_json_open(FILE *out, const sc_config_t *config,
                             const sc_dump_print_options_t *options);
