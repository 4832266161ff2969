// SPDX-License-Identifier: MIT
// Reading a profile as the 32-bit device does (see device.h).
#include "sc_dump/device.h"

#include "sc_dump/field.h"
#include "sc_dump/names.h"
#include "sc_read.h"
#include "sc_schema.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The kinds that read a value with %d.
bool sc_dump_reads_int(sc_kind_t kind)
{
    return kind == SC_KIND_INT || kind == SC_KIND_SENSOR || kind == SC_KIND_STREAM_BUFFER ||
           kind == SC_KIND_PTZ_CHANNELS;
}

} // namespace

sc_dump_int_t sc_dump_device_int(const char *value)
{
    // strtoll takes the digits %d takes; only its range is wider.
    errno = 0;
    char *end;
    const long long wide = std::strtoll(value, &end, 10);
    sc_dump_int_t read = {end != value, 0, false, end};
    if (!read.number) {
        return read;
    }
    read.outside = errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX;
    read.device = wide < INT32_MIN   ? INT32_MIN
                  : wide > INT32_MAX ? INT32_MAX
                                     : static_cast<int32_t>(wide);
    return read;
}

void sc_dump_read_as_device(const TiXmlElement *dvr, sc_config_t *config)
{
    std::unique_ptr<TiXmlNode> copy(dvr->Clone());
    TiXmlElement *device = copy->ToElement();
    // Integer readings of a name that is read as text too (board_type's
    // board number): the text must stay as the file has it, so the field is
    // set after the reading instead.
    struct late_t {
        const sc_key_t *key;
        int32_t value;
    };
    std::vector<late_t> late;
    for (TiXmlAttribute *a = device->FirstAttribute(); a != nullptr; a = a->Next()) {
        const sc_dump_int_t read = sc_dump_device_int(a->Value());
        if (!read.outside) {
            continue;
        }
        std::vector<size_t> int_reads;
        bool as_text = false;
        for (const sc_dump_name_t &n : sc_dump_names()) {
            if (n.name == a->Name()) {
                if (sc_dump_reads_int(sc_keys[n.key].kind)) {
                    int_reads.push_back(n.key);
                } else {
                    as_text = true;
                }
            }
        }
        if (int_reads.empty()) {
            continue;
        }
        if (as_text) {
            for (size_t k : int_reads) {
                late.push_back({&sc_keys[k], read.device});
            }
            continue;
        }
        // The number replaced, whatever follows it kept.
        char number[16];
        std::snprintf(number, sizeof(number), "%" PRId32, read.device);
        a->SetValue((number + std::string(read.end)).c_str());
    }
    sc_read_profile(device, config);
    for (const late_t &l : late) {
        *sc_dump_field<int32_t>(config, *l.key) = l.value;
    }
}
