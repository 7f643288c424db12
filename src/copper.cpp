// The copper: a state machine advanced one copper cycle (two colour clocks) at a time. It is
// never scheduled; register accesses, the CPU loops (COPPER_CATCH_UP_DUE) and the line end bring
// it up to the beam before anything could see what it did.
// Entry points: run_copper_to_hpos and sync_copper (the catch-ups), restart_copper (COPJMPx,
// the frame restart), copper_line_start, copper_dma_switched and copper_blitter_done (the
// beam, DMACON, the blitter), copper_decide_passed_cycles (the fetch-start decision), the
// write_cop* register handlers, and the CHIP-chunk functions
// describe_copper_pointers and describe_copcon; copper_handler is its event slot's
// handler (never armed). Its state is cop_state.
#include "copper.h"

#include <algorithm>

#include "beam.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipbus.h"
#include "custom.h"
#include "debug.h"
#include "events.h"
#include "log.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "shortcuts.h"
#include "sprites.h"

copper_state cop_state;
// The SKIP message was logged (once a run).
static uint32_t skip_warned;

// Registers a MOVE writes two colour clocks late: every offset but these ranges.
struct write_delay_table {
    uint8_t delayed[256];
    constexpr write_delay_table() : delayed()
    {
        for (auto &d : delayed)
            d = 1;
        constexpr uint16_t immediate[][2] = {
            {0x000, 0x006}, {0x020, 0x022}, {0x028, 0x02E}, {0x040, 0x074}, {0x080, 0x096}, {0x0A0, 0x0A2},
            {0x0B0, 0x0B2}, {0x0C0, 0x0C2}, {0x0D0, 0x0D2}, {0x0E0, 0x0FE}, {0x102, 0x10A}, {0x120, 0x17E},
        };
        for (const auto &r : immediate) {
            for (int o = r[0]; o <= r[1]; o += 2)
                delayed[o >> 1] = 0;
        }
    }
};
static constexpr write_delay_table copper_write_delayed;

static inline bool copper_dma_on()
{
    return dma_channel_on(DMAF_COPEN);
}

static inline void copper_sleep()
{
    cop_state.copper_active = 0;
    m68k.special_flags &= ~COPPER_CATCH_UP_DUE;
}

static inline void copper_wake()
{
    chip_bus_wake();
    cop_state.copper_active = 1;
    m68k.special_flags |= COPPER_CATCH_UP_DUE;
}

// Wakes the copper when copper DMA is on; the CPU loops' flag is left to an armed slot.
static inline void copper_wake_with_dma()
{
    if (!copper_dma_on())
        return;
    chip_bus_wake();
    cop_state.copper_active = 1;
    if (!event_table[EV_COPPER].active)
        m68k.special_flags |= COPPER_CATCH_UP_DUE;
}

// Offsets below the limit stop the copper: 0x80, or with COPCON's danger bit 0x40 (nothing
// on AGA).
static inline uint32_t danger_limit()
{
    if (!(cop_state.copcon & 2))
        return 0x80;
    return (current_prefs.chipset & CHIPSET_AGA) ? 0 : 0x40;
}

// The beam's line as the current WAIT or SKIP compares it: bit 7 always, bits 0-6 as the
// instruction's mask keeps them. Taken from the beam at every test.
static inline int compare_line(uint16_t i2)
{
    return static_cast<int>(beam_line() & (((i2 >> 8) & 0x7Fu) | 0x80u));
}

static inline void set_compare(copper_state &s)
{
    s.vcmp = (s.i1 >> 8) & ((s.i2 >> 8) | 0x80);
    s.hcmp = s.i1 & s.i2 & 0xFE;
}

// The blitter's busy bit as DMACONR shows it.
static inline bool blitter_busy()
{
    return dmaconr_value() & DMAF_BBUSY;
}

