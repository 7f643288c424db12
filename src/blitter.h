// The blitter: the entries the register space, the DMA control and the line handler use.
#pragma once
#include <cstdint>

// 0 idle, 1 started without DMA, other values working.
extern int32_t blitter_state;
extern uint32_t blitter_zero_flag;

// Handler of event slot 4.
void blitter_event_handler();
// Brings the cycle-exact blitter up to hpos.
void blitter_cycle_step(int hpos);
// Idle bus cycles the CPU may use while the blitter has priority (0 when none).
int blitter_nasty_wait();
// A write to one of the blitter's registers (offsets 0x040-0x074).
void blitter_register_write(int hpos, uint32_t offset, uint16_t value);
// The blitter's line slowdown from the line's bitplane fetch.
void blit_slowdown(int first_fetch, int last_fetch, int plane_cycles);
void build_blit_tables();
// Chipset reset: the blitter becomes idle.
void blitter_reset();
