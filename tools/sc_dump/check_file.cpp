// SPDX-License-Identifier: MIT
// One profile checked (see check_file.h).
#include "sc_dump/check_file.h"

#include "misc_gpio.h"
#include "sc_dump/device.h"
#include "sc_dump/diagnose.h"
#include "sc_dump/field.h"
#include "sc_dump/lint.h"
#include "sc_dump/names.h"
#include "sc_dump/source.h"
#include "sc_profile_file.h"
#include "sc_read.h"
#include "sc_schema.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace
{

// Runs the variant as the loader does after its reading, and says on standard
// error which variant the dump shows and what it changed. The variant used.
int sc_dump_apply_variant(sc_config_t *config, int preset, bool probe)
{
    int hw_id = preset;
    if (probe) {
        hw_id = misc_probe_hw_id();
        if (hw_id < 0) {
            std::fprintf(stderr, "sc_dump: hardware variant unknown (the GPIO probe failed): the "
                                 "file's values stand; --hw-id N shows a board of variant N\n");
        } else {
            std::fprintf(stderr, "sc_dump: hardware variant %d, read from GPIO 4 and 5\n", hw_id);
        }
    }
    const sc_config_t read = *config;
    sc_apply_hw_variant(config, hw_id);
    for (size_t k = 0; k < sc_key_count; ++k) {
        const sc_key_t &key = sc_keys[k];
        if (std::memcmp(sc_dump_field<char>(&read, key), sc_dump_field<char>(config, key),
                        key.size) == 0) {
            continue;
        }
        if (key.kind == SC_KIND_INT) {
            const int32_t from = *sc_dump_field<int32_t>(&read, key);
            const int32_t to = *sc_dump_field<int32_t>(config, key);
            std::fprintf(stderr,
                         "sc_dump: hardware variant %d sets %s to %" PRId32
                         " (the file says %" PRId32 ")\n",
                         hw_id, sc_dump_fields[k].name, to, from);
        } else {
            std::fprintf(stderr, "sc_dump: hardware variant %d changes %s\n", hw_id,
                         sc_dump_fields[k].name);
        }
    }
    return hw_id;
}

void sc_dump_fail(sc_dump_result_t *result, sc_dump_report_t failure)
{
    result->loaded = false;
    failure.text += std::string("; ") + SC_DUMP_LOAD_FAILS;
    result->failure = std::move(failure);
}

} // namespace

void sc_dump_check_file(const char *file, const sc_dump_options_t &options,
                        sc_dump_result_t *result)
{
    result->file = file;
    result->hw_id = -1;
    result->reports.clear();
    result->attributes.clear();
    result->unknown.clear();
    std::memset(&result->config, 0, sizeof(result->config));

    // As the loader does: the document named after the file, a regular file
    // read within the bounds, the library's encoding detection, the first
    // top-level dvr element, a zeroed record. The reports describe the bytes
    // of this one reading.
    sc_dump_document_t doc(file);
    sc_profile_refusal_t why;
    std::string raw, parsed;
    const sc_profile_status_t load = sc_profile_load_keeping(&doc, file, &why, &raw, &parsed);
    sc_dump_source_t source;
    if (load == SC_PROFILE_PARSED || load == SC_PROFILE_NOT_XML) {
        sc_dump_source_make(std::move(raw), std::move(parsed), doc, &source);
    }
    if (load != SC_PROFILE_PARSED) {
        // A file past a count bound was read whole: its bytes say where the
        // counted ones lie.
        sc_dump_fail(result, sc_dump_diagnose_load(load, doc, why,
                                                   load == SC_PROFILE_NOT_XML ? &source : nullptr,
                                                   load == SC_PROFILE_OVER_BOUND ? &raw : nullptr));
        return;
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    if (dvr == nullptr) {
        sc_dump_fail(result, sc_dump_diagnose_no_dvr(doc, source));
        return;
    }

    result->loaded = true;
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        result->attributes.emplace_back(a->Name(), a->Value());
    }
    sc_dump_read_as_device(dvr, &result->config);
    std::vector<sc_dump_report_t> &reports = result->reports;
    reports = sc_dump_lint(dvr, &result->config, options.show_secrets);
    result->hw_id = sc_dump_apply_variant(&result->config, options.hw_id, options.probe);
    const std::vector<sc_dump_misread_t> misread = sc_dump_source_misread(&source, dvr);
    for (const sc_dump_misread_t &m : misread) {
        result->unknown.push_back(m.attribute->Name());
    }
    const sc_dump_boot_t boot = sc_dump_result_boot(*result);
    for (std::vector<sc_dump_report_t> more :
         {sc_dump_boot_check(dvr, &boot), sc_dump_source_check(&source, dvr)}) {
        reports.insert(reports.end(), more.begin(), more.end());
    }
    // What is said of a value that this machine reads otherwise than the
    // device would be a guess: its one report is that it is not known, but
    // for those that rest on the attribute's name alone. So is what is said
    // of the PTZ channel keys when it is their bound.
    const bool bound = std::find(result->unknown.begin(), result->unknown.end(),
                                 sc_dump_ptz_bound_name()) != result->unknown.end();
    const auto guess = [&misread, bound](const sc_dump_report_t &r) {
        if (r.check == SC_DUMP_CHECK_PTZ_PAST_CHANNEL_NUM) {
            return bound;
        }
        const bool by_name =
            r.check == SC_DUMP_CHECK_UNKNOWN_ATTRIBUTE || r.check == SC_DUMP_CHECK_SB_SET ||
            r.check == SC_DUMP_CHECK_PTZ_LEADING_ZERO || r.check == SC_DUMP_CHECK_PTZ_PAST_ARRAY;
        return r.check != SC_DUMP_CHECK_CHAR_REF_DEVICE && !by_name &&
               std::any_of(misread.begin(), misread.end(), [&r](const sc_dump_misread_t &m) {
                   return r.row == m.attribute->Row() && r.column == m.attribute->Column();
               });
    };
    reports.erase(std::remove_if(reports.begin(), reports.end(), guess), reports.end());
    reports.erase(
        std::remove_if(reports.begin(), reports.end(),
                       [&options](const sc_dump_report_t &r) { return options.silenced[r.check]; }),
        reports.end());
    sc_dump_reports_sort(&reports);
}

bool sc_dump_result_unread(const sc_dump_result_t &result)
{
    return !result.loaded && (result.failure.check == SC_DUMP_CHECK_LOAD_UNREADABLE ||
                              result.failure.check == SC_DUMP_CHECK_LOAD_NOT_REGULAR);
}

int sc_dump_result_status(const sc_dump_result_t &result)
{
    return !result.loaded           ? SC_DUMP_NOT_LOADED
           : result.reports.empty() ? SC_DUMP_CLEAN
                                    : SC_DUMP_REPORTED;
}

sc_dump_boot_t sc_dump_result_boot(const sc_dump_result_t &result)
{
    return sc_dump_boot(&result.config, result.hw_id, result.unknown);
}
