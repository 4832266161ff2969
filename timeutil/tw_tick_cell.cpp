// SPDX-License-Identifier: MIT
// One 64-bit value in 32-bit atomics, read by any number of threads.
//
// Why not a plain sequence lock: its reader spins while a writer is between
// its two sequence increments, so a writer preempted there stalls every
// reader. Here the writer first points readers at the other copy, which
// still holds the previous value, and only then writes; a reader retries only
// when the sequence moved under it, that is when a writer made progress, so
// readers are lock-free. Writers claim the cell with one compare-exchange and
// a writer that finds it claimed gives way instead of waiting.
#include "tw_tick_cell.h"

namespace
{

// The sequence counts four steps per store: 4k idle (readers on copy 0),
// 4k+1 copy 0 being written (readers on copy 1), 4k+2 copy 1 being written
// (readers on copy 0), then 4k+4. A reader takes copy seq & 1.
const uint32_t STEPS_PER_STORE = 4;

} // namespace

uint64_t tw_tick_halves_load(const tw_tick_halves *cell)
{
    for (;;) {
        const uint32_t seq = cell->seq.load();
        const std::atomic<uint32_t> *copy = cell->half[seq & 1u];
        const uint32_t low = copy[0].load();
        const uint32_t high = copy[1].load();
        // Unchanged: no writer touched the copy read. The counter would have
        // to wrap 2^32 during these three loads to fool the test.
        if (cell->seq.load() == seq)
            return (static_cast<uint64_t>(high) << 32) | low;
    }
}

int tw_tick_halves_store(tw_tick_halves *cell, uint64_t value)
{
    uint32_t seq = cell->seq.load();
    if (seq % STEPS_PER_STORE != 0 || !cell->seq.compare_exchange_strong(seq, seq + 1))
        return 0;
    const uint32_t low = static_cast<uint32_t>(value);
    const uint32_t high = static_cast<uint32_t>(value >> 32);
    for (int copy = 0; copy < 2; ++copy) {
        cell->half[copy][0].store(low);
        cell->half[copy][1].store(high);
        // After copy 0: readers move to it. After copy 1: released.
        cell->seq.store(seq + (copy == 0 ? 2 : STEPS_PER_STORE));
    }
    return 1;
}
