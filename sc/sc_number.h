// SPDX-License-Identifier: MIT
// The profile's numbers, read as TinyXML's QueryIntValue and
// QueryDoubleValue read them (sscanf's %d and %lf of the platform's C
// library), but never failing quietly for lack of memory: a long value makes
// the C library's scanf allocate, and a failed allocation there would pass
// for a value that is no number.
#pragma once

// %d: C-locale blanks, then an optional sign and at least one decimal digit;
// whatever follows is ignored. The digits go through strtol's saturation at
// the limits of the platform's long, then into an int as scanf stores them:
// the device's 32-bit long saturates at the int limits, a PC's 64-bit long
// is cut to its low 32 bits. Allocates nothing. False when no digit follows
// the blanks and the sign, with *value untouched.
bool sc_number_int(const char *text, int *value);

// %lf, by the C library's own sscanf. False when the text holds no number,
// with *value untouched; throws std::bad_alloc when the conversion ran out
// of memory.
bool sc_number_double(const char *text, double *value);