static inline void record_instruction(int c)
{
    if (debugger.copper_recording)
        copper_debug_record(cop_state.instr_end - 4, c, static_cast<int>(beam_line()));
}

// Reads the word at ip in cycle c, marking the cycle as the copper's.
static inline uint16_t fetch_word(int c)
{
    uint16_t w = chip_dma_read(cop_state.ip);
    cop_state.ip += 2;
    if (c < LINE_DMA_SLOTS)
        chip_bus_mark_dma_slot(c, SLOT_COPPER);
    return w;
}

// Executes the current MOVE at colour clock c.
static void copper_move(int c)
{
    copper_state &s = cop_state;
    record_instruction(c);
    uint32_t r = s.i1 & 0x1FE;
    if (r < danger_limit()) {
        // A protected register: the copper stops and the register keeps its value.
        s.state = COP_stop;
        copper_sleep();
        return;
    }
    if (r == 0x088 || r == 0x08A) {
        s.state = COP_jump_move;
        s.ip = r == 0x088 ? s.cop1lc : s.cop2lc;
        return;
    }
    custom_register_write(c, s.i1, s.i2, 0);
    if (r >= 0x140 && r < 0x180 && c + 1 >= 21 && c + 1 <= 52)
        sprite_dma_to_hpos(c + 1);
}

// The copper stands at hpos with every cycle before it stepped.
static inline void copper_set_position(copper_state &s, int hpos)
{
    s.hpos = hpos;
    s.passed_from = s.passed_to = 0;
}

// The fetch-start decisions of the cycles a wait passed in one step, up to end (exclusive).
// Once the line's fetch has started they decide nothing.
static void decide_passed_cycles(copper_state &s, int end)
{
    if (bpl.fetch_state != fetch_not_started) {
        s.passed_from = s.passed_to;
        return;
    }
    const int to = std::min(end, s.passed_to), from = s.passed_from;
    if (to <= from)
        return;
    // Marked taken first: the decisions below then find none left before them.
    s.passed_from = to;
    decide_fetch_start_over(from, to - 2);
}

void copper_decide_passed_cycles(int hpos) { decide_passed_cycles(cop_state, (hpos & ~1) + 2); }

// A cycle the copper may use for a fetch or a WAIT test: not the line's last colour clock,
// not taken by bitplane DMA.
static inline bool cycle_free(int c, int len)
{
    return c + 1 < len && !bitplane_slot_owner(c);
}

