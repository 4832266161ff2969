// The loader's core, for sc_load_config and for anything that reads a profile
// into a record of its own (tools, benchmarks, fuzz targets). Nothing here
// touches the process-wide record, the loaded flag or the hardware probe.
#pragma once

#include "sc_config.h"

#include <cstddef>
#include <cstdint>
#include <tinyxml.h>

// p2pagents is split in a buffer of this size; a longer value is cut to fit
// together with its terminator.
#define SC_P2PAGENTS_WORK_SIZE 1024

// Reads the keys of the profile schema from the attributes of dvr into
// *config, in reading order, each by the rule of its kind. Fields whose key is
// absent or unusable keep what *config held, except the two image sensors,
// which are always written.
void sc_read_profile(const TiXmlElement *dvr, sc_config_t *config);

// Splits a "name(zone);name(zone);..." value into agents[*count] onward,
// adding 1 to *count per entry stored, up to SC_P2PAGENTS_MAX entries.
// A null or empty value stores nothing.
void sc_split_p2pagents(const char *value, sc_p2pagent_t *agents, int32_t *count);

// Applies what the hardware variant (0..3, or -1 when unknown) says over what
// the profile says.
void sc_apply_hw_variant(sc_config_t *config, int hw_id);

// Copies value into a field of width bytes: at most width - 1 characters, then
// zeros to the end of the field.
void sc_copy_text(char *field, size_t width, const char *value);
