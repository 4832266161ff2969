// An independent reading of the p2pagents rule, on std::string, for the
// targets to hold the loader's in-place splitter against.
#pragma once

#include "sc_config.h"
#include "sc_p2pagents.h"

#include <string>
#include <vector>

// Splits a semicolon-separated list into names with optional parenthesised zones; both vectors
// grow together, so one index describes one entry.
struct p2p_reference_t {
    std::vector<std::string> names;
    std::vector<std::string> zones;
    int unclosed = 0; // entries whose '(' has no ')' after it
};

inline p2p_reference_t p2p_reference_split(const std::string &value)
{
    p2p_reference_t out;
    if (value.empty()) {
        return out;
    }
    // Cutting before the split means an entry across the limit loses its tail, and a ')' lost
    // there makes it count as unclosed.
    const std::string work = value.substr(0, SC_P2PAGENTS_WORK_SIZE - 1);
    const size_t cut = SC_P2PAGENT_TEXT - 1;
    size_t pos = 0;
    while (out.names.size() < SC_P2PAGENTS_MAX) {
        const size_t semi = work.find(';', pos);
        const std::string entry =
            work.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        std::string name = entry;
        std::string zone;
        const size_t open = entry.find('(');
        if (open != std::string::npos) {
            name = entry.substr(0, open);
            // The last ')' ends the zone: "a(b)c)d" gives "a" and "b)c", dropping "d", while
            // "a)b(c" is unclosed with zone "c".
            const size_t close = entry.rfind(')');
            if (close != std::string::npos && close > open) {
                zone = entry.substr(open + 1, close - open - 1);
            } else {
                zone = entry.substr(open + 1);
                ++out.unclosed;
            }
        }
        out.names.push_back(name.substr(0, cut));
        out.zones.push_back(zone.substr(0, cut));
        // Tested after the push, so "a;" yields a second, empty entry.
        if (semi == std::string::npos) {
            break;
        }
        pos = semi + 1;
    }
    return out;
}