void run_copper_to_hpos(int until)
{
    copper_state &s = cop_state;
    const int len = static_cast<int>(beam_cck_per_line());
    // The last colour clock of the line is the last cycle: a line of even length has no
    // copper cycle at its length.
    const int end = (std::min(until, len - 1) & ~1) + 2;
    // WAIT and SKIP are evaluated only while c + 2 lies below this.
    const int eval_end = len & ~1;
    if (s.passed_from < s.passed_to) [[unlikely]]
        decide_passed_cycles(s, end);
    int c = s.hpos;
    for (; c < end; c += 2) {
        decide_fetch_start(c);

        switch (s.state) {
        case COP_jump_delay: s.state = COP_ready; break;
        case COP_read1_wr_in4: s.state = COP_write; break;
        case COP_write:
        case COP_read2_wr_in2:
            s.state = s.state == COP_write ? COP_ready : COP_read2;
            copper_move(c);
            if (!s.copper_active) {
                s.hpos = c;
                return;
            }
            break;
        case COP_wait_in2: s.state = COP_wait_in1; break;
        case COP_wait_in1: s.state = COP_wait_start; break;
        case COP_skip_in2: s.state = COP_skip_in1; break;
        case COP_skip_in1: s.state = COP_skip; break;
        case COP_jump_move: s.state = COP_jump_delay; break;
        default: break;
        }

        if (s.pending_jump) {
            s.ip = s.pending_jump == 1 ? s.cop1lc : s.cop2lc;
            s.pending_jump = 0;
        }

        switch (s.state) {
        case COP_write:
        case COP_ready:
            if (!cycle_free(c, len))
                break;
            s.fetched_first = fetch_word(c);
            s.state = s.state == COP_ready ? COP_read2 : COP_read2_wr_in2;
            break;
        case COP_read2:
            if (!cycle_free(c, len))
                break;
            s.fetched_second = fetch_word(c);
            if (s.skip_next) {
                s.state = COP_ready;
                s.skip_next = 0;
                break;
            }
            s.instr_end = s.ip;
            s.i1 = s.fetched_first;
            s.i2 = s.fetched_second;
            if (!(s.i1 & 1))
                s.state = copper_write_delayed.delayed[(s.i1 & 0x1FE) >> 1] ? COP_read1_wr_in4 : COP_write;
            else
                s.state = (s.i2 & 1) ? COP_skip_in2 : COP_wait_in2;
            break;
        case COP_wait_start:
            if (c + 2 >= eval_end)
                break;
            set_compare(s);
            s.state = COP_wait;
            if (s.i1 == 0xFFFF && s.i2 == 0xFFFE) {
                // The end of the list.
                s.state = COP_stop;
                copper_sleep();
                s.hpos = c + 2;
                return;
            }
            if (compare_line(s.i2) < s.vcmp) {
                // A later line: the re-arm test at a line start resumes the wait.
                copper_sleep();
                s.hpos = c + 2;
                return;
            }
            [[fallthrough]];
        case COP_wait: {
            if (!speed_shortcuts_off && compare_line(s.i2) == s.vcmp && c + 2 < s.hcmp) {
                // No cycle before hcmp - 2 ends the wait (the position compared is at most
                // c + 2): the copper's next cycle is that one. The cycles passed keep their
                // fetch-start decisions, those up to end now, the others at the catch-ups
                // that reach them.
                const int wake = s.hcmp - 2;
                if (wake >= end) {
                    s.hpos = s.passed_to = wake;
                    s.passed_from = c + 2;
                    decide_passed_cycles(s, end);
                    return;
                }
                decide_fetch_start_over(c + 2, wake - 2);
                c = wake - 2;
                break;
            }
            if (!cycle_free(c, len))
                break;
            int vp = compare_line(s.i2);
            int hp = (c + 2) & s.i2 & 0xFE;
            if (vp == s.vcmp && hp < s.hcmp)
                break;
            if (!(s.i2 & 0x8000)) {
                blitter_cycle_step(c);
                if (blitter_busy()) {
                    s.state = COP_wait_blitter;
                    copper_sleep();
                    s.hpos = c + 2;
                    return;
                }
            }
            record_instruction(c);
            s.state = COP_ready;
            break;
        }
        case COP_skip: {
            if (c + 2 >= eval_end)
                break;
            if (!skip_warned) {
                log_message("Program uses Copper SKIP instruction.\n");
                skip_warned = 1;
            }
            set_compare(s);
            int vp = compare_line(s.i2);
            int hp = (c + 2) & s.i2 & 0xFE;
            if (vp > s.vcmp || (vp == s.vcmp && hp >= s.hcmp)) {
                if (s.i2 & 0x8000) {
                    s.skip_next = 1;
                } else {
                    blitter_cycle_step(c);
                    s.skip_next = !blitter_busy();
                }
            }
            // The next instruction is looked at, not fetched: a WAIT or SKIP is never skipped.
            uint16_t next = chip_dma_read(s.ip);
            if (next & 1)
                s.skip_next = 0;
            s.state = COP_ready;
            record_instruction(c);
            if (s.skip_next && (next & 0x1FEu) < danger_limit()) {
                s.state = COP_stop;
                copper_sleep();
                s.hpos = c + 2;
                return;
            }
            break;
        }
        default: break;
        }
    }
    s.hpos = c;
}

