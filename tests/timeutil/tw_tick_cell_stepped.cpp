// SPDX-License-Identifier: MIT
// Built with stepped/ first on the include path, as tw_tick_cell.cpp is in
// this test.
#include "tw_tick_cell_stepped.h"

#include "tw_tick_cell.h"

struct tw_stepped_cell {
    tw_tick_halves halves;
};

tw_stepped_cell *tw_stepped_cell_new()
{
    return new tw_stepped_cell();
}

void tw_stepped_cell_delete(tw_stepped_cell *cell)
{
    delete cell;
}

uint64_t tw_stepped_load(const tw_stepped_cell *cell)
{
    return tw_tick_halves_load(&cell->halves);
}

int tw_stepped_store(tw_stepped_cell *cell, uint64_t value)
{
    return tw_tick_halves_store(&cell->halves, value);
}
