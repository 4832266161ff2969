// SPDX-License-Identifier: MIT
// Changes of the system clock, recorded in the board folder and never made;
// sleeps, recorded and not slept.
#pragma once

#include <ctime>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>

// Each takes the board lock and answers as the C library would, with -1 and
// errno on failure.

// Without a board there is nothing to record a clock change in, and the real
// clock is never changed: EPERM, and one warning per process.
int sb_refuse_without_board(const char *what);

int sb_settimeofday(bool has_tv, long long sec, long long usec, const struct timezone *tz);
int sb_clock_settime(clockid_t clock, bool has_ts, long long sec, long long nsec);

// A slewing call that only reads passes through; one that would change the
// clock is refused, board or not.
bool sb_timex_reads_only(unsigned int modes);

// False without a board: the caller then really sleeps.
bool sb_record_sleep(useconds_t usec);
