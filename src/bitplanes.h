// Bitplane DMA fetch, shifter, display window and BPLCON registers: the entries the register
// space, the DMA control and the line handler use.
// Entry points: display_catch_up and decide_fetch_start (the catch-ups of the copper, the
// register accesses, the chip bus and the line end), bitplane_slot_owner (the copper's and the
// cycle-exact bus's slot test), the write_* register handlers, bitplane_dma_changed (DMACON),
// bitplanes_line_start/bitplanes_frame_start/bitplanes_reset (the beam and the reset),
// build_fetch_patterns (start-up, chipset change), and the describe_
// functions of its words of the "CHIP" chunk.
#pragma once
#include <algorithm>
#include <cstdint>

#include "chipbus_record.h"
#include "events.h"
#include "linerec.h"
#include "memory.h"

class state_io;

constexpr uint16_t BPLCON0_ERSY = 0x0002;
constexpr uint16_t BPLCON0_LACE = 0x0004;
constexpr uint16_t BPLCON0_LPEN = 0x0008;
constexpr uint16_t BPLCON0_HAM = 0x0800;

// Fetch tables, indexed [fetchmode][res][plane count]. Plane counts above 8 (AGA's BPLCON0
// bit 4 adds 8 to bits 12-14) have entries of their own and fetch nothing.
constexpr int FETCH_PLANE_COUNTS = 16;
constexpr uint8_t SLOT_NOT_FETCHABLE = 255;
struct fetch_table_set {
    uint8_t fetch_pattern[3][3][FETCH_PLANE_COUNTS][32];
    uint8_t free_slot_count[3][3][FETCH_PLANE_COUNTS];
    uint8_t real_plane_count[3][3][FETCH_PLANE_COUNTS];
};
// The tables in force (the tests look at them, and spoil them to see them rebuilt).
fetch_table_set &fetch_tables();

enum fetch_states { fetch_not_started, fetch_running, fetch_plane1_loaded };

// The bitplane control registers, the display window and the fetch engine of the current line.
struct bitplane_state {
    uint16_t bplcon0, bplcon1, bplcon2, bplcon3, bplcon4;
    uint16_t fmode;
    // The vertical display window is open on the current line.
    uint32_t display_window_open;
    uint16_t diwstrt, diwstop, diwhigh;
    uint32_t diwhigh_valid;
    uint16_t ddfstrt, ddfstop;
    int ddfstrt_effective, ddfstop_effective;
    int display_window_left, display_window_right;
    int display_window_first_line, display_window_last_line;
    int window_hstate, window_last_x;
    uint32_t bplpt[8];
    int16_t bpl1mod, bpl2mod;
    uint16_t bpl1dat;
    int ddf_write_hpos, ddf_write_vpos, dma_change_line;
    int fetchmode, unit_length, pattern_length, active_slots;
    const uint8_t *current_pattern;
    int fetch_state, fetch_end_state;
    int fetch_pos, fetch_clock, fetch_origin, fetch_end;
    int decision_pos, sprite_decision_pos;
    uint32_t had_bitplane_dma;
    // Shifter.
    int shifter_res, shifter_planes;
    int toscr_nbits, out_nbits, out_word_index;
    int delay_offset;
    int pf1_delay, pf2_delay, pf1_delay_applied, pf2_delay_applied;
    uint64_t fetched_word[8];
    unsigned __int128 plane_shift[8];
    uint32_t plane_out[8];
    // The chip bus's colour clocks: the next colour clock at which the display has work there
    // (0: look at the next one), and the chip RAM (masked addresses from read_lo, read_span
    // bytes) that the rest of the line's fetch may still read (read_span 0 while no fetch
    // runs). The colour clock the bus's steps have reached is the bus's (chip_bus.stepped_clock).
    int cc_next;
    uint32_t read_lo, read_span;
};
// Written only by this component's functions. Read where a register's value decides what
// another part does on its own path: the line records (the BPLCON values at line start, the
// window state), the sprites (the fetch start and the vertical window in every DMA slot,
// BPLCON0/BPLCON3), the register space and the beam (BPLCON0, BPLCON2, the vertical window,
// the fetch mode), and the tests.
extern bitplane_state bpl;
// Stretches fetched by the bulk shortcut so far (counted for the tests).
uint32_t bulk_fetch_count();

