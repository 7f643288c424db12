// The cycle-exact CPU bus: the colour-clock step that keeps the copper, the bitplane fetch
// and the blitter current while the CPU spends its time, and the CPU's share of the line's
// DMA slot map.
// Entry points: cpu_chip_read_wait and cpu_chip_write_wait (the CPU's accesses to chip RAM
// and 0xC00000-0xDFFFFF), step_cycle_exact (CPU time spent in colour clocks), and ce_bus
// (newcpu.h), which it fills in for the CPU core.
#include "chipbus.h"

#include <algorithm>
#include <climits>

#include "beam.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipset.h"
#include "copper.h"
#include "cpu-handlers/cpu_cycle_exact.h"
#include "custom.h"
#include "events.h"
#include "irq_dma.h"
#include "line_handler.h"
#include "memory.h"
#include "newcpu.h"
#include "pacing.h"

chip_bus_state chip_bus;

// The core's exception processing and prefetch loads reach the cycle-exact 68000's bus
// through ce_bus.
static const struct ce_bus_install {
    ce_bus_install() { ce_bus = {ce_read_word, ce_write_word, step_cycle_exact}; }
} ce_bus_installed;

namespace {


// The mark byte of hpos; a position past the map (a line longer than HTOTAL allows) holds
// no DMA.
inline uint8_t slot_byte(int hpos)
{
    return static_cast<unsigned>(hpos) < LINE_DMA_SLOTS ? chip_bus.line_dma_slots[hpos] : 0;
}

// The clock half of a colour clock: the last line's hold while the host is ahead of the
// frame's deadline, else 512 units with every due event run on the way.
[[gnu::always_inline]] inline void clock_step() { advance_chipset_clock(COLOUR_CLOCK_UNITS); }

// One colour clock with the copper and the display brought up to the new position; answers
// that position. Each DMA user is one comparison when it has nothing to do: the copper's next
// cycle (a waiting copper's is the first that can end the wait), the display's next colour
// clock with work (the fetch start, the sprite slots, a line whose fetch runs at every colour
// clock).
[[gnu::always_inline]] inline int colour_clock_step()
{
    clock_step();
    int hpos = current_hpos();
    if (event_table[EV_COPPER].active) {
        event_disarm(EV_COPPER);
        run_copper_to_hpos(hpos);
    } else if (cop_state.copper_active && hpos >= cop_state.hpos) {
        run_copper_to_hpos(hpos);
    }
    if (hpos >= bpl.cc_next)
        display_colour_clock(hpos);
    chip_bus.stepped_clock = cycle_clock;
    return hpos;
}

[[gnu::always_inline]] inline void blitter_step(int hpos)
{
    if (blt.blitter_state != BLT_idle)
        blitter_cycle_step(hpos);
}

// quiet_end from the positions at which the copper and the display next have work (the
// line end at the latest); the clock itself while the copper's event is armed or the frame's
// last line is held. A busy blitter is tested apart (chip_bus_quiet). With the speed
// shortcuts off the display has work at every colour clock (display_colour_clock), so
// quiet_end is never more than a colour clock ahead and no stretch is quiet.
void update_quiet_end()
{
    if (pacing.frame_last_line_flag || event_table[EV_COPPER].active) {
        chip_bus.quiet_end = cycle_clock;
        return;
    }
    int n = std::min(bpl.cc_next, static_cast<int>(beam_cck_per_line()));
    if (cop_state.copper_active)
        n = std::min(n, cop_state.hpos);
    chip_bus.quiet_end = event_table[EV_HSYNC].previous + COLOUR_CLOCK_UNITS * static_cast<uint32_t>(std::max(n, 0));
}

// Of the next max colour clocks, how many pass with nothing but the clock (before the next
// event and quiet_end, the blitter idle). The colour clock after them is a full step.
inline uint32_t quiet_colour_clocks(uint32_t max)
{
    if (max <= 1 || blt.blitter_state != BLT_idle)
        return 0;
    uint32_t to_event = next_event_time - cycle_clock;
    int32_t to_quiet_end = static_cast<int32_t>(chip_bus.quiet_end - cycle_clock);
    if (to_event == 0 || to_quiet_end <= 0)
        return 0;
    uint32_t to = std::min(to_event, static_cast<uint32_t>(to_quiet_end));
    return std::min(max - 1, (to - 1) / COLOUR_CLOCK_UNITS);
}

// One colour clock: when neither an event nor the copper nor the display has work in it, the
// clock alone (the same as a full step then); otherwise the full step, and quiet_end afresh.
// A busy blitter is stepped by the caller either way.
[[gnu::always_inline]] inline int colour_clock_advance()
{
    if (chip_bus_dma_quiet(COLOUR_CLOCK_UNITS)) {
        event_clock_pass(COLOUR_CLOCK_UNITS);
        chip_bus.stepped_clock = cycle_clock;
        return current_hpos();
    }
    int hpos = colour_clock_step();
    update_quiet_end();
    return hpos;
}

} // namespace

