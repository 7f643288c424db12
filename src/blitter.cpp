// The blitter: its registers, the start, timing and end of a blit, the area blit engine with
// its fast routines, and line mode. The colour-clock blitter is in blitter_ce.cpp.
// Entry points: write_blitter_register (register writes 0x040-0x074), blitter_event_handler
// (event slot 4: a timed blit's end), blitter_nasty_wait (the CPU's idle cycles under BLTPRI),
// blit_slowdown (the line end's bitplane fetch), describe_blitter_registers
// (the registers' segment of "CHIP"), save_blitter_state /
// restore_blitter_state (the "BLIT" chunk), blitter_time_to_finish (the time a timed blit has
// left), build_blit_tables and blitter_reset (chipset start-up and reset). Its state is blt and
// blit_info; blit control's own state is file-static.
#include "blitter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "blitter_internal.h"
#include "chipset.h"
#include "copper.h"
#include "beam.h"
#include "events.h"
#include "irq_dma.h"
#include "log.h"
#include "missing.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"

blitter_regs blt;
blit_params blit_info;
uint32_t blit_mask_table[BLIT_MAX_WIDTH];
blit_routine blit_fast_table[2][256];

namespace {

// Blit control: the time of the blit under way, its slowdown, and the once-per-run warnings.
struct blit_control_state {
    uint32_t blit_start_time, blit_first_row_end;
    int blit_slowdown_pending;
    int blit_cycles_counted;
    // Time of a timed blit still to pass after the armed due time (a long blit is armed in
    // steps, each within the event clock's horizon).
    uint64_t blit_time_left;
    int weird_fill_warn = 1, fill_no_desc_warn = 1;
    // The cost of the last fetch for the blit's cycle pattern (its busy cycles and steady
    // length), with everything it was worked out from.
    struct {
        int fetch_start = -1, fetch_end = -1, unit_length = -1, free_per_unit = -1;
        int busy = -1, length = -1;
        int cost = 0;
    } blit_slowdown_cache;
};
blit_control_state control;

// Line mode between two pixels (the pixel position line_bit is among the registers).
struct blit_line_state {
    uint16_t line_texture, line_adat;
    int line_sign, line_single, line_dot_drawn;
};
blit_line_state line;

constexpr uint64_t BLIT_EVENT_STEP = 0x40000000;

// What a register write does to a running blit (blitter_sync_on_write).
enum sync_kind { SYNC_DATA = 0, SYNC_MODULO = 1, SYNC_CONTROL = 2 };

// The cycle diagrams: start-up length s, steady length n, the n steady codes, the s start-up
// codes. Codes: 0 idle, 1 A, 2 B, 3 C, 4 D, 5 fill, -1 bus cycle without access.
using diagram_row = int8_t[10];
const diagram_row blit_cycle_diagram[2][16] = {
    {
        {0, 2, 0, 0},
        {0, 2, 0, 4},
        {0, 3, 0, 3, 0},
        {2, 3, 0, 3, 4, 3, 0},
        {0, 3, 0, 2, 0},
        {2, 3, 0, 2, 4, 2, 0},
        {0, 4, 0, 2, 3, 0},
        {3, 4, 0, 2, 3, 4, 2, 3, 0},
        {0, 2, 1, -1},
        {2, 2, 1, 4, 1, 0},
        {0, 3, 1, 3, -1},
        {3, 3, 1, 3, 4, 1, 3, 0},
        {2, 3, 1, 2, -1, 1, 2},
        {3, 3, 1, 2, 4, 1, 2, 0},
        {0, 4, 1, 2, 3, -1},
        {4, 4, 1, 2, 3, 4, 1, 2, 3, 0},
    },
    {
        {0, 3, 0, 5, 0},
        {0, 3, 3, 5, 4},
        {0, 3, 0, 3, 0},
        {2, 3, 3, 5, 4, 3, 0},
        {0, 4, 0, 2, 5, 0},
        {3, 4, 0, 2, 5, 4, 2, 0, 0},
        {0, 4, 2, 3, 5, 0},
        {3, 4, 2, 3, 5, 4, 2, 3, 0},
        {0, 3, 1, 5, -1},
        {2, 3, 1, 5, 4, 1, 0},
        {0, 3, 1, 3, 5},
        {3, 3, 1, 3, 4, 1, 3, 0},
        {2, 4, 1, 2, 5, -1, 1, 2},
        {3, 4, 1, 2, 5, 4, 1, 2, 0},
        {0, 4, 1, 2, 3, -1},
        {4, 4, 1, 2, 3, 4, 1, 2, 3, 0},
    },
};
const diagram_row blit_line_diagram = {0, 4, 0, 3, 0, 4};


int steady_length() { return blt.blit_diagram ? blt.blit_diagram[1] : 2; }

int sign_extend_modulo(uint16_t v) { return static_cast<int16_t>(v & 0xFFFE); }

// ---- Minterms -------------------------------------------------------------------------------

// Which sources a minterm depends on.
constexpr bool minterm_uses_a(int m) { return ((m >> 4) & 0x0F) != (m & 0x0F); }
constexpr bool minterm_uses_b(int m) { return ((m >> 2) & 0x33) != (m & 0x33); }
constexpr bool minterm_uses_c(int m) { return ((m >> 1) & 0x55) != (m & 0x55); }

// ---- The fast routines ----------------------------------------------------------------------

constexpr uint8_t fast_minterms[] = {0x00, 0x0A, 0x2A, 0x30, 0x3A, 0x3C, 0x4A, 0x6A, 0x8A, 0x8C, 0x9A,
                                     0xA8, 0xAA, 0xB1, 0xCA, 0xCC, 0xD8, 0xE2, 0xEA, 0xF0, 0xFA, 0xFC};
constexpr bool minterms_distinct()
{
    for (std::size_t i = 0; i < std::size(fast_minterms); i++)
        for (std::size_t j = i + 1; j < std::size(fast_minterms); j++)
            if (fast_minterms[i] == fast_minterms[j])
                return false;
    return true;
}
static_assert(std::size(fast_minterms) * 2 == BLIT_FAST_ROUTINES && minterms_distinct(),
              "22 distinct minterms in two directions");

// A blit under way in the generic word loop: the four addresses, the masked A and raw B words
// carried into the next word, B's shifted word, and the D write still pending (of ddat).
struct blit_loop_state {
    uint32_t pa, pb, pc, pd;
    uint32_t prev_a, prev_b, b_value;
    uint32_t pending_addr;
    bool have_pending;
};
void blit_word_loop(blit_loop_state &s, blit_params &p, int channels, int rows);

// The word loop specialised to one minterm and direction: only the sources the minterm depends
// on are read, the D write stays one word late. The generic loop ends the blit; when an enabled
// channel is one the minterm ignores, or D is off, it takes over for the last row (the last two
// for one-word rows), as it reads every enabled channel and keeps every word's result: so the
// data registers, B's hold and ddat end as the generic loop alone would leave them.
template <int M, bool DESC>
void blit_fast(uint32_t pa, uint32_t pb, uint32_t pc, uint32_t pd, blit_params &p, int channels)
{
    constexpr bool UA = minterm_uses_a(M), UB = minterm_uses_b(M), UC = minterm_uses_c(M);
    constexpr int step = DESC ? -2 : 2;
    const bool ra = UA && (channels & 8), rb = UB && (channels & 4), rc = UC && (channels & 2);
    const bool wd = channels & 1;
    const int am = DESC ? -p.amod : p.amod, bm = DESC ? -p.bmod : p.bmod;
    const int cm = DESC ? -p.cmod : p.cmod, dm = DESC ? -p.dmod : p.dmod;
    const int ash = DESC ? p.a_shift_inv : p.a_shift, bsh = DESC ? p.b_shift_inv : p.b_shift;
    const int width = p.hblitsize, height = p.vblitsize;
    // With an enabled channel the minterm ignores, or without D (whose last word is still
    // ddat), the rows up to the last (the last two for one-word rows); otherwise all.
    constexpr int used = (UA ? 8 : 0) | (UB ? 4 : 0) | (UC ? 2 : 0) | 1;
    const int head_rows = (channels & ~used) != 0 || !wd ? std::max(height - (width == 1 ? 2 : 1), 0) : height;
    uint32_t prev_a = 0, prev_b = 0, b_value = p.bhold;
    uint16_t adat = p.adat, bdat = p.bdat, cdat = p.cdat;
    uint32_t pending_addr = 0, pending = 0, any = 0;
    bool have_pending = false;
    for (int y = 0; y < head_rows; y++) {
        for (int i = 0; i < width; i++) {
            uint32_t a_value = 0;
            if constexpr (UA) {
                uint32_t w = adat;
                if (ra) {
                    w = adat = chip_dma_read(pa);
                    pa += step;
                }
                uint32_t masked = w & blit_mask_table[i];
                a_value = blit_barrel_shift(DESC, prev_a, masked, ash);
                prev_a = masked;
            }
            if constexpr (UB) {
                if (rb) {
                    uint32_t w = bdat = chip_dma_read(pb);
                    pb += step;
                    b_value = blit_barrel_shift(DESC, prev_b, w, bsh);
                    prev_b = w;
                }
            }
            if constexpr (UC) {
                if (rc) {
                    cdat = chip_dma_read(pc);
                    pc += step;
                }
            }
            if (have_pending)
                chip_dma_write(pending_addr, static_cast<uint16_t>(pending));
            uint32_t d = minterm<M>(a_value, b_value, cdat);
            any |= d;
            if (wd) {
                have_pending = true;
                pending = d;
                pending_addr = pd;
                pd += step;
            }
        }
        if (ra)
            pa += am;
        if (rb)
            pb += bm;
        if (rc)
            pc += cm;
        if (wd)
            pd += dm;
    }
    if (any)
        p.zero_flag = 0;
    p.adat = adat;
    p.bdat = bdat;
    p.cdat = cdat;
    if (have_pending)
        p.ddat = static_cast<uint16_t>(pending);
    // The pointers of the channels the minterm ignores, which the rows so far left, to the
    // rows left.
    const auto rows_span = [&](int modulo) {
        return static_cast<uint32_t>(static_cast<int64_t>(head_rows) * (width * step + modulo));
    };
    if constexpr (!UA)
        pa += rows_span(am);
    if constexpr (!UB)
        pb += rows_span(bm);
    if constexpr (!UC)
        pc += rows_span(cm);
    blit_loop_state s{pa, pb, pc, pd, prev_a, prev_b, b_value, pending_addr, have_pending};
    blit_word_loop(s, p, channels, height - head_rows);
}

template <std::size_t... I>
void fill_fast_table(std::index_sequence<I...>)
{
    ((blit_fast_table[0][fast_minterms[I]] = &blit_fast<fast_minterms[I], false>), ...);
    ((blit_fast_table[1][fast_minterms[I]] = &blit_fast<fast_minterms[I], true>), ...);
}

// ---- Blit control ---------------------------------------------------------------------------

void arm_blit_event(uint64_t units)
{
    uint64_t now = std::min(units, BLIT_EVENT_STEP);
    control.blit_time_left = units - now;
    event_arm(EV_BLITTER, cycle_clock + static_cast<uint32_t>(now));
}

void blitter_sync_on_write(int hpos, sync_kind kind)
{
    if (blt.blitter_state == BLT_idle)
        return;
    if (!blt.blit_wait_warned && blitter_dma_on()) {
        blt.blit_wait_warned = 1;
        uint32_t pc = guest_pc(&m68k);
        if (!pc_in_rom_space(pc))
            log_message("warning: Program does not wait for blitter %p vpos=%d tc=%d\n",
                        reinterpret_cast<void *>(static_cast<uintptr_t>(pc)), static_cast<int>(beam_line()), 0);
    }
    if (blitter_ce_active()) {
        blitter_cycle_step(hpos);
        return;
    }
    if (!event_table[EV_BLITTER].active)
        log_message("FOO!!?\n");
    if (kind == SYNC_MODULO && static_cast<int32_t>(cycle_clock - control.blit_first_row_end) < 0)
        return;
    control.blit_time_left = 0;
    blitter_event_handler();
    schedule_next_event();
}

// How a write to the register at offset meets a running blit: the sync kind, or -1 for an
// offset that is no blitter register.
int register_sync_kind(uint32_t offset)
{
    if ((offset & 1) || offset < BLTCON0 || offset > BLTADAT || (offset > BLTDMOD && offset < BLTCDAT))
        return -1;
    if (offset <= BLTALWM || offset == BLTCON0L)
        return SYNC_CONTROL;
    if (offset >= BLTCMOD && offset <= BLTDMOD)
        return SYNC_MODULO;
    return SYNC_DATA;
}

// A BLTCON0 or BLTCON1 write: a new value is decoded for the running blit (what as for
// blit_setup); the value the register already holds changes nothing, also not the fill carry
// of the row under way.
void write_control(uint16_t &reg, uint16_t v, int what)
{
    if (reg == v)
        return;
    reg = v;
    blit_setup(what);
}

void write_pointer_half(uint32_t &pt, uint32_t offset, uint16_t v)
{
    if (offset & 2)
        pt = (pt & 0xFFFF0000u) | (v & 0xFFFEu);
    else
        pt = (pt & 0x0000FFFFu) | (static_cast<uint32_t>(v) << 16);
}

uint16_t shifted_bhold(uint16_t v)
{
    int shift = blt.bltcon1 >> 12;
    return static_cast<uint16_t>((blt.bltcon1 & 2) ? v << shift : v >> shift);
}

uint16_t rotate_right(uint16_t v, int n)
{
    n &= 15;
    return static_cast<uint16_t>((v >> n) | (v << ((16 - n) & 15)));
}

// ---- Line mode --------------------------------------------------------------------------

void line_horizontal_step(bool left)
{
    if (left) {
        if (blt.line_bit == 0) {
            blt.line_bit = 15;
            blt.bltcpt -= 2;
        } else {
            blt.line_bit--;
        }
    } else {
        if (blt.line_bit == 15) {
            blt.line_bit = 0;
            blt.bltcpt += 2;
        } else {
            blt.line_bit++;
        }
    }
}

void line_vertical_step(bool up)
{
    blt.bltcpt += up ? -blit_info.cmod : blit_info.cmod;
    line.line_dot_drawn = 0;
}

// The current pixel's D word into ddat.
void blit_line_step()
{
    uint16_t a = static_cast<uint16_t>(line.line_adat >> blt.line_bit);
    if (line.line_single && line.line_dot_drawn)
        a = 0;
    line.line_dot_drawn = 1;
    uint16_t b = (line.line_texture & 1) ? 0xFFFF : 0;
    blit_info.ddat = static_cast<uint16_t>(minterm_table[blt.bltcon0 & 0xFF](a, b, blit_info.cdat));
}

// The step to the next pixel: error term, position, pointers.
void blit_line_advance()
{
    const bool sud = blt.bltcon1 & 0x10, sul = blt.bltcon1 & 0x08, aul = blt.bltcon1 & 0x04;
    if (blt.bltcon0 & 0x0800)
        blt.bltapt += line.line_sign ? blit_info.bmod : blit_info.amod;
    if (!line.line_sign) {
        if (sud) {
            line_vertical_step(sul);
            line_horizontal_step(aul);
        } else {
            line_horizontal_step(sul);
            line_vertical_step(aul);
        }
    } else if (sud) {
        line_horizontal_step(aul);
    } else {
        line_vertical_step(aul);
    }
    blt.blitter_state = BLT_line_stepped;
    line.line_sign = (blt.bltapt >> 15) & 1;
}

// Every pixel of a line blit at once.
void blit_line_loop()
{
    const bool access = (blt.bltcon0 & 0x0200) && blitter_dma_on();
    do {
        if (access)
            blit_info.cdat = static_cast<uint16_t>(chip_ram_bank.wget(blt.bltcpt));
        blit_line_pixel();
        if (blit_info.ddat)
            blit_info.zero_flag = 0;
        if (access)
            chip_ram_bank.wput(blt.bltdpt, blit_info.ddat);
        blt.bltdpt = blt.bltcpt;
    } while (blit_info.vblitsize > 0);
    blt.blitter_state = BLT_idle;
}

void clamp_blit_size()
{
    blit_info.hblitsize = std::clamp(blit_info.hblitsize, 0, BLIT_MAX_WIDTH);
    blit_info.vblitsize = std::clamp(blit_info.vblitsize, 0, BLIT_MAX_HEIGHT);
}

uint32_t final_pointer(uint32_t pt, int modulo)
{
    int64_t span = (2 * static_cast<int64_t>(blit_info.hblitsize) + modulo) * blit_info.vblitsize;
    return static_cast<uint32_t>(blt.blit_desc ? pt - span : pt + span);
}

// Starts a blit with the current registers (the BLTSIZE and BLTSIZH writes).
void blitter_start(int hpos)
{
    blitter_ce_start(hpos);
    blt.blitter_state = BLT_waiting_dma;
    control.blit_cycles_counted = 0;
    blit_info.zero_flag = 1;
    blt.blitter_zero_flag = 1;
    control.blit_start_time = control.blit_first_row_end = cycle_clock;
    clamp_blit_size();
    blit_setup(3);
    uint64_t n;
    if (!blt.blit_line) {
        n = static_cast<uint64_t>(blit_info.hblitsize) * static_cast<uint64_t>(blit_info.vblitsize);
        control.blit_first_row_end =
            control.blit_start_time + static_cast<uint32_t>(steady_length() * blit_info.hblitsize * COLOUR_CLOCK_UNITS);
    } else {
        n = static_cast<uint64_t>(blit_info.vblitsize);
        line.line_texture = rotate_right(blit_info.bdat, blit_info.b_shift);
        line.line_adat = blit_info.adat;
        line.line_sign = (blt.bltcon1 >> 6) & 1;
        line.line_single = (blt.bltcon1 >> 1) & 1;
        line.line_dot_drawn = 0;
    }
    control.blit_slowdown_pending = 0;
    m68k.special_flags &= ~CPU_WAITS_FOR_BLITTER;
    if (dma_channel_on(DMAF_BLTPRI))
        m68k.special_flags |= CPU_WAITS_FOR_BLITTER;
    if (blit_info.vblitsize == 0 || (blt.blit_line && blit_info.hblitsize != 2)) {
        blitter_finished();
        return;
    }
    if (blitter_dma_on())
        blt.blitter_state = BLT_working;
    if (blitter_ce_active()) {
        // Stepped colour clock by colour clock by blitter_cycle_step; no event.
        blitter_ce_arm();
        event_disarm(EV_BLITTER);
        schedule_next_event();
        return;
    }
    if (current_prefs.immediate_blits)
        n = 1;
    event_start_interval(EV_BLITTER);
    arm_blit_event(n * static_cast<uint64_t>(steady_length()) * COLOUR_CLOCK_UNITS);
    schedule_next_event();
}

// A blit size as the engine takes it: 1 to the largest, a stored 0 meaning the largest as
// the size registers have it.
int blit_size_in_range(uint16_t v, int largest)
{
    return ((static_cast<int>(v) - 1) & (largest - 1)) + 1;
}

// A restored register goes through the register write, as a CPU write would.
void restore_register(uint32_t offset, uint16_t value)
{
    write_blitter_register(current_hpos(), offset, value);
}

} // namespace

