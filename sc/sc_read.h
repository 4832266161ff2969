// SPDX-License-Identifier: MIT
// The loader's core: reads a parsed dvr element into a record it is handed,
// for sc_load_config and for anything that reads a profile into a record of
// its own (tools, benchmarks, fuzz targets, tests). Nothing here touches the
// process-wide record, the loaded flag or the hardware probe.
#pragma once

#include "sc_config.h"

#include <cstddef>
#include <tinyxml.h>

// Reads the keys of the profile schema from the attributes of dvr into
// *config, in reading order, each by the rule of its kind. Fields whose key is
// absent or unusable keep what *config held, except the two image sensors,
// which are always written. Throws std::bad_alloc when a floating value's
// conversion runs out of memory, before any field is written or any message
// logged.
void sc_read_profile(const TiXmlElement *dvr, sc_config_t *config);

// Applies what the hardware variant (0..3, or -1 when unknown) says over what
// the profile says.
void sc_apply_hw_variant(sc_config_t *config, int hw_id);

// Copies value into a field of width bytes: at most width - 1 characters, then
// zeros to the end of the field.
void sc_copy_text(char *field, size_t width, const char *value);
