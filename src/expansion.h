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
// Returns every board to its unconfigured state (at every chipset reset).
void expamem_boards_reset();

// The graphics-card board: its guest address, size (0: no card), address mask and host
// block. No board of this build presents the card to Amiga software, so all four stay 0
// unless a caller sets them.
extern uint32_t gfxcard_start;
extern uint32_t gfxcard_allocated;
extern uint32_t gfxcard_mask;
extern uint8_t *gfxcard_memory;
// Maps the card's bank over gfxcard_start .. gfxcard_start + gfxcard_allocated once the four
// variables are set; nothing while there is no card.
void gfxcard_map_bank();
