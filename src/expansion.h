// Autoconfig expansion boards. This build carries no boards: the configured sizes are
// recorded, no memory is added and the autoconfig space answers "no board".
#pragma once
#include <cstdint>

struct expansion_board_sizes {
    uint32_t fastmem_size;
    uint32_t z3mem_size;
    uint32_t gfxcard_size;
};

extern expansion_board_sizes expansion_configured;

void expansion_boards_init();
void expansion_boards_free();
