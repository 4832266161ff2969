// SPDX-License-Identifier: MIT
// The device profile: the process-wide record, its loader and its accessors.
#pragma once

#include "sc_config.h"

// The process-wide profile record, all zero until the first successful load.
extern sc_config_t sc_config;
// 1 once a load has found the dvr element; never goes back to 0.
extern int g_sc_config_loaded;
// Cached hardware variant (0..3), or -1 while it has not been determined.
extern int g_hw_id;

// Loads "dvr.xml" from the working directory once per process.
// 0 when the profile is loaded (now or earlier), -1 when it cannot be.
int sc_load_config();

// Accessors: they never load, they return what the record holds now.
const char *sc_get_board_type_str();
int sc_get_ipc_sensor(int index);
int sc_get_support_rtc();