// Display-window update, fetch-start decision and bitplane fetch up to hpos.
void display_catch_up(int hpos);
// The fetch-start decision alone.
void decide_fetch_start(int hpos);
// The vertical window update and the fetch-start decision (with the sprite DMA before the
// fetch starts, the sprite slot at hpos included) up to hpos, without the fetch: what a step
// that looks back over the line's colour clocks up to hpos needs to know of the slots there.
void display_decide(int hpos);
// The fetch-start decisions of the colour clocks first, first + 2, ... up to last, with what
// each does, as if each were taken in turn (the copper's cycles that a waiting copper passes in
// one step); in at most two decisions.
void decide_fetch_start_over(int first, int last);

// The display's share of one colour clock of the chip bus, when hpos has reached cc_next: the
// vertical window, the fetch-start decision (with the sprite DMA before the fetch starts, the
// sprite slot at hpos included, so that it is the sprite's before anyone tests it) and,
// on the line of the last DMA or fetch-window change and the line after it, the fetch up to
// hpos. Other lines are fetched when something looks at the fetch or changes what it reads:
// a register access, a chip RAM write into what the line has still to fetch, the line end.
void display_colour_clock(int hpos);
// Brings the display up to the chip bus's last colour clock: a fetch that lags behind, or
// before the fetch starts the decision with its sprite DMA (display_sync_slow when there is
// something to do).
void display_sync_slow(int stepped);
// The vertical window closed (every chipset reset, a restore's too).
inline void display_window_close() { bpl.display_window_open = 0; }
// What the display does at the chip bus's colour clocks may have changed: the next colour
// clock looks again.
inline void display_wake()
{
    bpl.cc_next = 0;
    chip_bus_wake();
}
// The colour clock of the current line that the chip bus's steps have reached; negative
// while none has.
inline int display_stepped_pos()
{
    return static_cast<int32_t>(chip_bus.stepped_clock - event_table[EV_HSYNC].previous) >> COLOUR_CLOCK_SHIFT;
}
inline void display_sync()
{
    int stepped = display_stepped_pos();
    if (bpl.fetch_state != fetch_not_started
            ? bpl.fetch_pos < stepped
            : bpl.sprite_decision_pos < stepped && bpl.sprite_decision_pos <= 52)
        display_sync_slow(stepped);
}
// display_decide for a step that looks back over the line's colour clocks up to hpos (the
// blitter's), where neither the decisions nor the chip bus's colour clocks have reached hpos:
// once the fetch has started there is nothing left to decide.
[[gnu::always_inline]] inline void display_decide_to(int hpos)
{
    if (bpl.fetch_state == fetch_not_started && bpl.decision_pos < hpos && display_stepped_pos() < hpos)
        display_decide(hpos);
}
// A chip RAM write of up to four bytes from addr: a fetch that lags behind and still has to
// read there is brought up first (read_lo lies three bytes below the lowest address read).
inline void display_chip_write(uint32_t addr)
{
    if ((addr & mem.chip_ram_mask) - bpl.read_lo < bpl.read_span)
        display_sync();
}
// 0 when bitplane DMA leaves colour clock pos of the current line free, else the plane
// fetched there.
int bitplane_slot_owner(int pos);
// The colour clocks of the current line at which bitplane DMA may fetch, [lo, hi), and the
// fetch pattern that says which plane each one fetches: a value that stays true while the
// fetch's state does not change (a caller may hold it over such colour clocks).
struct bitplane_slot_window {
    int lo, hi, origin, mask;
    const uint8_t *pattern;
    // 0 when colour clock pos is free of bitplane DMA, else the plane fetched there.
    [[gnu::always_inline]] int owner(int pos) const
    {
        if (pos < lo || pos >= hi)
            return 0;
        int plane = pattern[(pos - origin) & mask];
        // A plane count beyond the active slots fetches nothing: the bus stays free.
        return plane == SLOT_NOT_FETCHABLE ? 0 : plane;
    }
};
// The window as the fetch stands: empty before the fetch starts; from the fetch origin up to
// the fetch end, and once the fetch has ended (fetch_end_state 3) not past the playfield's
// end. The slots are computed from the fetch's start, not from the playfield's, which the
// fetch loop sets only once it has loaded plane 1: a step that looks back at colour clocks
// the fetch has since passed (the blitter brought up to a register access or the line end)
// sees the first pattern's slots as the fetch's, as a step at each colour clock does.
[[gnu::always_inline]] inline bitplane_slot_window bitplane_slots()
{
    if (bpl.fetch_state == fetch_not_started)
        return {0, 0, 0, 0, nullptr};
    int hi = bpl.fetch_end;
    if (bpl.fetch_end_state == 3)
        hi = std::min(hi, line_records.line_in_progress.playfield_end);
    return {bpl.fetch_origin, hi, bpl.fetch_origin, bpl.pattern_length - 1, bpl.current_pattern};
}
// bitplane_slot_owner inline, for the chip bus's slot tests.
[[gnu::always_inline]] inline int bitplane_slot_owner_inline(int pos) { return bitplane_slots().owner(pos); }
// Recomputes the window limits and the effective DDF values.
void compute_display_window();
// Brings the horizontal window state and the line's window_first/window_last up to hpos.
void update_window_state(int hpos);
// Starts the line's fetch at colour clock start (decided at hpos).
void start_bitplane_dma(int hpos, int start);