void blitter_finished()
{
    blt.blitter_state = BLT_idle;
    blitter_ce_clear_pending();
    blt.blitter_zero_flag = blit_info.zero_flag;
    copper_blitter_done();
    intreq_write(INTF_SETCLR | INTF_BLIT);
    event_disarm(EV_BLITTER);
    control.blit_time_left = 0;
    m68k.special_flags &= ~CPU_WAITS_FOR_BLITTER;
}

void blit_line_pixel()
{
    blit_line_step();
    blit_line_advance();
    line.line_texture = static_cast<uint16_t>((line.line_texture << 1) | (line.line_texture >> 15));
    blit_info.vblitsize--;
}

void build_blit_tables()
{
    std::fill(std::begin(blit_mask_table), std::end(blit_mask_table), 0xFFFFu);
    fill_fast_table(std::make_index_sequence<std::size(fast_minterms)>());
}

void blit_setup(int what)
{
    if (blt.blitter_state == BLT_idle)
        return;
    const int was_line = blt.blit_line;
    if (what) {
        const uint16_t con0 = blt.bltcon0, con1 = blt.bltcon1;
        blt.blit_line = con1 & 1;
        blt.blit_desc = (con1 & 2) != 0;
        blt.blit_channels = (con0 >> 8) & 15;
        blt.blit_fill = con1 & 0x18;
        if (blt.blit_line) {
            if (blit_info.hblitsize != 2)
                log_message("weird hblitsize in linemode: %d vsize=%d PC%%=%x\n", blit_info.hblitsize,
                            blit_info.vblitsize, guest_pc(&m68k));
            blt.blit_diagram = blit_line_diagram;
        } else {
            if (what & 2) {
                blt.blit_inclusive = (con1 & 8) != 0;
                blt.blit_fill_carry = (con1 >> 2) & 1;
                if ((con1 & 0x18) == 0x18) {
                    if (control.weird_fill_warn)
                        log_message("warning: weird fill mode (further messages suppressed) PC=%x\n", guest_pc(&m68k));
                    blt.blit_inclusive = 0;
                    control.weird_fill_warn = 0;
                }
            }
            if (blt.blit_fill && !blt.blit_desc) {
                if (control.fill_no_desc_warn)
                    log_message("warning: blitter fill without desc (further messages suppressed) PC=%x\n",
                                guest_pc(&m68k));
                control.fill_no_desc_warn = 0;
            }
            blt.blit_diagram = blit_cycle_diagram[blt.blit_fill ? 1 : 0][blt.blit_channels];
        }
        if ((con1 & 0x80) && ecs_agnus())
            log_message("warning: BLTCON1 DOFF-bit set\n");
        int n = blt.blit_diagram[1];
        blt.diag_busy = blt.diag_reads = 0;
        blt.diag_no_d = 1;
        for (int i = 0; i < n; i++) {
            int code = blt.blit_diagram[2 + i];
            blt.diag_busy += code != 0;
            blt.diag_reads += code >= 1 && code <= 3;
            if (code == 4)
                blt.diag_no_d = 0;
        }
        blit_info.a_shift = con0 >> 12;
        blit_info.b_shift = con1 >> 12;
        blit_info.a_shift_inv = 16 - blit_info.a_shift;
        blit_info.b_shift_inv = 16 - blit_info.b_shift;
    }
    blt.blit_step = blt.blit_desc ? -2 : 2;
    int sign = blt.blit_desc ? -1 : 1;
    blt.amod_signed = blit_info.amod * sign;
    blt.bmod_signed = blit_info.bmod * sign;
    blt.cmod_signed = blit_info.cmod * sign;
    blt.dmod_signed = blit_info.dmod * sign;
    if (what)
        blitter_ce_decoded(blt.blit_line != was_line);
}

