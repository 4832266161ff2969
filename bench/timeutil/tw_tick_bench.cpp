// SPDX-License-Identifier: MIT
// get_tick_count on a warm cell beside the clock read it saves, on one thread
// and on four, and the cell of cores without lock-free 64-bit atomics. The cached call should cost
// a small fraction of the clock read, and four readers should not slow each other down: they only
// load the cell.
#include "tw_tick.h"
#include "tw_tick_cell.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

void BM_get_tick_count_cached(benchmark::State &state)
{
    get_tick_count(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(get_tick_count(0));
}
BENCHMARK(BM_get_tick_count_cached)->Threads(1)->Threads(4);

void BM_clock_gettime_monotonic(benchmark::State &state)
{
    struct timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_clock_gettime_monotonic)->Threads(1)->Threads(4);

// The floor under any cached read: an out-of-line call that loads one atomic.
std::atomic<uint64_t> g_floor_cell{1};

__attribute__((noinline)) uint64_t floor_read()
{
    return g_floor_cell.load();
}

void BM_call_floor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(floor_read());
}
BENCHMARK(BM_call_floor)->Threads(1)->Threads(4);

// The cell that cores without lock-free 64-bit atomics use, measured here
// beside the one-atomic cell that this machine's cached call reads.
tw_tick_halves g_halves_cell;

void BM_tick_halves_load(benchmark::State &state)
{
    if (state.thread_index() == 0)
        tw_tick_halves_store(&g_halves_cell, 0x100000001u);
    for (auto _ : state)
        benchmark::DoNotOptimize(tw_tick_halves_load(&g_halves_cell));
}
BENCHMARK(BM_tick_halves_load)->Threads(1)->Threads(4);

// For scale: a refresh is the clock read plus a store that every other
// refreshing thread contends for.
void BM_get_tick_count_refresh(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(get_tick_count(1));
}
BENCHMARK(BM_get_tick_count_refresh)->Threads(1)->Threads(4);

// Keeps the CPU time per call of every run (per thread, for threaded runs)
// to print the comparisons after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the run; without, the run.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration && medians.count(name) == 0)
                ns_per_call[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                ns_per_call[name] = run.GetAdjustedCPUTime();
                medians.insert(name);
            }
        }
    }

    double ratio(const std::string &numerator, const std::string &denominator) const
    {
        const auto n = ns_per_call.find(numerator);
        const auto d = ns_per_call.find(denominator);
        if (n == ns_per_call.end() || d == ns_per_call.end() || d->second <= 0)
            return 0;
        return n->second / d->second;
    }

  private:
    std::map<std::string, double> ns_per_call;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const char *const CACHED = "BM_get_tick_count_cached/threads:";
    const char *const CLOCK = "BM_clock_gettime_monotonic/threads:";
    for (const char *threads : {"1", "4"}) {
        std::printf("clock_gettime / cached get_tick_count, %s thread(s): %.1fx\n", threads,
                    reporter.ratio(std::string(CLOCK) + threads, std::string(CACHED) + threads));
    }
    std::printf("cached get_tick_count, 4 threads / 1 thread (per call): %.2fx\n",
                reporter.ratio(std::string(CACHED) + "4", std::string(CACHED) + "1"));
    std::printf("cached get_tick_count / call floor, 1 thread: %.2fx\n",
                reporter.ratio(std::string(CACHED) + "1", "BM_call_floor/threads:1"));
    std::printf("halves cell load / cached get_tick_count, 1 thread: %.2fx\n",
                reporter.ratio("BM_tick_halves_load/threads:1", std::string(CACHED) + "1"));
    return 0;
}
