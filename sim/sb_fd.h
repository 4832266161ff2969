// SPDX-License-Identifier: MIT
// The descriptors the board handed out: which device or file each one is,
// and the one lock that guards all of the library's state.
#pragma once

// The parts of the board share this record, whose layout the switch would
// change: the build leaves it out of the whole library.
#if defined(_FILE_OFFSET_BITS) || defined(_TIME_BITS)
#error "the simulated board is built without _FILE_OFFSET_BITS and _TIME_BITS"
#endif

#include <mutex>
#include <string>
#include <sys/types.h>

enum class FdKind { rtc, gpio_direction, gpio_value, gpio_other };

struct Tracked {
    FdKind kind;
    std::string shown;    // the path the program opened
    std::string file;     // the board file behind it (GPIO)
    std::string open_dir; // the board folder at the open
    dev_t dev = 0;        // identity of the open file, so that a number
    ino_t ino = 0;        // reused behind the library's back is not taken for it
    long long size = -1;  // GPIO: the file's size as the board last left it
};

// One lock for all of the library's state, the events file included, so
// that the events of several threads come out in the order they happened.
std::mutex &sb_lock();

// The functions below expect the lock held, except sb_forget, which takes it.

// Starts tracking fd as the file t describes.
void sb_track(int fd, Tracked t);
// The tracked file behind fd, or null. A descriptor closed without passing
// through this library (a close inside the C library, say) may come back as
// another file under the same number: that one is not ours.
Tracked *sb_lookup(int fd);
// Stops tracking fd; true, with what it was, when it was tracked.
bool sb_untrack(int fd, Tracked *was);
void sb_forget(int fd);

// The folder a call on a tracked descriptor acts on: the current one, or the
// one it was opened on when the variable has since been unset.
std::string sb_board_of(const Tracked &t);
