// A deliberately broken back end for the handler generator's count test: the cycle-exact
// family writes no handler, so op_table_000_ce has fewer cycle-exact handlers than it must.
#include "gen_backend.h"

bool cycle_exact_write(uint32_t, const instr &, int, handler_code &)
{
    return false;
}

const char *const cycle_exact_prologue = "";
