// SPDX-License-Identifier: MIT
// Helpers shared by the profile tests: parse a profile from a string and read
// it into a record that sits between two guard zones.
#pragma once

#include "sc_config.h"

#include <cstring>
#include <string>

// A fresh record with everything zero, padding included, so that whole records
// compare with memcmp.
sc_config_t sc_test_zero_config();

// Reads the dvr element of xml into a copy of start and returns it. Fails the
// calling test when xml does not parse or the loader writes outside the record.
sc_config_t sc_test_read(const std::string &xml, const sc_config_t &start);
inline sc_config_t sc_test_read(const std::string &xml)
{
    return sc_test_read(xml, sc_test_zero_config());
}

// Empty when a and b are the same bytes, else names the first field that differs.
std::string sc_test_diff(const sc_config_t &a, const sc_config_t &b);