void blitter_event_handler()
{
    if (control.blit_time_left) {
        arm_blit_event(control.blit_time_left);
        return;
    }
    if (!blitter_dma_on()) {
        arm_blit_event(0x1400);
        return;
    }
    if (control.blit_slowdown_pending > 0) {
        arm_blit_event(static_cast<uint64_t>(control.blit_slowdown_pending) * COLOUR_CLOCK_UNITS);
        control.blit_slowdown_pending = -1;
        return;
    }
    blit_whole();
    blitter_finished();
}

// Slot 4 is the blitter's.
static const event_registration blitter_event(EV_BLITTER, blitter_event_handler);

void write_blitter_register(int hpos, uint32_t offset, uint16_t v)
{
    const int kind = register_sync_kind(offset);
    if (kind < 0)
        return;
    blitter_sync_on_write(hpos, static_cast<sync_kind>(kind));
    blit_params &p = blit_info;
    switch (offset) {
    case BLTCON0:
        blt.line_bit = v >> 12;
        write_control(blt.bltcon0, v, 1);
        break;
    case BLTCON1:
        write_control(blt.bltcon1, v, 2);
        break;
    case BLTAFWM:
    case BLTALWM:
        (offset == BLTAFWM ? p.afwm : p.alwm) = v;
        blit_setup(0);
        break;
    case BLTCPTH:
    case BLTCPTL:
    case BLTBPTH:
    case BLTBPTL:
    case BLTAPTH:
    case BLTAPTL:
    case BLTDPTH:
    case BLTDPTL: {
        uint32_t *pointers[4] = {&blt.bltcpt, &blt.bltbpt, &blt.bltapt, &blt.bltdpt};
        write_pointer_half(*pointers[(offset - BLTCPTH) >> 2], offset, v);
        break;
    }
    case BLTSIZE:
        p.vblitsize = v >> 6 ? v >> 6 : 1024;
        p.hblitsize = v & 0x3F ? v & 0x3F : 64;
        blitter_start(hpos);
        break;
    case BLTCON0L:
        write_control(blt.bltcon0, static_cast<uint16_t>((blt.bltcon0 & 0xFF00) | (v & 0xFF)), 1);
        break;
    case BLTSIZV:
        p.vblitsize = v & 0x7FFF;
        break;
    case BLTSIZH:
        p.hblitsize = v & 0x7FF ? v & 0x7FF : 2048;
        if (p.vblitsize == 0)
            p.vblitsize = 0x8000;
        blitter_start(hpos);
        break;
    case BLTCMOD:
    case BLTBMOD:
    case BLTAMOD:
    case BLTDMOD: {
        int *mods[4] = {&p.cmod, &p.bmod, &p.amod, &p.dmod};
        *mods[(offset - BLTCMOD) >> 1] = sign_extend_modulo(v);
        blit_setup(0);
        break;
    }
    case BLTCDAT:
        p.cdat = v;
        blit_setup(0);
        break;
    case BLTBDAT:
        p.bdat = v;
        p.bhold = shifted_bhold(v);
        break;
    case BLTADAT:
        p.adat = v;
        break;
    default:
        break;
    }
}

