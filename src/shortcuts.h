// The one switch for the machine's speed shortcuts: skips, batches, cached decisions,
// deferred steps and direct host pointers. With it set every step runs as written, one at a
// time; the comparison runs of the tests and tools set it to check that a shortcut changes
// nothing that can be observed. Not a user setting.
//
// The shortcuts and where each is turned off:
//   quiet colour clocks passed in one step (step_cycle_exact, step_colour_clocks' batch,
//     chip_bus_slot's slot taken at once and its direct chip RAM access, chip_bus_take_slot's
//     busy stretch, colour_clock_advance, blitter_quiet_colour_clocks): all need
//     chip_bus.quiet_end more than a colour clock ahead of the clock, which it never is while
//     the display has work at every colour clock (display_colour_clock, below);
//   the cycle-exact blitter's colour clocks left behind the clock: blitter_defer_begin;
//   the display's colour-clock share only at the colour clocks where it has work, the fetch at
//     every colour clock only on the lines of a DMA or window change, the sprite decisions
//     only after the sprite slots: display_colour_clock (bitplanes.cpp) looks at every colour
//     clock of every line;
//   the plane count, resolution and delays taken only by the writes that change them:
//     fetch_loop takes them at every catch-up;
//   the bulk fetch: bulk_fetch;
//   the sprite slots without sprite DMA taking each sprite's line decisions once:
//     sprite_dma_to_hpos;
//   the CPUs' plain-memory pointers (bank_access, the cycle-exact 68000's ROM and fast RAM
//     path) and the prefetch model's plain PC block: set_slot (memory.cpp) gives no slot a
//     plain pointer, so no PC block becomes plain;
//   audio's sample-clock steps in one loop while no channel has an event: audio_catch_up.
// Not shortcuts: the run loops' one-comparison clock advance (exactly advance_chipset_clock
// whenever it is taken, as no event and no last-line hold can fall within it), the chip bus's
// test of the copper's next cycle (run_copper_to_hpos does nothing before it), and the
// shifter's pending pixels kept across a partial catch-up (output there, they would make the
// flush's extent depend on where the catch-up fell; see fetch_loop).
#pragma once

// Read where a shortcut is chosen (one load); written only through set_speed_shortcuts_off
// (custom.h), between machine runs.
extern bool speed_shortcuts_off;
