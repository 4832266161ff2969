// SPDX-License-Identifier: MIT
// A process-wide monotonic millisecond clock with a cache that readers share
// across threads, and an interval timer on top of it.
#pragma once

#include <cstdint>
#include <ctime>

// refresh 0 returns the cached tick without a system call (reading the clock
// only while nothing is cached yet); any other value reads CLOCK_MONOTONIC
// into the cache first. Safe on any thread. The base library binds to it by
// its plain name.
// Exported from the executable, whose own symbols are hidden otherwise.
extern "C" __attribute__((visibility("default"))) uint64_t get_tick_count(int refresh);

// A clock reading in whole milliseconds, never rounded up.
uint64_t tw_tick_from_timespec(const struct timespec *ts);

// 0 when more than interval_ms have passed since *stored, or *stored lies
// ahead of the clock; *stored then restarts at the current reading. -1 while
// the interval runs. Takes a fresh reading, which refreshes the shared cache.
// *stored is accessed without synchronisation: its owner guards it.
int tw_tick_expired(uint64_t *stored, uint32_t interval_ms);
// The same decision for a given reading now.
int tw_tick_expired_at(uint64_t *stored, uint32_t interval_ms, uint64_t now);
