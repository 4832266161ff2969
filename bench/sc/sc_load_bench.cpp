// The loader's full load of the example profile beside TinyXML's parse of the
// same file alone. The ratio of the two is what the loader's own work costs
// on top of the parse it cannot avoid; it is printed after the table (with
// the console output; for JSON use --benchmark_out).
//
// The parse dominates: TinyXML checks each new attribute against every
// earlier one of its element, so some 600 attributes cost some 170000 name
// comparisons. Of the loader's own share, most goes to name comparisons in the
// attribute index (sorting it, then one search per key) and to TinyXML's %d
// conversion of each integer.
#include "sc_config.h"
#include "sc_loader.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

const char PROFILE[] = DBA_EXAMPLE_PROFILE;

// TinyXML's LoadFile, as the loader calls it, and the document's release.
void BM_tinyxml_load_file(benchmark::State &state)
{
    for (auto _ : state) {
        TiXmlDocument doc(PROFILE);
        if (!doc.LoadFile(PROFILE)) {
            state.SkipWithError("the example profile does not load");
            break;
        }
        benchmark::DoNotOptimize(doc.FirstChild());
        doc.Clear();
    }
}

// Everything sc_load_config does with the file: the same parse, the dvr
// element, every key of the schema into a record, and the release.
void BM_sc_full_load(benchmark::State &state)
{
    sc_config_t config;
    for (auto _ : state) {
        std::memset(&config, 0, sizeof(config));
        TiXmlDocument doc(PROFILE);
        if (!doc.LoadFile(PROFILE)) {
            state.SkipWithError("the example profile does not load");
            break;
        }
        const TiXmlElement *dvr = doc.FirstChildElement("dvr");
        sc_read_profile(dvr, &config);
        benchmark::DoNotOptimize(&config);
        benchmark::ClobberMemory();
        doc.Clear();
    }
}

// The loader's share alone, on a document parsed once: where the difference
// between the two above goes.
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

BENCHMARK(BM_tinyxml_load_file);
BENCHMARK(BM_sc_full_load);
BENCHMARK(BM_sc_read_profile);

// The console table, and for each benchmark its median over repetitions when
// there are some, else its best time per iteration.
class ratio_reporter_t : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string &name = run.run_name.function_name;
            if (run.error_occurred) {
                continue;
            }
            const double t = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median[name] = t;
            } else if (run.run_type == Run::RT_Iteration &&
                       (best.count(name) == 0 || t < best[name])) {
                best[name] = t;
            }
        }
    }
    // Time per iteration of the named benchmark, 0 when it did not run.
    double time_of(const std::string &name) const
    {
        const auto m = median.find(name);
        if (m != median.end()) {
            return m->second;
        }
        const auto b = best.find(name);
        return b != best.end() ? b->second : 0.0;
    }

  private:
    std::map<std::string, double> median, best;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double parse = reporter.time_of("BM_tinyxml_load_file");
    const double full = reporter.time_of("BM_sc_full_load");
    if (parse > 0 && full > 0) {
        std::printf("full load / bare parse: %.3f (goal: at most 1.2)\n", full / parse);
    }
    return 0;
}