void blit_slowdown(int fetch_start, int fetch_end, int unit_length, int free_per_unit)
{
    if (unit_length <= 0 || fetch_start < 0 || fetch_end < 0)
        return;
    auto &c = control.blit_slowdown_cache;
    const int busy = blt.diag_busy, length = steady_length();
    if (fetch_start != c.fetch_start || fetch_end != c.fetch_end || unit_length != c.unit_length ||
        free_per_unit != c.free_per_unit || busy != c.busy || length != c.length) {
        c.fetch_start = fetch_start;
        c.fetch_end = fetch_end;
        c.unit_length = unit_length;
        c.free_per_unit = free_per_unit;
        c.busy = busy;
        c.length = length;
        // No units when the fetch ends before it starts.
        int64_t span = static_cast<int64_t>(unit_length) + fetch_end - fetch_start - 1;
        int64_t units = span > 0 ? span / unit_length : 0;
        int64_t need = static_cast<int64_t>(unit_length) * units * busy / length;
        int64_t have = units * free_per_unit;
        c.cost = have < need ? static_cast<int>(need - have) : 0;
    }
    if (control.blit_slowdown_pending >= 0 && !blt.blit_line)
        control.blit_slowdown_pending += c.cost;
}

int blitter_nasty_wait()
{
    const int8_t *diagram = blt.blit_diagram;
    if (blt.blitter_state == BLT_idle || !blitter_dma_on() || !diagram)
        return 0;
    const int s = diagram[0], n = diagram[1];
    int &counted = control.blit_cycles_counted;
    if (counted >= s && blt.diag_busy == n)
        return 0;
    int elapsed = static_cast<int>((cycle_clock - control.blit_start_time) >> COLOUR_CLOCK_SHIFT);
    int count = 0, i = counted;
    for (; i < elapsed && i < s; i++)
        count += diagram[2 + n + i] == 0;
    if (i < elapsed) {
        int periods = (elapsed - i) / n;
        count += periods * (n - blt.diag_busy);
        i += periods * n;
        for (; i < elapsed; i++)
            count += diagram[2 + (i - s) % n] == 0;
    }
    counted = std::max(counted, elapsed);
    return count;
}

