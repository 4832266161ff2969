// SPDX-License-Identifier: MIT
// What a device would silently ignore or change in a profile that loads: the
// checks behind sc_dump's reports.
#pragma once

#include "sc_config.h"
#include "sc_dump/report.h"

#include <string>
#include <tinyxml.h>
#include <vector>

// dvr is the parsed element; config is what the loader's core read from it
// into a zeroed record, before any hardware variant. Reports come in the
// order of the attributes in the file, each at its attribute. Secrets are masked in them unless
// show_secrets.
std::vector<sc_dump_report_t> sc_dump_lint(const TiXmlElement *dvr, const sc_config_t *config,
                                           bool show_secrets);

// The schema key an unknown attribute name most likely meant: the same name
// in another letter case, or one at most two edits away (case ignored), the
// nearest first and, between equals, the one read first. Empty when none.
std::string sc_dump_suggest_key(const char *name);
