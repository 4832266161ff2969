// SPDX-License-Identifier: MIT
// The real-time clock device "/dev/rtc0". One process-wide descriptor shared by
// the misc_rtc_ functions; every read, write and copy first asks the board
// table whether the board carries an RTC at all.
#pragma once

#include <ctime>

// 2019-07-03 00:00:00 UTC: the start-up never leaves the clock earlier than
// this (unless the RTC device cannot be opened), and no running device's clock
// is earlier.
constexpr time_t MISC_MIN_SYSTEM_TIME = 1562112000;

// The RTC device that misc_rtc_open opens.
constexpr char MISC_RTC_DEVICE[] = "/dev/rtc0";

// Descriptor of the open RTC device, -1 while it is closed.
extern int g_rtc_fd;

int misc_rtc_open();
void misc_rtc_close();
// utc != 0: the RTC keeps UTC. Seconds since the epoch; 0 when the device is
// closed, the board has no RTC or the driver read fails; -1 when the time
// cannot be converted.
time_t misc_rtc_read(int utc);
void misc_rtc_write(time_t seconds, int utc);
// Copies the RTC into the system clock: 0 on success (and on a board without
// RTC), -1 when five reads gave no time or the clock could not be set.
int misc_rtc_to_sysclock(int utc);
// The same copy, which also gives in *reading the positive time it read and
// tried to set, or 0 when no read gave one (or the board has no RTC).
int misc_rtc_copy_to_sysclock(int utc, time_t *reading);
// Sets the system clock to an RTC reading: 0, or -1 with the copy's failure
// line in the log. The one place where a reading of the RTC becomes the clock.
int misc_rtc_set_sysclock(time_t seconds);
