// SPDX-License-Identifier: MIT
// The simulated RTC behind "/dev/rtc0": its time and its faults are files
// under rtc/ in the board folder.
#pragma once

#include "sb_fd.h"
#include "sb_open.h"

#include <string>
#include <sys/types.h>

extern const char SB_RTC_DEVICE[];

// Each takes the board lock.

// Opens the RTC of the board folder `dir`, as open(2) would.
int sb_rtc_open(const std::string &dir, int flags, const SbRealOpen &real);
// True when `fd` is a simulated RTC; *result is then the ioctl's result.
bool sb_rtc_ioctl(int fd, unsigned long request, void *arg, int *result);
// A write on an RTC descriptor: the driver takes none (EINVAL), and the
// board records what was written, so that bytes that went astray show.
ssize_t sb_rtc_write(const Tracked &t, const void *buf, size_t count);
// Records the close of an RTC descriptor on the folder `dir`; expects the
// board lock held.
void sb_rtc_closed(const std::string &dir, int fd);
