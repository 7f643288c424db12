// Bitplane DMA fetch, shifter, display window and BPLCON registers: the entries the register
// space, the DMA control and the line handler use.
#pragma once
#include <cstdint>

extern uint16_t bplcon0, bplcon1, bplcon2, bplcon3, bplcon4;
extern uint16_t fmode;
// The vertical display window is open on the current line.
extern uint32_t vertical_window_open;

constexpr uint16_t BPLCON0_ERSY = 0x0002;
constexpr uint16_t BPLCON0_LACE = 0x0004;
constexpr uint16_t BPLCON0_LPEN = 0x0008;

// Display-window update, fetch-start decision and bitplane fetch up to hpos.
void display_catch_up(int hpos);
// The vertical window update and the fetch-start decision alone.
void decide_fetch_start(int hpos);
// 0 when bitplane DMA leaves colour clock pos of the current line free, else the plane
// fetched there.
int bitplane_slot_owner(int pos);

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
void write_fmode(uint16_t value);

// DMACON changed BPLEN or DMAEN: the line is noted and bitplane DMA may start at hpos.
void bitplane_dma_changed(int hpos);
// Rebuilds the fetch tables for the chipset mask in force and runs the beam set-up.
void rebuild_fetch_patterns();
// Builds the fetch tables once at start-up.
void build_fetch_patterns();
// Chipset reset: BPLCON0 0, BPLCON3 0x0C00, BPLCON4 0x0011, FMODE 0, the window and fetch
// positions recomputed, the vertical window closed.
void bitplanes_reset();
// The first and last fetch positions of the line, the fetch unit's length and the free
// cycles per fetch unit of its fetch pattern (blitter slowdown).
void bitplane_line_fetch_info(int *first, int *last, int *unit_length, int *free_per_unit);