void write_diwstrt(int hpos, uint16_t value);
void write_diwstop(int hpos, uint16_t value);
void write_diwhigh(int hpos, uint16_t value);
void write_ddfstrt(int hpos, uint16_t value);
void write_ddfstop(int hpos, uint16_t value);
void write_bplpth(int hpos, uint16_t value, int plane);
void write_bplptl(int hpos, uint16_t value, int plane);
void write_bpl1mod(int hpos, uint16_t value);
void write_bpl2mod(int hpos, uint16_t value);
void write_bplcon0(int hpos, uint16_t value);
void write_bplcon1(int hpos, uint16_t value);
void write_bplcon2(int hpos, uint16_t value);
void write_bplcon3(int hpos, uint16_t value);
void write_bplcon4(int hpos, uint16_t value);
void write_bpl1dat(int hpos, uint16_t value);
void write_fmode(int hpos, uint16_t value);

// DMACON changed BPLEN or DMAEN: the line is noted and bitplane DMA may start at hpos.
void bitplane_dma_changed(int hpos);
// Builds the fetch tables for the chipset mask in force (start-up, chipset change).
void build_fetch_patterns();
// Chipset reset: BPLCON0 0, BPLCON3 0x0C00, BPLCON4 0x0011, FMODE 0, the window and fetch
// positions recomputed, the vertical window closed.
void bitplanes_reset();
// Line start: the vertical window updated, fetch not started, decisions from -1, the
// shifter cleared.
void bitplanes_line_start();
// Frame start: the horizontal window closed, no bitplane DMA carried over.
void bitplanes_frame_start();
// The first fetch position of the line, the estimated first colour clock after its last
// fetch, the fetch unit's length and the free cycles per fetch unit of its fetch pattern
// (blitter slowdown).
void bitplane_line_fetch_info(int *first, int *last, int *unit_length, int *free_per_unit);
// "CHIP" chunk words: DIWSTRT, DIWSTOP, DDFSTRT, DDFSTOP (0x08E-0x094; the DDF values restored
// with the bits their writes keep on the chipset in force); BPL1PT-BPL8PT, BPLCON0-BPLCON3,
// BPL1MOD, BPL2MOD and BPLCON4 (0x0E0-0x10C; pointers and modulos restored even); DIWHIGH
// (0x1E4, bit 15 set when it was written since reset); FMODE (0x1FC). A restore stores the
// values without a register write.
void describe_window_and_fetch_registers(state_io &io);
void describe_bitplane_registers(state_io &io);
void describe_diwhigh(state_io &io);
void describe_fmode(state_io &io);
