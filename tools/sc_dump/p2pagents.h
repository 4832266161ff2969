// SPDX-License-Identifier: MIT
// A reading of the p2pagents rule of its own, on std::string, entry by entry:
// what each entry holds before and after the fields cut it, and what is lost
// on the way. sc_dump's check walks its entries; the fuzz targets hold the
// loader's in-place splitter against it.
#pragma once

#include "sc_config.h"
#include "sc_p2pagents.h"

#include <string>
#include <vector>

struct sc_dump_p2p_entry_t {
    std::string text; // the entry as written, up to its ';'
    std::string name; // before the field cuts it
    std::string zone;
    bool unclosed = false;   // a '(' without a ')' after it: the zone is all the rest
    std::string after_close; // text after the last ')', dropped

    // What the table's fields keep.
    std::string stored_name() const { return name.substr(0, SC_P2PAGENT_TEXT - 1); }
    std::string stored_zone() const { return zone.substr(0, SC_P2PAGENT_TEXT - 1); }
};

struct sc_dump_p2p_t {
    std::string work;    // the value as the work buffer holds it
    bool cut = false;    // the value was longer than the buffer holds
    std::string ignored; // what follows the last entry stored, past the eighth
    std::vector<sc_dump_p2p_entry_t> entries;
    int unclosed = 0; // entries whose '(' has no ')' after it
};

inline sc_dump_p2p_t sc_dump_p2p_split(const std::string &value)
{
    sc_dump_p2p_t out;
    if (value.empty()) {
        return out;
    }
    out.work = value.substr(0, SC_P2PAGENTS_WORK_SIZE - 1);
    out.cut = out.work.size() < value.size();
    size_t pos = 0;
    for (;;) {
        if (out.entries.size() == SC_P2PAGENTS_MAX) {
            out.ignored = out.work.substr(pos);
            break;
        }
        const size_t semi = out.work.find(';', pos);
        sc_dump_p2p_entry_t e;
        e.text = out.work.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        e.name = e.text;
        const size_t open = e.text.find('(');
        if (open != std::string::npos) {
            e.name = e.text.substr(0, open);
            const size_t close = e.text.rfind(')');
            if (close != std::string::npos && close > open) {
                e.zone = e.text.substr(open + 1, close - open - 1);
                e.after_close = e.text.substr(close + 1);
            } else {
                e.zone = e.text.substr(open + 1);
                e.unclosed = true;
                ++out.unclosed;
            }
        }
        out.entries.push_back(e);
        if (semi == std::string::npos) {
            break;
        }
        pos = semi + 1;
    }
    return out;
}
