// SPDX-License-Identifier: MIT
// get_tick_count from many threads while the monotonic clock's readings
// straddle 2^32 milliseconds: a cell read or written as two 32-bit halves
// would hand out a mix of two readings, a value no reading had. The binary
// supplies its own clock_gettime, which the shipped tick object binds to;
// on cores without lock-free 64-bit atomics it runs the halves cell.
#include "tw_tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Readings in milliseconds that differ in both halves, each reachable with a
// 32-bit time_t.
const uint64_t READINGS[] = {0xFFFFFFFFu, 0x100000000u, 0x17FFFFFFFu, 0x200000000u};
const int N_READINGS = sizeof READINGS / sizeof READINGS[0];

std::atomic<bool> g_fake{false};
std::atomic<long> g_fake_calls{0};
thread_local int t_next = 0;

} // namespace

// While the test runs, each thread's monotonic readings go round READINGS
// from a start of its own; every other clock, and the monotonic one outside
// the test, is the system's.
extern "C" int clock_gettime(clockid_t id, struct timespec *ts)
{
    if (id == CLOCK_MONOTONIC && g_fake.load()) {
        const uint64_t ms = READINGS[t_next++ % N_READINGS];
        ts->tv_sec = static_cast<time_t>(ms / 1000);
        ts->tv_nsec = static_cast<long>(ms % 1000) * 1000000;
        ++g_fake_calls;
        return 0;
    }
    return static_cast<int>(syscall(SYS_clock_gettime, id, ts));
}

namespace
{

TEST(TickTear, ReadersAndRefreshersNeverSeeAMixOfTwoReadings)
{
    const int THREADS = 8;
    const int CALLS = 20000;
    std::atomic<bool> go{false};
    std::vector<std::vector<uint64_t>> seen(THREADS);
    std::vector<std::thread> threads;
    g_fake.store(true);
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([i, &go, &seen] {
            t_next = i;
            seen[i].reserve(CALLS);
            while (!go.load()) {
            }
            // Half the threads refresh at every call, the rest only read.
            for (int k = 0; k < CALLS; ++k)
                seen[i].push_back(get_tick_count(i % 2 == 0));
        });
    }
    go.store(true);
    for (std::thread &t : threads)
        t.join();
    g_fake.store(false);

    if (g_fake_calls.load() == 0)
        GTEST_SKIP() << "the tick reads the clock under another name (a 64-bit time_t)";
    const std::set<uint64_t> valid(std::begin(READINGS), std::end(READINGS));
    for (int i = 0; i < THREADS; ++i) {
        for (const uint64_t v : seen[i])
            ASSERT_EQ(valid.count(v), 1u) << "thread " << i << " got " << std::hex << v;
    }
}

} // namespace
