// Sprite DMA, sprite decisions and collisions: the entries the register space and the reset
// use.
#pragma once
#include <cstdint>

// Runs the sprite DMA slots up to colour clock until (exclusive).
void sprite_dma_to_hpos(int until);
// Records the sprite entries of the current line up to hpos.
void record_sprite_entries(int hpos);
// SPRxPTH/SPRxPTL (high or low word of sprite n's pointer) and SPRxPOS/CTL/DATA/DATB
// (reg 0-3).
void write_sprite_pointer(int hpos, int n, int high, uint16_t value);
void write_sprite_register(int hpos, int n, int reg, uint16_t value);
// CLXDAT: the collision bits; a read clears them.
uint16_t clxdat_read();
void clxdat_clear();
void write_clxcon(uint16_t value);
void write_clxcon2(uint16_t value);
// The sprite records, collision bits and CLXCON cleared (chipset reset).
void sprites_reset();
// Every chipset reset: the sprites' POS and CTL values cleared.
void sprites_clear_positions();
// Completing a state restore: the CLXCON enable and match bits rebuilt from CLXCON (and
// CLXCON2 with AGA), and the armed-sprite count grown by the sprites whose armed flag is set.
void clxcon_rebuild();
void sprites_count_armed();
// Every chipset reset: sprite_res taken from BPLCON3 bits 6-7 (and BPLCON0), as a BPLCON3
// write takes it.
void sprites_take_resolution();
// 1 with AGA, 0 without.
extern uint32_t sprite_pos_shift;
