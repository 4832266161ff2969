// SPDX-License-Identifier: MIT
// An XML Schema of "dvr.xml" for editors and CI, generated from the key list:
// every key with its type, unknown attributes refused.
#pragma once

#include <cstdio>

void sc_dump_print_xsd(FILE *out);
