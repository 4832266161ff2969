// SPDX-License-Identifier: MIT
// The shared millisecond tick and the interval decision, against direct reads
// of CLOCK_MONOTONIC.
//
// The cell lives for the whole process. Under CTest every test case runs in a
// process of its own, so the first test below sees a fresh cell.
#include "tw_tick.h"
#include "tw_tick_cell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

namespace
{

uint64_t clock_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return tw_tick_from_timespec(&ts);
}

// Spins until the clock has moved past tick, so that a fresh reading is told
// from a cached one by its value alone.
void wait_past(uint64_t tick)
{
    while (clock_ms() <= tick) {
    }
}

TEST(TickCount, TheFirstCachedCallReadsTheClockAndLaterOnesServeTheCache)
{
    const uint64_t before = clock_ms();
    const uint64_t first = get_tick_count(0);
    const uint64_t after = clock_ms();
    EXPECT_GE(first, before);
    EXPECT_LE(first, after);

    wait_past(first);
    EXPECT_EQ(get_tick_count(0), first);
    EXPECT_EQ(get_tick_count(0), first);
}

TEST(TickCount, EveryNonzeroRefreshReadsTheClockIntoTheCache)
{
    uint64_t last = get_tick_count(1);
    for (const int refresh : {1, -1, 2, INT_MIN}) {
        wait_past(last);
        const uint64_t before = clock_ms();
        const uint64_t fresh = get_tick_count(refresh);
        EXPECT_GE(fresh, before) << refresh;
        EXPECT_EQ(get_tick_count(0), fresh) << refresh;
        last = fresh;
    }
}

TEST(TickCount, AReadingIsWholeMillisecondsWithoutOverflow)
{
    struct Case {
        time_t sec;
        long nsec;
        uint64_t ms;
    };
    const Case cases[] = {
        {5, 999999999, 5999}, // never rounded up
        {0, 0, 0},
        {0, 999999, 0},
        {0, 1000000, 1},
        // Past 32 bits of milliseconds (49.7 days), from a 32-bit time_t.
        {4294968, 0, 4294968000u},
        {INT32_MAX, 999999999, 2147483647999u},
    };
    for (const Case &c : cases) {
        struct timespec ts = {};
        ts.tv_sec = c.sec;
        ts.tv_nsec = c.nsec;
        EXPECT_EQ(tw_tick_from_timespec(&ts), c.ms) << static_cast<long>(c.sec) << "." << c.nsec;
    }
}

TEST(TickExpired, RunsOutOnlyStrictlyAfterTheInterval)
{
    struct Case {
        uint64_t stored;
        uint32_t interval;
        uint64_t now;
        int result;
    };
    const Case cases[] = {
        {1000, 100, 1000, -1},
        {1000, 100, 1100, -1}, // exactly the interval: still running
        {1000, 100, 1101, 0},
        {1000, 100, 999, 0}, // a stored tick ahead of the clock restarts
        {1000, 0, 1000, -1},
        {1000, 0, 1001, 0},
        {0, 100, 50, -1}, // never set
        {0, 100, 101, 0},
        // The deadline carries into the high word.
        {0xFFFFFFF0u, 32, 0x100000005u, -1},
        {0xFFFFFFF0u, 32, 0x100000010u, -1},
        {0xFFFFFFF0u, 32, 0x100000011u, 0},
        {0x1FFFFFFF0u, UINT32_MAX, 0x2FFFFFFEFu, -1},
        {0x1FFFFFFF0u, UINT32_MAX, 0x2FFFFFFF0u, 0},
    };
    for (const Case &c : cases) {
        uint64_t stored = c.stored;
        EXPECT_EQ(tw_tick_expired_at(&stored, c.interval, c.now), c.result)
            << c.stored << " + " << c.interval << " at " << c.now;
        EXPECT_EQ(stored, c.result == 0 ? c.now : c.stored);
    }
}

