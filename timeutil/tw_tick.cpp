// The shared millisecond tick and the interval timer built on it.
#include "tw_tick.h"

#include <atomic>

// On the 32-bit device a torn read of the cell would mix the halves of two
// readings; the cell must be one indivisible 64-bit access, and without a lock
// so that readers never wait on each other.
static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "the tick cell needs lock-free 64-bit atomics");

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
    static std::atomic<uint64_t> cell{0};

    if (refresh == 0 && cell.load() != 0)
        return cell.load();

    // CLOCK_MONOTONIC does not fail on the device. Were it ever to, the
    // zeroed reading would leave the cell at "nothing read yet", so the next
    // cached call tries the clock again instead of serving a bogus tick.
    struct timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // A plain store, not a max: concurrent refreshes may land in any order,
    // and a reader may be handed another thread's reading.
    cell.store(tw_tick_from_timespec(&ts));
    return cell.load();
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
