// SPDX-License-Identifier: MIT
// The tick cell for cores without lock-free 64-bit atomics: one 64-bit value
// kept in 32-bit atomics so that every reader gets a value that one store
// wrote, without waiting on a writer.
#pragma once

#include <atomic>
#include <cstdint>

// Two copies of the value and a sequence word whose low bit names the copy
// readers take; a writer only ever writes the copy that readers have been sent
// away from. Zero-initialised it holds 0, and it is constant-initialised.
struct tw_tick_halves {
    std::atomic<uint32_t> seq{0};
    std::atomic<uint32_t> half[2][2] = {{{0}, {0}}, {{0}, {0}}}; // [copy][low, high]
};

// The value of the most recent completed store (or 0). Safe against concurrent
// stores; never waits for one to finish.
uint64_t tw_tick_halves_load(const tw_tick_halves *cell);

// Stores value and returns 1, unless another store is under way at that
// moment: then value counts as overwritten by it at once, the result is 0, and
// readers keep getting the value before both until the other store completes.
// So a writer preempted in mid-store makes every other writer give way for as
// long as it is off the CPU, and readers of the cache alone (get_tick_count(0))
// get the reading from before both stores all that time: never a wait, only
// an older reading.
int tw_tick_halves_store(tw_tick_halves *cell, uint64_t value);