void describe_blitter_registers(state_io &io)
{
    const blit_params &b = blit_info;
    // Every register but the sizes is restored through its register write, in register order.
    auto word = [&io](uint32_t offset, uint32_t saved) {
        const uint32_t v = io.value_u16(saved);
        if (io.restoring())
            restore_register(offset, static_cast<uint16_t>(v));
    };
    auto pointer = [&io](uint32_t offset, uint32_t saved) {   // made even by the write
        const uint32_t pt = io.value_u32(saved);
        if (io.restoring()) {
            restore_register(offset, static_cast<uint16_t>(pt >> 16));
            restore_register(offset + 2, static_cast<uint16_t>(pt));
        }
    };
    word(BLTCON0, blt.bltcon0);                  // 0x040
    word(BLTCON1, blt.bltcon1);                  // 0x042
    word(BLTAFWM, b.afwm);                       // 0x044
    word(BLTALWM, b.alwm);                       // 0x046
    pointer(BLTCPTH, blt.bltcpt);                // 0x048
    pointer(BLTBPTH, blt.bltbpt);                // 0x04C
    pointer(BLTAPTH, blt.bltapt);                // 0x050
    pointer(BLTDPTH, blt.bltdpt);                // 0x054
    io.zeros(4);                                 // 0x058-0x05A
    // The sizes as a restore takes them, so that a blitter that never ran saves the same
    // body again after a restore.
    const uint32_t height = io.value_u16(
        static_cast<uint32_t>(blit_size_in_range(static_cast<uint16_t>(b.vblitsize), BLIT_MAX_HEIGHT)));   // 0x05C
    const uint32_t width = io.value_u16(
        static_cast<uint32_t>(blit_size_in_range(static_cast<uint16_t>(b.hblitsize), BLIT_MAX_WIDTH)));    // 0x05E
    if (io.restoring()) {
        blit_info.vblitsize = blit_size_in_range(static_cast<uint16_t>(height), BLIT_MAX_HEIGHT);
        blit_info.hblitsize = blit_size_in_range(static_cast<uint16_t>(width), BLIT_MAX_WIDTH);
    }
    word(BLTCMOD, static_cast<uint32_t>(b.cmod));   // 0x060-0x066
    word(BLTBMOD, static_cast<uint32_t>(b.bmod));
    word(BLTAMOD, static_cast<uint32_t>(b.amod));
    word(BLTDMOD, static_cast<uint32_t>(b.dmod));
    io.zeros(8);                                 // 0x068-0x06E
    word(BLTCDAT, b.cdat);                       // 0x070
    word(BLTBDAT, b.bdat);
    word(BLTADAT, b.adat);
}

