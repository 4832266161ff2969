// SPDX-License-Identifier: MIT
// The shared millisecond tick and the interval timer built on it.
#include "tw_tick.h"

#include "tw_tick_cell.h"

#include <atomic>

namespace
{

// A torn read of the cell would mix the halves of two readings, so every
// reader must get one indivisible 64-bit value, and without a lock so that
// readers never wait on each other or on a writer. Where the core has
// lock-free 64-bit atomics that is one std::atomic; elsewhere (ARMv5, MIPS32)
// the halves cell, which costs a few more loads per read.
#if ATOMIC_LLONG_LOCK_FREE == 2
static_assert(sizeof(unsigned long long) == sizeof(uint64_t) &&
                  __atomic_always_lock_free(sizeof(uint64_t), nullptr),
              "the one-atomic cell needs lock-free 64-bit atomics");
typedef std::atomic<uint64_t> tick_cell;

inline uint64_t cell_load(const tick_cell *cell)
{
    return cell->load();
}

inline int cell_store(tick_cell *cell, uint64_t value)
{
    cell->store(value);
    return 1;
}
#else
typedef tw_tick_halves tick_cell;

inline uint64_t cell_load(const tick_cell *cell)
{
    return tw_tick_halves_load(cell);
}

inline int cell_store(tick_cell *cell, uint64_t value)
{
    return tw_tick_halves_store(cell, value);
}
#endif

} // namespace

uint64_t tw_tick_from_timespec(const struct timespec *ts)
{
    // Widened before the multiplication: a 32-bit time_t times 1000 would
    // overflow after 24 days.
    const int64_t ms = static_cast<int64_t>(ts->tv_sec) * 1000 + ts->tv_nsec / 1000000;
    return static_cast<uint64_t>(ms);
}

extern "C" uint64_t get_tick_count(int refresh)
{
    // 0 means that nothing has been read yet. Constant-initialised, so
    // concurrent first calls find it ready.
    static tick_cell cell{};

    if (refresh == 0 && cell_load(&cell) != 0)
        return cell_load(&cell);

    // CLOCK_MONOTONIC does not fail on the device. Were it ever to, the
    // zeroed reading would leave the cell at "nothing read yet", so the next
    // cached call tries the clock again instead of serving a bogus tick.
    struct timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t reading = tw_tick_from_timespec(&ts);
    // A plain store, not a max: concurrent refreshes may land in any order,
    // and a reader may be handed another thread's reading. A store that gave
    // way to a concurrent one was overwritten at once; its caller keeps its
    // own reading.
    if (cell_store(&cell, reading) == 0)
        return reading;
    return cell_load(&cell);
}

int tw_tick_expired_at(uint64_t *stored, uint32_t interval_ms, uint64_t now)
{
    // A tick from the future cannot be waited out; start over from now.
    if (*stored > now) {
        *stored = now;
        return 0;
    }
    const uint64_t deadline = *stored + static_cast<uint64_t>(interval_ms);
    // Exactly interval_ms after the stored tick the interval still runs.
    if (deadline < now) {
        *stored = now;
        return 0;
    }
    return -1;
}

int tw_tick_expired(uint64_t *stored, uint32_t interval_ms)
{
    return tw_tick_expired_at(stored, interval_ms, get_tick_count(1));
}
