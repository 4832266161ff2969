// SPDX-License-Identifier: MIT
// The tick cell of the stepped build (stepped/atomic): its own source,
// compiled again with every access a step that the driver orders. The driver
// sees the cell only through these, so that no code built with the real
// std::atomic ever sees the stepped layout.
#pragma once

#include <cstdint>

struct tw_stepped_cell;

tw_stepped_cell *tw_stepped_cell_new();
void tw_stepped_cell_delete(tw_stepped_cell *cell);
// tw_tick_halves_load and tw_tick_halves_store on the stepped cell.
uint64_t tw_stepped_load(const tw_stepped_cell *cell);
int tw_stepped_store(tw_stepped_cell *cell, uint64_t value);