// The "BLIT" body: whether a blit was under way (at a save, one that waits for its DMA). A
// restored waiting blit starts again from the registers the "CHIP" chunk restored.
static void describe_blitter_chunk(state_io &io)
{
    const uint32_t started = io.value_u32(blt.blitter_state != BLT_idle ? 1 : 0);
    if (io.restoring()) {
        blt.blitter_state = static_cast<int32_t>(started & 1);
        if (blt.blitter_state == BLT_waiting_dma) {
            log_message("blitter was started but DMA was inactive during save\n");
            blitter_start(0);
        }
    }
}

uint8_t *save_blitter_state(size_t *length, uint8_t *buffer)
{
    if (blt.blitter_state > BLT_waiting_dma) {
        log_message("blitter was running, forcing immediate finish\n");
        log_message("forcing blitter finish\n");
        const uint16_t old = irq_dma.dmacon;
        dmacon_hold(old | DMAF_BLTEN | DMAF_DMAEN);
        const bool ce = blitter_ce_active();
        if (ce)
            blitter_ce_run_to_end();
        else
            blit_whole();
        // The cycle-exact blit has ended itself, unless it froze.
        if (!ce || blt.blitter_state != BLT_idle)
            blitter_finished();
        dmacon_hold(old);
    }
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(16));
    return state_save_body(buffer, length, describe_blitter_chunk);
}