// Waits for a colour clock that neither DMA nor the bitplane fetch uses and takes it for
// the CPU. A pending quit, reset or break ends the wait: the CPU then takes the colour clock
// it is at, so that the instruction can end and the run loop act on the request.
void chip_bus_take_slot()
{
    // quiet_end is valid as it stands (a wake puts it behind the clock, and the first step is
    // then a full one that computes it afresh).
    run_deferred_work();
    int hpos;
    for (;;) {
        // Busy slots in a quiet stretch pass in one step, up to the next free one.
        if (uint32_t quiet = quiet_colour_clocks(UINT32_MAX); quiet > 0 && !cpu_request_pending()) {
            int h = current_hpos() + 1;
            uint32_t busy = 0;
            while (busy < quiet && !chip_bus_slot_free(h + static_cast<int>(busy)))
                busy++;
            event_clock_pass(busy * COLOUR_CLOCK_UNITS);
            chip_bus_stepped_to(cycle_clock);
        }
        bool blitter_priority = dma_channel_on(DMAF_BLTPRI);
        uint32_t before = cycle_clock;
        hpos = colour_clock_advance();
        int owner = bitplane_slot_owner_inline(hpos);
        if (blt.blitter_state != BLT_idle) {
            // Without blitter priority a CPU held back three colour clocks takes a free slot
            // before the blitter can claim it.
            if (!blitter_priority && chip_bus.cpu_wait_count > 2 && slot_byte(hpos) == 0 && owner == 0)
                break;
            blitter_cycle_step(hpos);
            if (dma_channel_on(DMAF_BLTEN))
                chip_bus.cpu_wait_count++;
        }
        if (slot_byte(hpos) == 0 && owner == 0)
            break;
        if (cpu_request_pending())
            break;
        // The last line's hold kept the beam where it is: the host waits for real time
        // instead of the loop spinning on the hold.
        if (cycle_clock == before)
            wait_for_frame_deadline();
    }
    chip_bus.cpu_wait_count = 0;
    if (hpos < LINE_DMA_SLOTS)
        chip_bus_mark_slot(hpos, SLOT_CPU);
    update_quiet_end();
}

void step_colour_clocks(int32_t units)
{
    run_deferred_work();
    uint32_t clocks = (static_cast<uint32_t>(units) + COLOUR_CLOCK_UNITS - 1) / COLOUR_CLOCK_UNITS;
    while (clocks > 0) {
        if (blt.blitter_state != BLT_idle) {
            // The blitter works at every colour clock, the others only where they have work:
            // the colour clocks that are the blitter's alone pass in its own loop.
            if (uint32_t k = blitter_quiet_colour_clocks(clocks); k > 0) {
                clocks -= k;
                continue;
            }
            clocks--;
            blitter_cycle_step(colour_clock_advance());
            continue;
        }
        // The quiet colour clocks pass in one step, with the same results as one at a time.
        uint32_t quiet = quiet_colour_clocks(clocks);
        event_clock_pass(quiet * COLOUR_CLOCK_UNITS);
        chip_bus_stepped_to(cycle_clock);
        clocks -= quiet + 1;
        blitter_step(colour_clock_step());
        update_quiet_end();
    }
}
