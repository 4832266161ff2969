// The loader's full load of the example profile beside TinyXML's parse of the
// same file alone. BM_full_over_parse gives their ratio as the counter
// full/parse: what the loader's own work costs on top of the parse it cannot
// avoid (goal: at most 1.2). It times the two alternately within each
// iteration, so a machine busy with other work slows both alike.
//
// The parse dominates: TinyXML checks each new attribute against every
// earlier one of its element, so some 600 attributes cost some 170000 name
// comparisons. Of the loader's own share, most goes to TinyXML's %d
// conversion of each integer; finding the keys costs one hash of each
// attribute's name in the key table. Right after a parse that share costs more than
// BM_sc_read_profile shows, reading one document again and again: the parse
// has pushed the attributes' names out of the nearest caches and trained the
// branch predictors on its own loops.
#include "sc_config.h"
#include "sc_profile_file.h"
#include "sc_read.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstring>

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

// Everything sc_load_config does with the file: its own reading with the
// nesting bound, the parse, the dvr element, every key of the schema into a
// record, and the release.
bool full_load(sc_config_t *config)
{
    std::memset(config, 0, sizeof(*config));
    TiXmlDocument doc(PROFILE);
    if (sc_profile_load(&doc, PROFILE, nullptr) != SC_PROFILE_PARSED) {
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

// One bare parse and one full load per iteration, in turns first, each timed
// on its own; the iteration's time is the two together.
void BM_full_over_parse(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    sc_config_t config;
    clock::duration parse{}, full{};
    bool parse_first = true;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        const bool ok = parse_first ? bare_parse() : full_load(&config);
        const clock::time_point t1 = clock::now();
        const bool ok2 = parse_first ? full_load(&config) : bare_parse();
        const clock::time_point t2 = clock::now();
        if (!ok || !ok2) {
            state.SkipWithError("the example profile does not load");
            break;
        }
        parse += parse_first ? t1 - t0 : t2 - t1;
        full += parse_first ? t2 - t1 : t1 - t0;
        parse_first = !parse_first;
    }
    if (parse.count() > 0) {
        state.counters["full/parse"] =
            std::chrono::duration<double>(full) / std::chrono::duration<double>(parse);
    }
}

} // namespace

BENCHMARK(BM_tinyxml_load_file);
BENCHMARK(BM_sc_full_load);
BENCHMARK(BM_sc_read_profile);
BENCHMARK(BM_full_over_parse);
