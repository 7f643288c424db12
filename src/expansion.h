// Autoconfig expansion boards. This build carries no boards: the configured sizes are
// recorded, no memory is added and the autoconfig space answers "no board".
#pragma once
#include <cstdint>

struct expansion_board_sizes {
    uint32_t fastmem_size;
    uint32_t z3mem_size;
    uint32_t gfxcard_size;
};


void expansion_boards_init();
void expansion_boards_free();
// Returns every board to its unconfigured state (at every chipset reset).
void expamem_boards_reset();

// The boards' state: the sizes configured at start-up, and the graphics-card board: its guest
// address, size (0: no card), address mask and host block, read by the card on its memory
// paths. No board of this build presents the card to Amiga software, so the card's four stay
// 0 unless a caller sets them.
struct expansion_state {
    expansion_board_sizes expansion_configured;
    uint32_t gfxcard_start;
    uint32_t gfxcard_allocated;
    uint32_t gfxcard_mask;
    uint8_t *gfxcard_memory;
};
extern expansion_state expansion;
// Maps the card's bank over gfxcard_start .. gfxcard_start + gfxcard_allocated once the four
// variables are set; nothing while there is no card.
void gfxcard_map_bank();
