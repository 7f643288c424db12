// Sprite DMA, sprite decisions and collisions: the entries the register space, the bitplane
// fetch, the line handler and the state file use.
// Entry points: sprite_dma_to_hpos (the fetch-start decision, the copper, the cycle-exact
// paths), record_sprite_entries (register writes, BPLCON0/BPLCON3, the line end),
// write_sprite_pointer/write_sprite_register/write_clxcon/write_clxcon2/clxdat_read (its
// registers), collision_checks (the line end), sprites_line_start/sprites_reset (the beam and
// the reset), save_/restore_sprite_state (the "SPRn" chunks) and the describe_ functions
// of its words of the "CHIP" chunk.
#pragma once
#include <cstddef>
#include <cstdint>

class state_io;

// One hardware sprite.
struct sprite_record {
    uint32_t pointer;         // chip RAM address of the next DMA word
    uint32_t xpos;            // horizontal start in sprite position units
    uint32_t vstart;
    uint32_t vstop;
    uint32_t armed;           // shown from xpos on
    uint32_t dma_active;      // DMA fetches data words on this line
    uint32_t second_slot_due; // the first slot of the line fetched, so the second may
};
// A sprite's registers; a DATA or DATB write fills all four words.
struct sprite_registers {
    uint16_t pos, ctl;
    uint16_t data[4], datb[4];
};
// The eight sprites, their DMA and decision positions and the collision registers.
struct sprite_state {
    sprite_record sprites[8];
    sprite_registers sprite_regs[8];
    uint32_t armed_sprites;
    uint32_t sprite_width = 16; // 16, 32 or 64 pixels
    uint32_t sprite_res;        // 0 lores, 1 hires, 2 superhires
    uint32_t sprite_pos_shift;  // 1 with AGA, 0 without
    int32_t sprite_dma_pos;     // colour clock up to which sprite DMA ran
    int32_t sprite_decided_x;   // sprite position up to which decisions were made
    uint16_t clxdat;            // collision bits found since the last read or clear
    uint16_t clxcon, clxcon2;
    uint32_t clx_enable, clx_match; // CLXCON plane enables (bits 6-11) and match bits
};
// Written only by this component's functions; the tests read and set it.
extern sprite_state spr;

// Size of one "SPRn" chunk body.
constexpr size_t SPRITE_CHUNK_BYTES = 25;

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
// The line-end collision checks (sprite to playfield, playfield to playfield) of a line
// with a playfield, by collision level.
void collision_checks(int level);
// The sprite records, collision bits and CLXCON cleared (chipset reset).
void sprites_reset();
// Every chipset reset: the sprites' POS and CTL values cleared.
void sprites_clear_positions();
// Completing a state restore: the CLXCON enable and match bits rebuilt from CLXCON (and
// CLXCON2 with AGA), and the armed-sprite count taken from the sprites' armed flags.
void clxcon_rebuild();
void sprites_count_armed();
// sprite_res from BPLCON3 bits 6-7 (and BPLCON0), as a BPLCON3 write takes it.
void sprites_take_resolution();
// sprite_width from FMODE bits 2-3.
void sprites_take_width();
// sprite_pos_shift for the chipset in force (every chipset reset).
void sprites_take_position_shift();
// Line start: sprite DMA and decisions restart at position 0.
void sprites_line_start();
// "SPRn" chunk body of sprite n: written into buffer (a new 25-byte buffer when it is null)
// and returned with its length; read back from a body of length bytes, answering the position
// after it, or null (nothing restored, the fault logged) for a short body or a bad number.
uint8_t *save_sprite_state(int n, size_t *length, uint8_t *buffer);
const uint8_t *restore_sprite_state(int n, const uint8_t *body, size_t length);
// "CHIP" chunk words: CLXDAT (0x00E, the collision bits without bit 15, not cleared), CLXCON
// (0x098, restored with its enable and match bits), CLXCON2 (0x10E), and for the debugger's
// full image each sprite's pointer, POS, CTL, DATA and DATB (0x120-0x17E).
void describe_clxdat(state_io &io);
void describe_clxcon(state_io &io);
void describe_clxcon2(state_io &io);
void describe_sprite_registers(state_io &io);

// Tables for the sprite and collision code, built once at start-up by build_sprite_tables:
// a byte's bits spread to the even (or odd) bits of a word, which of a byte's nibbles are
// non-zero, and by CLXCON's four enable bits the sprite bits a collision test looks at and
// the CLXDAT bits of the sprite pairs.
struct sprite_table_set {
    uint32_t even_bit_spread[256];
    uint32_t odd_bit_spread[256];
    uint32_t nibble_presence[256];
    uint32_t sprite_collision_mask[16];
    uint32_t sprite_pair_collision_bits[16];
};
void build_sprite_tables();
// The tables as built (the tests look at them).
const sprite_table_set &sprite_tables();
