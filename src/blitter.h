// The blitter: the entries the register space, the DMA control and the line handler use, and
// the blit engine's record, tables and routines.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 idle, 1 started without DMA, other values working.
extern int32_t blitter_state;
// BZERO as DMACONR shows it: the zero flag of the last blit, and during a cycle-exact blit
// that of the words made so far.
extern uint32_t blitter_zero_flag;

// Handler of event slot 4.
void blitter_event_handler();
// Brings the cycle-exact blitter up to hpos.
void blitter_cycle_step(int hpos);
// Idle bus cycles the CPU may use while the blitter has priority (0 when none).
int blitter_nasty_wait();
// A write to one of the blitter's registers (offsets 0x040-0x074).
void blitter_register_write(int hpos, uint32_t offset, uint16_t value);
// The timed blit's delay from the line's bitplane fetch: the first and last fetch
// positions, the fetch unit's length and the free cycles per fetch unit.
void blit_slowdown(int fetch_start, int fetch_end, int unit_length, int free_per_unit);
// The mask and fill tables, built once at start-up.
void build_blit_tables();
// Chipset reset: the blitter becomes idle.
void blitter_reset();
// The "BLIT" chunk body (4 bytes: bit 0 set when a blit waited for blitter DMA at the save).
// Saving finishes a running blit first; it writes into buffer, or into a new 16-byte buffer
// when buffer is null, and stores the length written.
constexpr size_t BLITTER_CHUNK_BYTES = 4;
uint8_t *save_blitter_state(size_t *length, uint8_t *buffer);
// Restores the body of length bytes after the custom-chip chunk; a blit that waited for DMA
// starts again from the restored registers. Answers the data after the chunk, or null (and
// changes nothing, the restore under way cancelled) when the body is not its size.
const uint8_t *restore_blitter_state(const uint8_t *body, size_t length);
// Units of cycle_clock until a timed blit's event completes it (0 when none is armed).
uint64_t blitter_time_to_finish();

// ---- The blit engine --------------------------------------------------------------------

struct blit_params {
    int zero_flag;
    int a_shift, b_shift;
    int a_shift_inv, b_shift_inv;
    uint16_t adat, bdat, cdat, ddat, bhold;
    uint16_t afwm, alwm;
    int vblitsize, hblitsize;
    int amod, bmod, cmod, dmod;
};
extern blit_params blit_info;

extern uint16_t bltcon0, bltcon1;
extern uint32_t bltapt, bltbpt, bltcpt, bltdpt;
extern int line_bit;
extern uint16_t line_texture, line_adat;
extern int line_sign, line_single, line_dot_drawn;
// The no-wait warning was handled (once per run).
extern int blit_wait_warned;
extern int blit_line, blit_desc, blit_fill, blit_inclusive, blit_fill_carry, blit_channels;

// The largest row (ECS) and the largest height a blit can have.
constexpr int BLIT_MAX_WIDTH = 2048;
constexpr int BLIT_MAX_HEIGHT = 0x8000;

extern uint32_t blit_mask_table[BLIT_MAX_WIDTH];
// (result byte, carry out) at byte x 4 + inclusive x 2 + carry in.
extern uint8_t blit_fill_table[256 * 4][2];

// An area blit's word loop: the A, B, C and D start addresses, the record and the channel
// enables of BLTCON0 (bit 3 A .. bit 0 D).
using blit_routine = void (*)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, blit_params &p, int channels);
// The specialised routines by direction (0 ascending, 1 descending) and minterm; empty
// entries have none.
extern blit_routine blit_fast_table[2][256];
constexpr int BLIT_FAST_ROUTINES = 44;
// The loop that handles every minterm and the fills.
void blit_generic(uint32_t a, uint32_t b, uint32_t c, uint32_t d, blit_params &p, int channels);

// Starts a blit with the current registers (the BLTSIZE write).
void blitter_start(int hpos);
// Recomputes the derived values: 0 the signed modulos, bit 0 BLTCON0, bit 1 BLTCON1.
void blit_setup(int what);
// Performs the whole blit described by the registers; leaves the blitter idle.
void blit_whole();
// An area blit through the given routine: the masks, the final pointers and the loop.
void blit_area(blit_routine routine);
// The routine blit_whole uses for the current registers.
blit_routine blit_area_routine();
// One line pixel's D word into ddat, and the step to the next pixel.
void blit_line_step();
void blit_line_advance();
