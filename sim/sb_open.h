// SPDX-License-Identifier: MIT
// The C library's own open variant that a replaced entry point stands for:
// a path of the board is handed to it mapped into the board folder.
#pragma once

#include <functional>
#include <sys/types.h>

using SbRealOpen = std::function<int(const char *path, int flags, mode_t mode)>;
