// A deliberately broken back end for the handler generator's refusal test: the prefetch family
// writes no handler, so op_table_000_pf is left with a placeholder for every leader.
#include "gen_backend.h"

bool prefetch_write(uint32_t, const instr &, int, handler_code &)
{
    return false;
}

const char *const prefetch_prologue = "";
