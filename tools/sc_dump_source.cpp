// What TinyXML leaves out of a profile that loads (see sc_dump_source.h).
#include "sc_dump_source.h"

#include "sc_dump_escape.h"
#include "sc_dump_raw_scan.h"
#include "sc_profile_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A few bytes of what is left out, to show where.
const size_t SC_DUMP_SHOWN = 24;

// The offset must not lie past the end of text, since substr throws beyond it; the caller below
// tests stop against the size first.
std::string sc_dump_quote_start(const std::string &text, size_t offset)
{
    const std::string shown = text.substr(offset, SC_DUMP_SHOWN);
    // With 30 bytes left, 24 are shown and dots follow; with exactly 24 left, the closing quote
    // comes straight after them.
    return "\"" + sc_dump_plain_text(shown.data(), shown.size()) +
           (text.size() - offset > SC_DUMP_SHOWN ? "...\"" : "\"");
}

std::string sc_dump_quote(const std::string &text)
{
    return "\"" + sc_dump_plain_text(text.data(), text.size()) + "\"";
}

} // namespace

// Fills raw with the file's bytes, then text and stop from the loader's reading. On false the
// source may be half filled: raw can already be replaced while text and stop keep their earlier
// values.
bool sc_dump_source_read(const char *path, sc_dump_source_t *source)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then turns it away.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    // Cleared so that a zero afterwards means fstat worked but the path is no regular file, which
    // is reported as EINVAL.
    errno = 0;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int stat_error = errno;
    if (!regular) {
        close(fd);
        errno = stat_error != 0 ? stat_error : EINVAL;
        return false;
    }
    source->raw.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Saved because close can overwrite errno, which the caller may want to read.
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        // The limit is tested before the append, so raw can end up to one buffer less a byte over
        // SC_DUMP_SOURCE_MAX.
        if (n == 0 || source->raw.size() >= SC_DUMP_SOURCE_MAX) {
            break;
        }
        source->raw.append(buf, static_cast<size_t>(n));
    }
    close(fd);

    // The loader's own reading, so that the text is the one TinyXML parsed.
    sc_profile_text_t text;
    if (!sc_profile_text_read(path, &text, nullptr)) {
        return false;
    }
    source->text.assign(text.bytes, text.len);
    // Parsed just for the pointer Parse returns; the document itself is thrown away.
    TiXmlDocument scratch;
    const char *stop = scratch.Parse(text.bytes, nullptr, TIXML_DEFAULT_ENCODING);
    // A null pointer or one at the final NUL becomes the text's size, which means nothing was left
    // over.
    source->stop = stop != nullptr && *stop != '\0' && stop >= text.bytes
                       ? static_cast<size_t>(stop - text.bytes)
                       : source->text.size();
    // Released only now, because stop pointed into these bytes until it became an offset.
    sc_profile_text_release(&text);
    return true;
}

// Turns an offset into a 1-based row and byte column; an offset past the end counts as the end. In
// "ab\ncd", offset 4 gives line_start 3, so row 2, column 2.
void sc_dump_source_place(const sc_dump_source_t *source, size_t offset, int *row, int *column)
{
    const std::string &text = source->text;
    const size_t end = std::min(offset, text.size());
    // At end 0, end - 1 would wrap round and search the whole text. Starting one before end also
    // keeps a newline on the line it closes.
    const size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const size_t line_start = newline == std::string::npos ? 0 : newline + 1;
    *row = 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
    *column = static_cast<int>(end - line_start) + 1;
}

// Needs a filled source and a non-null dvr. Reports come grouped by kind, not sorted by line.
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
        // Without an ampersand in the written value there is no entity to compare.
        if (written == raw.end() || written->value.find('&') == std::string::npos) {
            continue;
        }
        std::string xml;
        const bool valid = sc_dump_xml_unescape(written->value, &xml);
        // Both readings agree, so the entity is harmless and goes unreported.
        if (valid && xml == a->Value()) {
            continue;
        }
        reports.push_back({a->Row(), a->Column(),
                           std::string("\"") + a->Name() + "\" value " +
                               sc_dump_quote(written->value) +
                               (valid ? " holds an entity that TinyXML reads otherwise than XML (" +
                                            sc_dump_quote(xml) + ")"
                                      : " holds an entity that XML does not define") +
                               ": the device reads " + sc_dump_quote(a->Value())});
    }

    // Looks only at siblings after dvr, so a nested element of that name is not reported; each
    // extra one gets its own report.
    for (const TiXmlElement *e = dvr->NextSiblingElement("dvr"); e != nullptr;
         e = e->NextSiblingElement("dvr")) {
        reports.push_back({e->Row(), e->Column(),
                           "a second top-level <dvr> element is ignored: the device reads the one "
                           "on line " +
                               std::to_string(dvr->Row())});
    }

    if (source->stop < source->text.size()) {
        sc_dump_source_place(source, source->stop, &row, &column);
        reports.push_back({row, column,
                           "TinyXML stops reading at text outside every element, " +
                               sc_dump_quote_start(source->text, source->stop) +
                               ": the device ignores the rest of the file"});
    }

    // Searched in raw, which keeps the bytes as read. The count includes the NUL: at offset 90 of
    // 100 bytes, it reports 10.
    const size_t nul = source->raw.find('\0');
    if (nul != std::string::npos) {
        sc_dump_source_place(source, source->text.size(), &row, &column);
        reports.push_back({row, column,
                           "a NUL byte ends the text TinyXML reads: the device ignores the " +
                               std::to_string(source->raw.size() - nul) + " bytes from there on"});
    }
    return reports;
}
