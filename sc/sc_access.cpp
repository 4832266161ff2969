// Read-only views of the profile record for the rest of the system.
#include "sc.h"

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