const uint8_t *restore_blitter_state(const uint8_t *body, size_t length)
{
    return state_restore_body("BLIT", body, length, BLITTER_CHUNK_BYTES, describe_blitter_chunk);
}

uint64_t blitter_time_to_finish()
{
    if (!event_table[EV_BLITTER].active)
        return 0;
    return (event_table[EV_BLITTER].due - cycle_clock) + control.blit_time_left;
}

void blitter_reset()
{
    blt.blitter_state = BLT_idle;
    blitter_drop_deferred();
    event_disarm(EV_BLITTER);
    control.blit_time_left = 0;
    m68k.special_flags &= ~CPU_WAITS_FOR_BLITTER;
}

// ---- The blit engine --------------------------------------------------------------------

namespace {

// Rows rows of the word loop on from s, then the pending D write: the blit's end.
void blit_word_loop(blit_loop_state &s, blit_params &p, int channels, int rows)
{
    const minterm_fn fn = minterm_table[blt.bltcon0 & 0xFF];
    const bool desc = blt.blit_desc, fill = blt.blit_fill;
    const int step = blt.blit_step;
    const int mode = blt.blit_inclusive ? 2 : 0;
    const int ash = desc ? p.a_shift_inv : p.a_shift, bsh = desc ? p.b_shift_inv : p.b_shift;
    uint32_t pa = s.pa, pb = s.pb, pc = s.pc, pd = s.pd;
    uint32_t prev_a = s.prev_a, prev_b = s.prev_b, b_value = s.b_value;
    uint32_t pending_addr = s.pending_addr;
    bool have_pending = s.have_pending;
    const int width = p.hblitsize;
    const int fci = (blt.bltcon1 >> 2) & 1;
    int carry = fci;
    for (int y = 0; y < rows; y++) {
        carry = fci;
        for (int i = 0; i < width; i++) {
            uint32_t w = p.adat;
            if (channels & 8) {
                w = p.adat = chip_dma_read(pa);
                pa += step;
            }
            uint32_t masked = w & blit_mask_table[i];
            uint32_t a_value = blit_barrel_shift(desc, prev_a, masked, ash);
            prev_a = masked;
            if (channels & 4) {
                w = p.bdat = chip_dma_read(pb);
                pb += step;
                b_value = blit_barrel_shift(desc, prev_b, w, bsh);
                prev_b = w;
            }
            if (channels & 2) {
                p.cdat = chip_dma_read(pc);
                pc += step;
            }
            if (have_pending)
                chip_dma_write(pending_addr, p.ddat);
            uint32_t d = fn(a_value, b_value, p.cdat);
            if (fill)
                d = blit_fill_word(d, mode, carry);
            p.ddat = static_cast<uint16_t>(d);
            if (d)
                p.zero_flag = 0;
            if (channels & 1) {
                have_pending = true;
                pending_addr = pd;
                pd += step;
            }
        }
        blit_source_row_end(channels, pa, pb, pc);
        if (channels & 1)
            pd += blt.dmod_signed;
    }
    blt.blit_fill_carry = carry;
    if (have_pending)
        chip_dma_write(pending_addr, p.ddat);
    p.bhold = static_cast<uint16_t>(b_value);
}

} // namespace

