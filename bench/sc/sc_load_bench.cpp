// SPDX-License-Identifier: MIT
// The loader's full load of the example profile beside TinyXML's parse of the
// same file alone. BM_full_over_parse gives their ratio as the counter
// full/parse: what the loader's own work costs on top of the parse it cannot
// avoid (goal: at most 1.2). It times the two alternately within each
// iteration, so a machine busy with other work slows both alike.
//
// The parse dominates: TinyXML checks each new attribute against every
// earlier one of its element, so some 600 attributes cost some 170000 name
// comparisons. The loader's own share is its %d conversion of each integer
// (sc/sc_number.h, a pass over the digits) and one hash of each attribute's
// name in the key table; its own reading of the file costs less than
// LoadFile's. Right after a parse that share costs
// more than BM_sc_read_profile shows, reading one document again and again: the parse
// has pushed the attributes' names out of the nearest caches and trained the
// branch predictors on its own loops.
//
// BM_worst_over_example sets beside the example the slowest document the
// bounds of sc_profile_bounds.h accept, built here: every '=' the bound allows
// as attributes of the dvr element (the duplicate check compares each with
// every earlier one), their names as long as the size bound leaves room for,
// all of one length and differing only at the end (each comparison then runs
// to the end), every element the bound allows nested (the deepest recursion),
// and blanks up to the size bound. Its counter worst/example is the ratio of
// the two full loads (goal: at most 10).
#include "sc_config.h"
#include "sc_profile_bounds.h"
#include "sc_profile_file.h"
#include "sc_read.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

const char PROFILE[] = DBA_EXAMPLE_PROFILE;

// TinyXML's own LoadFile and the document's release: the floor.
bool bare_parse()
{
    TiXmlDocument doc(PROFILE);
    if (!doc.LoadFile(PROFILE)) {
        return false;
    }
    benchmark::DoNotOptimize(doc.FirstChild());
    doc.Clear();
    return true;
}

// Everything sc_load_config does with the file: its own reading within the
// bounds, the parse, the dvr element, every key of the schema into a record,
// and the release.
bool full_load(sc_config_t *config, const char *path = PROFILE)
{
    std::memset(config, 0, sizeof(*config));
    TiXmlDocument doc(path);
    if (sc_profile_load(&doc, path, nullptr) != SC_PROFILE_PARSED) {
        return false;
    }
    sc_read_profile(doc.FirstChildElement("dvr"), config);
    benchmark::DoNotOptimize(config);
    benchmark::ClobberMemory();
    doc.Clear();
    return true;
}

void BM_tinyxml_load_file(benchmark::State &state)
{
    for (auto _ : state) {
        if (!bare_parse()) {
            state.SkipWithError("the example profile does not load");
            break;
        }
    }
}

void BM_sc_full_load(benchmark::State &state)
{
    sc_config_t config;
    for (auto _ : state) {
        if (!full_load(&config)) {
            state.SkipWithError("the example profile does not load");
            break;
        }
    }
}

// The loader's share alone, on a document parsed once.
void BM_sc_read_profile(benchmark::State &state)
{
    TiXmlDocument doc(PROFILE);
    if (!doc.LoadFile(PROFILE)) {
        state.SkipWithError("the example profile does not load");
        return;
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    sc_config_t config;
    for (auto _ : state) {
        std::memset(&config, 0, sizeof(config));
        sc_read_profile(dvr, &config);
        benchmark::DoNotOptimize(&config);
        benchmark::ClobberMemory();
    }
}

// Runs base and other once per iteration, in turns first, each timed on its
// own (so that a machine busy with other work slows both alike), and sets
// the counter name to other's time over base's.
template <typename Base, typename Other>
void time_in_turns(benchmark::State &state, const char *name, Base base, Other other)
{
    using clock = std::chrono::steady_clock;
    clock::duration base_time{}, other_time{};
    bool base_first = true;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        const bool ok = base_first ? base() : other();
        const clock::time_point t1 = clock::now();
        const bool ok2 = base_first ? other() : base();
        const clock::time_point t2 = clock::now();
        if (!ok || !ok2) {
            state.SkipWithError("a profile does not load");
            return;
        }
        base_time += base_first ? t1 - t0 : t2 - t1;
        other_time += base_first ? t2 - t1 : t1 - t0;
        base_first = !base_first;
    }
    if (base_time.count() > 0) {
        state.counters[name] =
            std::chrono::duration<double>(other_time) / std::chrono::duration<double>(base_time);
    }
}