TEST(TickExpired, TakesAFreshReadingAndLeavesItInTheCache)
{
    const uint64_t cached = get_tick_count(1);
    wait_past(cached);

    // Far ahead of any reading: restarts at the current one.
    uint64_t stored = UINT64_MAX;
    const uint64_t before = clock_ms();
    EXPECT_EQ(tw_tick_expired(&stored, 100), 0);
    EXPECT_GE(stored, before);
    EXPECT_EQ(get_tick_count(0), stored);

    // Just restarted, with an interval no test outlives: still running.
    const uint64_t restarted = stored;
    EXPECT_EQ(tw_tick_expired(&stored, UINT32_MAX), -1);
    EXPECT_EQ(stored, restarted);

    wait_past(stored);
    EXPECT_EQ(tw_tick_expired(&stored, 0), 0);
    EXPECT_GT(stored, restarted);
    EXPECT_EQ(get_tick_count(0), stored);
}

TEST(TickCount, ManyThreadsReadAndRefreshAtOnce)
{
    const int THREADS = 8;
    const int CALLS = 20000;
    const uint64_t before = clock_ms();
    std::atomic<bool> go{false};
    std::vector<std::vector<uint64_t>> seen(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([i, &go, &seen] {
            seen[i].reserve(CALLS);
            while (!go.load()) {
            }
            // Half the threads refresh now and then, the rest only read; the
            // very first calls race on the empty cell.
            for (int k = 0; k < CALLS; ++k)
                seen[i].push_back(get_tick_count(i % 2 == 0 && k % 64 == 0));
        });
    }
    go.store(true);
    for (std::thread &t : threads)
        t.join();
    const uint64_t after = clock_ms();

    for (int i = 0; i < THREADS; ++i) {
        for (const uint64_t v : seen[i]) {
            ASSERT_GE(v, before) << "thread " << i;
            ASSERT_LE(v, after) << "thread " << i;
        }
    }
}

// The halves cell serves the product on cores without lock-free 64-bit
// atomics; here it runs on every target. Values that differ in both halves
// make any mix of two stores a value that nobody stored.
const uint64_t HALVES_VALUES[] = {
    0, 1, 0xFFFFFFFFu, 0x100000000u, 0x1FFFFFFFFu, 0xFFFFFFFF00000000u, UINT64_MAX,
};

TEST(TickHalves, KeepsEveryValueWhole)
{
    tw_tick_halves cell;
    EXPECT_EQ(tw_tick_halves_load(&cell), 0u);
    for (const uint64_t v : HALVES_VALUES) {
        EXPECT_EQ(tw_tick_halves_store(&cell, v), 1) << v;
        EXPECT_EQ(tw_tick_halves_load(&cell), v) << v;
    }
}

TEST(TickHalves, ConcurrentReadersNeverSeeAMixOfTwoStores)
{
    const int WRITERS = 3;
    const int READERS = 4;
    const int CALLS = 50000;
    tw_tick_halves cell;
    std::atomic<bool> go{false};
    std::atomic<int> stored{0};
    std::vector<std::vector<uint64_t>> seen(READERS);
    std::vector<std::thread> threads;
    for (int i = 0; i < WRITERS; ++i) {
        threads.emplace_back([i, &go, &cell, &stored] {
            while (!go.load()) {
            }
            const size_t n = sizeof HALVES_VALUES / sizeof HALVES_VALUES[0];
            for (int k = 0; k < CALLS; ++k)
                stored += tw_tick_halves_store(&cell, HALVES_VALUES[(k + i) % n]);
        });
    }
    for (int i = 0; i < READERS; ++i) {
        threads.emplace_back([i, &go, &cell, &seen] {
            seen[i].reserve(CALLS);
            while (!go.load()) {
            }
            for (int k = 0; k < CALLS; ++k)
                seen[i].push_back(tw_tick_halves_load(&cell));
        });
    }
    go.store(true);
    for (std::thread &t : threads)
        t.join();

    EXPECT_GT(stored.load(), 0);
    const std::set<uint64_t> valid(std::begin(HALVES_VALUES), std::end(HALVES_VALUES));
    for (int i = 0; i < READERS; ++i) {
        for (const uint64_t v : seen[i])
            ASSERT_EQ(valid.count(v), 1u) << "reader " << i << " got " << std::hex << v;
    }
    // Whatever store came last is what the cell keeps.
    EXPECT_EQ(valid.count(tw_tick_halves_load(&cell)), 1u);
}

} // namespace
