// SPDX-License-Identifier: MIT
// The fuzz targets' own log sink: every message is formatted, as the base
// library's sink would, so a bad argument still trips the sanitizers, but
// nothing is printed. The targets read back what was logged.
#pragma once

#include <string>

// Messages since the last fuzz_log_reset, and the last one as formatted.
int fuzz_log_count();
const std::string &fuzz_log_last();
void fuzz_log_reset();
