// What TinyXML leaves out of a profile that loads (see source.h).
#include "sc_dump/source.h"

#include "sc_dump/escape.h"
#include "sc_dump/raw_scan.h"
#include "sc_profile_file.h"

#include <algorithm>
#include <utility>

namespace
{

// A few bytes of what is left out, to show where.
const size_t SC_DUMP_SHOWN = 24;

std::string sc_dump_quote_start(const std::string &text, size_t offset)
{
    const std::string shown = text.substr(offset, SC_DUMP_SHOWN);
    return "\"" + sc_dump_plain_text(shown.data(), shown.size()) +
           (text.size() - offset > SC_DUMP_SHOWN ? "...\"" : "\"");
}

} // namespace

void sc_dump_source_make(std::string raw, std::string text, sc_dump_source_t *source)
{
    source->raw = std::move(raw);
    source->text = std::move(text);
    // The parser may step past the end of the text: it gets the loader's
    // padding after it, as in the load.
    std::string padded = source->text;
    padded.append(SC_PROFILE_TEXT_PAD, '\0');
    TiXmlDocument scratch;
    const char *stop = scratch.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const size_t at = stop != nullptr && stop >= padded.c_str()
                          ? static_cast<size_t>(stop - padded.c_str())
                          : source->text.size();
    source->stop = std::min(at, source->text.size());
}

void sc_dump_source_place(const sc_dump_source_t *source, size_t offset, int *row, int *column)
{
    const std::string &text = source->text;
    const size_t end = std::min(offset, text.size());
    const size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const size_t line_start = newline == std::string::npos ? 0 : newline + 1;
    *row = 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
    *column = static_cast<int>(end - line_start) + 1;
}

std::vector<sc_dump_report_t> sc_dump_source_check(const sc_dump_source_t *source,
                                                   const TiXmlElement *dvr)
{
    std::vector<sc_dump_report_t> reports;
    int row, column;

    // Entities, attribute by attribute, against the file's own writing.
    std::vector<sc_dump_raw_attribute_t> raw;
    sc_dump_raw_dvr_attributes(source->text.data(), source->text.size(), &raw);
    for (const TiXmlAttribute *a = dvr->FirstAttribute(); a != nullptr; a = a->Next()) {
        const auto written =
            std::find_if(raw.begin(), raw.end(),
                         [a](const sc_dump_raw_attribute_t &r) { return r.name == a->Name(); });
        if (written == raw.end() || written->value.find('&') == std::string::npos) {
            continue;
        }
        std::string xml;
        const bool valid = sc_dump_xml_unescape(written->value, &xml);
        if (valid && xml == a->Value()) {
            continue;
        }
        reports.push_back({a->Row(), a->Column(),
                           valid ? SC_DUMP_CHECK_ENTITY_MISREAD : SC_DUMP_CHECK_ENTITY_UNDEFINED,
                           sc_dump_quoted(a->Name()) + " value " + sc_dump_quoted(written->value) +
                               (valid ? " holds an entity that TinyXML reads otherwise than XML (" +
                                            sc_dump_quoted(xml) + ")"
                                      : " holds an entity that XML does not define") +
                               ": the device reads " + sc_dump_quoted(a->Value())});
    }

    for (const TiXmlElement *e = dvr->NextSiblingElement("dvr"); e != nullptr;
         e = e->NextSiblingElement("dvr")) {
        reports.push_back({e->Row(), e->Column(), SC_DUMP_CHECK_SECOND_DVR,
                           "a second top-level <dvr> element is ignored: the device reads the one "
                           "on line " +
                               std::to_string(dvr->Row())});
    }

    if (source->stop < source->text.size()) {
        sc_dump_source_place(source, source->stop, &row, &column);
        reports.push_back({row, column, SC_DUMP_CHECK_TEXT_AFTER_ROOT,
                           "TinyXML stops reading at text outside every element, " +
                               sc_dump_quote_start(source->text, source->stop) +
                               ": the device ignores the rest of the file"});
    }

    const size_t nul = source->raw.find('\0');
    if (nul != std::string::npos) {
        sc_dump_source_place(source, source->text.size(), &row, &column);
        reports.push_back({row, column, SC_DUMP_CHECK_NUL_BYTE,
                           "a NUL byte ends the text TinyXML reads: the device ignores the " +
                               std::to_string(source->raw.size() - nul) + " bytes from there on"});
    }
    return reports;
}