// One bare parse and one full load per iteration.
void BM_full_over_parse(benchmark::State &state)
{
    sc_config_t config;
    time_in_turns(state, "full/parse", bare_parse, [&config] { return full_load(&config); });
}

// The worst accepted document (see the top of this file), exactly at each
// bound.
std::string worst_document()
{
    const unsigned nested = SC_PROFILE_ELEMENTS_MAX - 1;
    std::string open_tags, close_tags;
    for (unsigned i = 0; i < nested; ++i) {
        open_tags += "<a>";
        close_tags += "</a>";
    }
    const size_t frame = std::strlen("<dvr") + std::strlen(">") + open_tags.size() +
                         close_tags.size() + std::strlen("</dvr>");
    // Each attribute is ' ' name '=' '"' '1' '"'.
    const size_t name_len = (SC_PROFILE_BYTES_MAX - frame) / SC_PROFILE_ATTRIBUTES_MAX - 5;
    std::string doc = "<dvr";
    for (unsigned i = 0; i < SC_PROFILE_ATTRIBUTES_MAX; ++i) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%05u", i);
        doc += " " + std::string(name_len - 5, 'k') + tail + "=\"1\"";
    }
    doc += ">" + open_tags;
    doc += std::string(SC_PROFILE_BYTES_MAX - doc.size() - close_tags.size() - 6, ' ');
    return doc + close_tags + "</dvr>";
}

// The worst document as a file for the run's length, checked to sit at every
// bound and to load.
class WorstFile
{
  public:
    WorstFile()
    {
        char pattern[] = "/tmp/sc_load_bench.XXXXXX";
        const int fd = mkstemp(pattern);
        path_ = pattern;
        const std::string doc = worst_document();
        const bool written =
            fd >= 0 && write(fd, doc.data(), doc.size()) == static_cast<ssize_t>(doc.size());
        if (fd >= 0) {
            close(fd);
        }
        const sc_profile_counts_t counts = sc_profile_count(doc.c_str(), doc.size());
        sc_config_t config;
        ok_ = written && doc.size() == SC_PROFILE_BYTES_MAX &&
              counts.elements == SC_PROFILE_ELEMENTS_MAX &&
              counts.attributes == SC_PROFILE_ATTRIBUTES_MAX && full_load(&config, path());
    }
    ~WorstFile() { unlink(path_.c_str()); }
    const char *path() const { return path_.c_str(); }
    bool ok() const { return ok_; }

  private:
    std::string path_;
    bool ok_;
};

void BM_sc_full_load_worst(benchmark::State &state)
{
    const WorstFile worst;
    if (!worst.ok()) {
        state.SkipWithError("the worst document is not at the bounds or does not load");
        return;
    }
    sc_config_t config;
    for (auto _ : state) {
        full_load(&config, worst.path());
    }
}

// One full load of each per iteration.
void BM_worst_over_example(benchmark::State &state)
{
    const WorstFile worst;
    if (!worst.ok()) {
        state.SkipWithError("the worst document is not at the bounds or does not load");
        return;
    }
    sc_config_t config;
    time_in_turns(
        state, "worst/example", [&config] { return full_load(&config); },
        [&config, &worst] { return full_load(&config, worst.path()); });
}

} // namespace

BENCHMARK(BM_tinyxml_load_file);
BENCHMARK(BM_sc_full_load);
BENCHMARK(BM_sc_read_profile);
BENCHMARK(BM_full_over_parse);
BENCHMARK(BM_sc_full_load_worst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_worst_over_example)->Unit(benchmark::kMillisecond);
