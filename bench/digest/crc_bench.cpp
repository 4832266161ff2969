// SPDX-License-Identifier: MIT
// tw_gen_crc beside zlib's crc32. zlib reads several bytes per step with wider
// tables, so its lead measures the algorithm, not this routine's loop.
#include "tw_crc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstddef>
#include <vector>

namespace
{

// Both benchmarks take their sizes from here, so each row of one has a counterpart of equal length
// in the other.
void crc_sizes(benchmark::internal::Benchmark *b)
{
    for (int64_t size : {64, 4096, 1 << 20}) {
        b->Arg(size);
    }
}

std::vector<unsigned char> input(const benchmark::State &state)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The factor is odd, so the bytes go through all 256 values before they repeat: 7, 138, 13
        // (269 modulo 256) and so on.
        bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    return bytes;
}

void BM_tw_gen_crc(benchmark::State &state)
{
    const std::vector<unsigned char> bytes = input(state);
    for (auto _ : state) {
        // The start value is the caller's to pass here, while zlib's crc32 starts from 0.
        unsigned long crc =
            tw_gen_crc(0xFFFFFFFFul, reinterpret_cast<const char *>(bytes.data()), bytes.size());
        benchmark::DoNotOptimize(crc);
    }
    // Turns the time into a rate: 1000 iterations at size 4096 count as 4096000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_zlib_crc32(benchmark::State &state)
{
    const std::vector<unsigned char> bytes = input(state);
    for (auto _ : state) {
        uLong crc = crc32_z(0, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_tw_gen_crc)->Apply(crc_sizes);
BENCHMARK(BM_zlib_crc32)->Apply(crc_sizes);
