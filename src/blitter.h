// The blitter: its registers, the start, timing and end of a blit, the whole-blit engine with
// its fast routines and line mode (blitter.cpp), and the colour-clock blitter (blitter_ce.cpp).
// Entry points: write_blitter_register (register writes 0x040-0x074), blitter_event_handler
// (event slot 4: a timed blit's end), blitter_cycle_step (brings a cycle-exact blit up to the
// beam), blitter_nasty_wait (the CPU's idle cycles under BLTPRI), blit_slowdown (the line
// end's bitplane fetch), describe_blitter_registers (the registers'
// segment of "CHIP"), save_blitter_state / restore_blitter_state (the "BLIT" chunk),
// build_blit_tables and blitter_reset (chipset start-up and reset).
#pragma once
#include <cstddef>
#include <cstdint>

#include "chipbus_record.h"
#include "events.h"
#include "irq_dma.h"

class state_io;

// The register offsets.
enum blitter_register : uint32_t {
    BLTCON0 = 0x040,
    BLTCON1 = 0x042,
    BLTAFWM = 0x044,
    BLTALWM = 0x046,
    BLTCPTH = 0x048,
    BLTCPTL = 0x04A,
    BLTBPTH = 0x04C,
    BLTBPTL = 0x04E,
    BLTAPTH = 0x050,
    BLTAPTL = 0x052,
    BLTDPTH = 0x054,
    BLTDPTL = 0x056,
    BLTSIZE = 0x058,
    BLTCON0L = 0x05A,   // ECS Agnus
    BLTSIZV = 0x05C,    // ECS Agnus
    BLTSIZH = 0x05E,    // ECS Agnus
    BLTCMOD = 0x060,
    BLTBMOD = 0x062,
    BLTAMOD = 0x064,
    BLTDMOD = 0x066,
    BLTCDAT = 0x070,
    BLTBDAT = 0x072,
    BLTADAT = 0x074,
};

// The values of blitter_state. Every one but BLT_idle means busy (DMACONR shows BBUSY).
enum blitter_states : int32_t {
    BLT_idle = 0,
    BLT_waiting_dma = 1,   // started while blitter DMA was off; nothing moves until it comes on
    BLT_dma_resumed = 2,   // blitter DMA came on (a DMACON write) after such a start
    BLT_working = 3,       // started with blitter DMA on, or a line blit's C cycle done
    BLT_line_stepped = 4,  // a line blit stepped to its next pixel
};

// Handler of event slot 4.
void blitter_event_handler();
// Brings the cycle-exact blitter up to hpos, the display's decisions up to there first where
// the chip bus has not taken them.
void blitter_cycle_step(int hpos);
// The chip bus's colour clocks in which only a busy cycle-exact blit works (no event falls due,
// the copper and the display have nothing to do): up to n of them pass, the clock advanced to
// each and the blit stepped to it, as one colour clock at a time would; the run stops after
// the colour clock at which the blit ends. Answers the colour clocks passed (0 when the blit
// is not stepping: idle, not cycle-exact, or blitter DMA off).
uint32_t blitter_quiet_colour_clocks(uint32_t n);
// The cycle-exact blit's colour clocks left behind the clock while the CPU spends time on a
// quiet bus (no event due, the copper and the display with nothing to do): from and to are the
// chipset clocks they span, span how far past from the run may reach before the blit could
// end. They are pending while deferred_work is blitter_run_deferred; nothing but the CPU's
// internal time and its accesses outside the chip bus happens in them, and the chip bus, the
// custom registers' bank, the run loops' copper catch-up, the events, the host's traps, a
// reset and every blitter step run them first (run_deferred_work): a sprite slot's decision,
// taken one colour clock after the slot, marks a slot the run has still to examine.
struct blitter_deferral_state {
    uint32_t from, to, span;
    int from_hpos;
};
extern blitter_deferral_state blitter_deferral;
// Starts leaving the blit's colour clocks behind at the clock; false when the blit must be
// stepped (not an area blit running cycle-exactly with DMA on, or near its end).
bool blitter_defer_begin();
// Runs the colour clocks left behind, each at its own clock, as blitter_quiet_colour_clocks
// would have run them (as deferred_work).
void blitter_run_deferred();
// The t units from the clock on (no event due in them, the copper and the display quiet) are
// left to a busy cycle-exact blit to run later: answers false when they are not.
[[gnu::always_inline]] inline bool blitter_defer(uint32_t t)
{
    blitter_deferral_state &d = blitter_deferral;
    if (deferred_work != blitter_run_deferred ? !blitter_defer_begin() : cycle_clock != d.to)
        return false;
    if (cycle_clock + t - d.from > d.span)
        return false;
    event_clock_pass(t);
    chip_bus_stepped_to(cycle_clock);
    d.to = cycle_clock;
    return true;
}
// Forgets the colour clocks left behind (a new blit; the blitter's reset, which a chipset reset
// calls only after running them).
void blitter_drop_deferred();
// Idle bus cycles the CPU may use while the blitter has priority (0 when none).
int blitter_nasty_wait();
// A write to one of the blitter's registers (offsets 0x040-0x074).
void write_blitter_register(int hpos, uint32_t offset, uint16_t value);
// The timed blit's delay from the line's bitplane fetch: the first and last fetch
// positions, the fetch unit's length and the free cycles per fetch unit.
void blit_slowdown(int fetch_start, int fetch_end, int unit_length, int free_per_unit);
// The mask and fast routine tables, built once at start-up.
void build_blit_tables();
// Chipset reset: the blitter becomes idle.
void blitter_reset();
// The registers' segment of the "CHIP" chunk body, offsets 0x040-0x074 (54 bytes, the
// unassigned words 0), described for the save and the restore: a restore puts the values
// back through the register writes (pointers made even, sizes within the engine's tables).
void describe_blitter_registers(state_io &io);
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
// Where the last blit run colour clock by colour clock started (the line and colour clock of
// its start) and ended (those of its last cycle; -1 until it has ended), for the tests that
// compare blits across machines.
struct blit_span {
    int32_t start_line, start_hpos, end_line, end_hpos;
};
blit_span blitter_ce_last_span();

