// SPDX-License-Identifier: MIT
// The record as the 32-bit device holds it, read on any machine.
//
// TinyXML reads an integer with the C library's %d, which goes through the
// platform's long: on the device long has 32 bits and a number outside that
// range saturates (4294967296 is 2147483647 there), while on a 64-bit PC it
// wraps (4294967296 is 0). Everything else the loader does is the same on both.
#pragma once

#include "sc_config.h"

#include <cstdint>
#include <tinyxml.h>

// An integer value as the device reads it: what %d takes from the start of
// value, as a number of any size, and what the device stores for it. Every
// check of an integer reads it here, so that all say what the device holds.
struct sc_dump_int_t {
    bool number;     // false when value does not start with a number
    int32_t device;  // what the device stores (0 where no number)
    bool outside;    // the number does not fit 32 bits: device is INT32_MIN or INT32_MAX
    const char *end; // the first byte after the number (value where none)
};

sc_dump_int_t sc_dump_device_int(const char *value);

// Reads dvr into *config with the loader's own core, as the device does: each
// integer attribute outside 32 bits is handed to the core as the number the
// device stores, so that what depends on it (channel_num bounds the PTZ
// channel keys) follows the device too.
void sc_dump_read_as_device(const TiXmlElement *dvr, sc_config_t *config);
