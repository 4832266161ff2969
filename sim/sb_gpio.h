// SPDX-License-Identifier: MIT
// The simulated sysfs GPIO lines: "/sys/class/gpio/..." maps to files under
// gpio/ in the board folder, and writes behave as sysfs takes them.
#pragma once

#include "sb_fd.h"
#include "sb_open.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// The path below the GPIO root ("" for the root itself), or nullptr.
const char *sb_gpio_rest(const char *path);

// Opens the board file of `path` (whose part below the root is `rest`), as
// open(2) would. Takes the board lock.
int sb_gpio_open(const std::string &dir, const char *path, const char *rest, int flags, mode_t mode,
                 const SbRealOpen &real);

// A write on a tracked GPIO descriptor, as write(2). Takes the board lock.
ssize_t sb_gpio_write(int fd, const Tracked &t, const void *buf, size_t count);
// Before the close of a GPIO descriptor; expects the board lock held.
void sb_gpio_closing(int fd, const Tracked &t);
