// SPDX-License-Identifier: MIT
// One profile checked as sc_dump checks it: loaded as a device loads it, read
// into the record the device holds, the hardware variant applied, and every
// report of the checks that are not left out.
#pragma once

#include "sc_config.h"
#include "sc_dump/boot.h"
#include "sc_dump/options.h"
#include "sc_dump/report.h"

#include <string>
#include <utility>
#include <vector>

struct sc_dump_result_t {
    const char *file;
    bool loaded;
    sc_dump_report_t failure;              // the one fatal report, where it did not load
    sc_config_t config;                    // where it loaded: the record, after the variant
    int hw_id;                             // the variant applied, -1 for none
    std::vector<sc_dump_report_t> reports; // in file order
    // Where it loaded: the dvr element's attributes, names and values as
    // TinyXML reads them, in file order.
    std::vector<std::pair<std::string, std::string>> attributes;
    // The keys whose values this machine reads otherwise than the device.
    std::vector<std::string> unknown;
};

// Checks file; what the loader and the variant say goes to standard error as
// it happens, the reports are left to the caller.
void sc_dump_check_file(const char *file, const sc_dump_options_t &options,
                        sc_dump_result_t *result);

// Whether the file could not be opened or read at all (as against one that
// was read and does not load).
bool sc_dump_result_unread(const sc_dump_result_t &result);

// The exit status the result alone gives.
int sc_dump_result_status(const sc_dump_result_t &result);

// What the start-up does with the record (only where it loaded).
sc_dump_boot_t sc_dump_result_boot(const sc_dump_result_t &result);