void blit_generic(uint32_t pa, uint32_t pb, uint32_t pc, uint32_t pd, blit_params &p, int channels)
{
    blit_loop_state s{pa, pb, pc, pd, 0, 0, p.bhold, 0, false};
    blit_word_loop(s, p, channels, p.vblitsize);
}

blit_routine blit_area_routine()
{
    blit_routine fast = blit_fast_table[blt.blit_desc ? 1 : 0][blt.bltcon0 & 0xFF];
    return fast && !blt.blit_fill ? fast : blit_generic;
}

void blit_area(blit_routine routine)
{
    blit_params &p = blit_info;
    clamp_blit_size();
    const int h = p.hblitsize;
    if (h >= 1) {
        blit_mask_table[0] = p.afwm;
        blit_mask_table[h - 1] &= p.alwm;
    }
    const int ch = blt.blit_channels;
    uint32_t a = blt.bltapt, b = blt.bltbpt, c = blt.bltcpt, d = blt.bltdpt;
    if (ch & 8)
        blt.bltapt = final_pointer(blt.bltapt, p.amod);
    if (ch & 4)
        blt.bltbpt = final_pointer(blt.bltbpt, p.bmod);
    if (ch & 2)
        blt.bltcpt = final_pointer(blt.bltcpt, p.cmod);
    if (ch & 1)
        blt.bltdpt = final_pointer(blt.bltdpt, p.dmod);
    routine(a, b, c, d, p, ch);
    if (h >= 1) {
        blit_mask_table[0] = 0xFFFF;
        blit_mask_table[h - 1] = 0xFFFF;
    }
}

void blit_whole()
{
    if (blt.blit_line) {
        clamp_blit_size();
        blit_line_loop();
    } else {
        blit_area(blit_area_routine());
        blt.blitter_state = BLT_idle;
    }
    blt.blitter_zero_flag = blit_info.zero_flag;
}
