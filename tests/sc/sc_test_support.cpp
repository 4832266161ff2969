// SPDX-License-Identifier: MIT
#include "sc_test_support.h"

#include "sc_read.h"
#include "sc_schema.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{

const unsigned char GUARD = 0xA5;

// The sanitizer cannot see a write that runs from one member into the next, so
// the record is framed by bytes that only such a write can change.
struct guarded_config_t {
    unsigned char before[64];
    sc_config_t config;
    unsigned char after[64];
};

bool guard_intact(const unsigned char *zone, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (zone[i] != GUARD) {
            return false;
        }
    }
    return true;
}

} // namespace

sc_config_t sc_test_zero_config()
{
    sc_config_t config;
    std::memset(&config, 0, sizeof(config));
    return config;
}

sc_config_t sc_test_read(const std::string &xml, const sc_config_t &start)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc() << " in " << xml.substr(0, 200);
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    EXPECT_NE(dvr, nullptr) << xml.substr(0, 200);
    // EXPECT_NE records the failure but lets the function run on, so this return keeps a null
    // element from the loader.
    if (dvr == nullptr) {
        return start;
    }
    guarded_config_t *g = new guarded_config_t;
    std::memset(g->before, GUARD, sizeof(g->before));
    std::memset(g->after, GUARD, sizeof(g->after));
    std::memcpy(&g->config, &start, sizeof(start));
    sc_read_profile(dvr, &g->config);
    EXPECT_TRUE(guard_intact(g->before, sizeof(g->before))) << "write before the record";
    EXPECT_TRUE(guard_intact(g->after, sizeof(g->after))) << "write past the record";
    sc_config_t result;
    std::memcpy(&result, &g->config, sizeof(result));
    delete g;
    return result;
}

std::string sc_test_diff(const sc_config_t &a, const sc_config_t &b)
{
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(&a);
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(&b);
    for (size_t i = 0; i < sizeof(sc_config_t); ++i) {
        if (pa[i] == pb[i]) {
            continue;
        }
        for (size_t k = 0; k < sc_key_count; ++k) {
            // The range is half open: a key at offset 8 with size 4 owns bytes 8 to 11, and a
            // difference at 10 is reported as its byte 2.
            if (i >= sc_keys[k].offset && i < sc_keys[k].offset + sc_keys[k].size) {
                return "first difference in the field of key " + std::string(sc_keys[k].key) +
                       " at byte " + std::to_string(i - sc_keys[k].offset);
            }
        }
        // No key covers this byte, as with padding, so the offset in the record is all there is to
        // report.
        return "first difference at record byte " + std::to_string(i);
    }
    return "";
}