// ---- The registers ----------------------------------------------------------------------

// BLTCON0, BLTCON1 and the channel pointers, the blitter's DMACONR bits, and what blit_setup
// decodes from the two control registers (the masks, sizes, modulos and data registers are
// fields of blit_info). Written by the register writes, blit control, the engine and line
// mode (blitter.cpp) and the colour-clock blitter (blitter_ce.cpp). Other readers:
// custom.cpp (DMACONR; a DMACON write calls blitter_dma_came_on), line_handler.cpp (each line
// end) and chipbus.cpp (each cycle-exact CPU bus cycle) read blitter_state.
struct blitter_regs {
    int32_t blitter_state;        // a blitter_states value
    // BZERO as DMACONR shows it: the zero flag of the last blit, and during a cycle-exact
    // blit that of the words made so far.
    uint32_t blitter_zero_flag;
    uint16_t bltcon0, bltcon1;
    uint32_t bltapt, bltbpt, bltcpt, bltdpt;
    int line_bit;                 // line mode's pixel position: BLTCON0 >> 12 at each BLTCON0 write
    // Decoded by blit_setup.
    int blit_line, blit_desc, blit_fill, blit_inclusive, blit_channels;
    int blit_fill_carry;          // FCI at set-up, then the carry the last word filled left
    int blit_step = 2;            // 2 ascending, -2 descending
    int amod_signed, bmod_signed, cmod_signed, dmod_signed;   // the modulos in the blit's direction
    // The cycle diagram row (blitter_ce.cpp) and its steady pattern: codes that are busy,
    // source reads, and whether none is a D write.
    const int8_t *blit_diagram;
    int diag_busy, diag_reads, diag_no_d;
    int blit_wait_warned;         // the no-wait warning was handled (once per run)
};
extern blitter_regs blt;
// Blitter DMA is on (a DMACON write): a blit started while it was off moves on.
inline void blitter_dma_came_on()
{
    if (blt.blitter_state == BLT_waiting_dma)
        blt.blitter_state = BLT_dma_resumed;
}

// DMACONR: DMACON with the blitter's busy and zero bits.
inline uint16_t dmaconr_value()
{
    uint16_t v = irq_dma.dmacon;
    if (blt.blitter_state != BLT_idle)
        v |= DMAF_BBUSY;
    if (blt.blitter_zero_flag)
        v |= DMAF_BZERO;
    return v;
}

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
// The engine's record; written and read like blt.
extern blit_params blit_info;

// The largest row (ECS) and the largest height a blit can have.
constexpr int BLIT_MAX_WIDTH = 2048;
constexpr int BLIT_MAX_HEIGHT = 0x8000;

// Every entry 0xFFFF but during an area blit, which masks its first and last words there.
extern uint32_t blit_mask_table[BLIT_MAX_WIDTH];

// An area blit's word loop: the A, B, C and D start addresses, the record and the channel
// enables of BLTCON0 (bit 3 A .. bit 0 D).
using blit_routine = void (*)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, blit_params &p, int channels);
// The specialised routines by direction (0 ascending, 1 descending) and minterm; empty
// entries have none.
extern blit_routine blit_fast_table[2][256];
constexpr int BLIT_FAST_ROUTINES = 44;
// The loop that handles every minterm and the fills.
void blit_generic(uint32_t a, uint32_t b, uint32_t c, uint32_t d, blit_params &p, int channels);

// Recomputes the derived values: 0 the signed modulos, bit 0 BLTCON0, bit 1 BLTCON1.
void blit_setup(int what);
// Performs the whole blit described by the registers; leaves the blitter idle.
void blit_whole();
// An area blit through the given routine: the masks, the final pointers and the loop.
void blit_area(blit_routine routine);
// The routine blit_whole uses for the current registers.
blit_routine blit_area_routine();
