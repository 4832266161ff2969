// SPDX-License-Identifier: MIT
// The p2pagents list: see sc_p2pagents.h.
#include "sc_p2pagents.h"

#include "base_log.h"
#include "sc_read.h"

#include <cstring>

void sc_split_p2pagents(const char *value, sc_p2pagent_t *agents, int32_t *count)
{
    if (value == nullptr || value[0] == '\0') {
        return;
    }
    char work[SC_P2PAGENTS_WORK_SIZE];
    sc_copy_text(work, sizeof(work), value);

    // Split in place: each ';' and the '(' and ')' that bound a zone become
    // terminators, leaving name and zone as texts of their own. Nothing is
    // trimmed; blanks belong to name and zone.
    char *entry = work;
    while (*count >= 0 && *count < SC_P2PAGENTS_MAX) {
        char *next = std::strchr(entry, ';');
        if (next != nullptr) {
            *next++ = '\0';
        }
        const char *zone = "";
        char *open = std::strchr(entry, '(');
        if (open != nullptr) {
            *open = '\0';
            zone = open + 1;
            // The last ')' closes the zone, so a zone may itself hold brackets.
            char *close = std::strrchr(open + 1, ')');
            if (close != nullptr) {
                *close = '\0';
            } else {
                __wrap_printf("zoneend is null.\n");
            }
        }
        sc_p2pagent_t *agent = &agents[*count];
        sc_copy_text(agent->name, sizeof(agent->name), entry);
        sc_copy_text(agent->zone, sizeof(agent->zone), zone);
        ++*count;
        if (next == nullptr) {
            break;
        }
        entry = next;
    }
}
