// SPDX-License-Identifier: MIT
// The C library's own entry points beneath the ones this library replaces.
#pragma once

// The next definition of `name` after this library, i.e. the C library's.
// A missing one means a C library this board cannot sit on: it aborts rather
// than call through null.
void *sb_real_lookup(const char *name);

// Typed: SB_REAL(open) has the type of &open.
#define SB_REAL(fn) reinterpret_cast<decltype(&fn)>(sb_real_lookup(#fn))
