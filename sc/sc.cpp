// SPDX-License-Identifier: MIT
// The process-wide profile: loading "dvr.xml" once, and the read-only views
// the rest of the system has of the record.
#include "sc.h"

#include "misc_gpio.h"
#include "sc_profile_file.h"
#include "sc_read.h"

#include <new>

sc_config_t sc_config;
int g_sc_config_loaded = 0;
int g_hw_id = -1;

int sc_load_config()
{
    // Once loaded, the record stays as it is for the life of the process.
    if (g_sc_config_loaded == 1) {
        return 0;
    }
    // TinyXML and the floating conversion report a failed allocation by
    // throwing std::bad_alloc: the load then fails, with the document
    // released on the way out, the record untouched and nothing logged.
    try {
        TiXmlDocument doc("dvr.xml");
        if (sc_profile_load(&doc, "dvr.xml", nullptr) != SC_PROFILE_PARSED) {
            return -1;
        }
        const TiXmlElement *dvr = doc.FirstChildElement("dvr");
        if (dvr == nullptr) {
            return -1;
        }
        // A std::bad_alloc from the read comes before it writes a field.
        sc_read_profile(dvr, &sc_config);
        g_sc_config_loaded = 1;
        if (g_hw_id < 0) {
            g_hw_id = misc_probe_hw_id();
        }
        sc_apply_hw_variant(&sc_config, g_hw_id);
        doc.Clear();
        return 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

const char *sc_get_board_type_str()
{
    return sc_config.board_type;
}

int sc_get_ipc_sensor(int index)
{
    // Only index 1 names the second sensor; every other index means the first.
    return index == 1 ? sc_config.ipc_2nd_sensor : sc_config.ipc_sensor;
}

int sc_get_support_rtc()
{
    return sc_config.support_rtc;
}