void sync_copper()
{
    run_deferred_work();
    if (cop_state.copper_active)
        run_copper_to_hpos(current_hpos());
    else
        m68k.special_flags &= ~COPPER_CATCH_UP_DUE;
}

void copper_handler()
{
    m68k.special_flags |= COPPER_CATCH_UP_DUE;
    event_disarm(EV_COPPER);
}

// Slot 1 is the copper's.
static const event_registration copper_event(EV_COPPER, copper_handler);

void restart_copper(int jump)
{
    copper_state &s = cop_state;
    if (event_table[EV_COPPER].active) {
        event_disarm(EV_COPPER);
        schedule_next_event();
    }
    m68k.special_flags &= ~COPPER_CATCH_UP_DUE;
    s.skip_next = 0;
    int was_pending = s.pending_jump;
    if (was_pending == 0)
        s.saved_state = s.state;
    s.state = COP_ready;
    s.vpos = beam_line();
    copper_set_position(s, current_hpos() & ~1);
    s.copper_active = 0;
    s.pending_jump = jump;
    if (copper_dma_on())
        copper_wake();
    else if (was_pending != 0 && was_pending != jump && s.saved_state == COP_wait)
        s.state = COP_stop;
}

// The re-arm test: answers 1 when the copper is to run (not stopped, not waiting for the
// blitter, not waiting for a line not yet reached).
static int copper_rearm_test()
{
    const copper_state &s = cop_state;
    if (s.state == COP_stop || s.state == COP_wait_blitter)
        return 0;
    if (s.state == COP_wait && compare_line(s.i2) < s.vcmp)
        return 0;
    return 1;
}

void copper_dma_switched(int hpos, bool on)
{
    event_disarm(EV_COPPER);
    copper_sleep();
    if (on && copper_rearm_test()) {
        // The copper goes on from now, not from where it stood when DMA went off; of the
        // cycles a wait passed in one step, those from now on still decide.
        cop_state.hpos = std::max(cop_state.hpos, hpos & ~1);
        cop_state.passed_from = std::max(cop_state.passed_from, hpos & ~1);
        copper_wake();
    }
}

void copper_line_start()
{
    copper_set_position(cop_state, 0);
    copper_sleep();
    if (copper_rearm_test())
        copper_wake_with_dma();
}

void copper_frame_restart()
{
    restart_copper(1);
}

void copper_reset()
{
    copper_state &s = cop_state;
    s.state = COP_stop;
    s.pending_jump = 0;
    s.skip_next = 0;
    copper_set_position(s, 0);
    copper_sleep();
}

void copper_blitter_done()
{
    copper_state &s = cop_state;
    if (s.state != COP_wait_blitter)
        return;
    copper_sleep();
    s.state = COP_wait_in1;
    copper_set_position(s, current_hpos() & ~1);
    s.vpos = beam_line();
    copper_wake_with_dma();
}

void write_coplc(int list, int high, uint16_t value)
{
    uint32_t &lc = list == 0 ? cop_state.cop1lc : cop_state.cop2lc;
    lc = high ? (lc & 0xFFFF) | (static_cast<uint32_t>(value) << 16) : (lc & 0xFFFF0000u) | (value & 0xFFFEu);
}

void write_copjmp(int, int list)
{
    restart_copper(list + 1);
}

void write_copcon(uint16_t value)
{
    cop_state.copcon = value;
}

uint32_t copper_list_address(int kind)
{
    switch (kind) {
    case 1: return cop_state.cop1lc;
    case 2: return cop_state.cop2lc;
    case -1: return cop_state.ip;
    default: return 0;
    }
}

void describe_copper_pointers(state_io &io)
{
    io.u32(cop_state.cop1lc, ~1u);
    io.u32(cop_state.cop2lc, ~1u);
}

void describe_copcon(state_io &io)
{
    const uint32_t copcon = io.value_u16(cop_state.copcon);
    if (io.restoring())
        write_copcon(static_cast<uint16_t>(copcon));
}
