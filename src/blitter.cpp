// The blitter: its registers, the start, timing and end of a blit, the area blit engine with
// its fast routines, and line mode.
#include "blitter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "bitplanes.h"
#include "chipbus.h"
#include "copper.h"
#include "custom.h"
#include "custom_beam.h"
#include "events.h"
#include "log.h"
#include "missing.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"

int32_t blitter_state;
uint32_t blitter_zero_flag;
blit_params blit_info;

uint16_t bltcon0, bltcon1;
uint32_t bltapt, bltbpt, bltcpt, bltdpt;
int line_bit;
uint16_t line_texture, line_adat;
int line_sign, line_single, line_dot_drawn;
int blit_line, blit_desc, blit_fill, blit_inclusive, blit_fill_carry, blit_channels;

uint32_t blit_mask_table[BLIT_MAX_WIDTH];
uint8_t blit_fill_table[256 * 4][2];
blit_routine blit_fast_table[2][256];
int blit_wait_warned;

namespace {

int blit_step = 2;
int amod_signed, bmod_signed, cmod_signed, dmod_signed;
const int8_t *blit_diagram;
// Codes of the steady pattern: busy ones, source reads, and whether none is a D write (the
// reads and the D flag are for the cycle-exact blitter, as are the two below).
int diag_busy, diag_reads, diag_no_d;
uint32_t blit_start_time, blit_first_row_end;
int blit_slowdown_pending;
int blit_cycles_counted;
int blit_cycle_exact_active;
int blit_start_hpos;
// The cycle-exact blit's counters: diagram cycles used and their limit, the word column and
// rows of the source side and of the D writes, the previous A and B words, and the two
// completed words waiting for their D cycles (blit_d_pending2 the older).
int blit_tc, blit_tc_limit, blit_col, blit_rows_read, blit_reads_in_word, blit_d_col, blit_d_rows;
uint16_t blit_prev_a, blit_prev_b;
int blit_d_pending, blit_d_pending2;
uint16_t blit_d_value, blit_d_value2;
// The flush row replaced the diagram: the pending D words are being written.
int blit_flushing;
int weird_fill_warn = 1, fill_no_desc_warn = 1;
struct {
    int fetch_start = -1, fetch_end = -1, unit_length = -1, free_per_unit = -1;
    int cost = 0;
} blit_slowdown_cache;
// Time of a timed blit still to pass after the armed due time (a long blit is armed in
// steps, each within the event clock's horizon).
uint64_t blit_time_left;
constexpr uint64_t BLIT_EVENT_STEP = 0x40000000;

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
const diagram_row blit_flush_diagram = {0, 2, 0, 4};


bool blitter_dma_on() { return (irq_dma.dmacon & (DMAF_BLTEN | DMAF_DMAEN)) == (DMAF_BLTEN | DMAF_DMAEN); }

int steady_length() { return blit_diagram ? blit_diagram[1] : 2; }

int sign_extend_modulo(uint16_t v) { return static_cast<int16_t>(v & 0xFFFE); }

// ---- Minterms -------------------------------------------------------------------------------

// The minterm M of the words a, b, c: each output bit is bit (4a + 2b + c) of M. The terms
// are expanded at compile time, and those of M's clear bits vanish.
template <int M, int K>
inline uint32_t minterm_term(uint32_t a, uint32_t b, uint32_t c)
{
    if constexpr (M & (1 << K))
        return ((K & 4) ? a : ~a) & ((K & 2) ? b : ~b) & ((K & 1) ? c : ~c);
    else
        return 0;
}

template <int M, std::size_t... K>
inline uint32_t minterm_terms(uint32_t a, uint32_t b, uint32_t c, std::index_sequence<K...>)
{
    return (minterm_term<M, static_cast<int>(K)>(a, b, c) | ... | 0u);
}

template <int M>
inline uint32_t minterm(uint32_t a, uint32_t b, uint32_t c)
{
    return minterm_terms<M>(a, b, c, std::make_index_sequence<8>()) & 0xFFFF;
}

using minterm_fn = uint32_t (*)(uint32_t, uint32_t, uint32_t);
template <std::size_t... M>
constexpr std::array<minterm_fn, 256> make_minterm_table(std::index_sequence<M...>)
{
    return {{&minterm<static_cast<int>(M)>...}};
}
constexpr std::array<minterm_fn, 256> minterm_table = make_minterm_table(std::make_index_sequence<256>());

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

// The word loop specialised to one minterm and direction: only the sources the minterm
// depends on are read, the D write stays one word late.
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
    uint32_t prev_a = 0, prev_b = 0, b_value = p.bhold;
    uint16_t adat = p.adat, bdat = p.bdat, cdat = p.cdat;
    uint32_t pending_addr = 0, pending = 0, any = 0;
    bool have_pending = false;
    for (int y = 0; y < height; y++) {
        for (int i = 0; i < width; i++) {
            uint32_t a_value = 0;
            if constexpr (UA) {
                uint32_t w = adat;
                if (ra) {
                    w = adat = chip_dma_read(pa);
                    pa += step;
                }
                uint32_t masked = w & blit_mask_table[i];
                a_value = (DESC ? ((masked << 16) | prev_a) : ((prev_a << 16) | masked)) >> ash;
                prev_a = masked;
            }
            if constexpr (UB) {
                if (rb) {
                    uint32_t w = bdat = chip_dma_read(pb);
                    pb += step;
                    b_value = (DESC ? ((w << 16) | prev_b) : ((prev_b << 16) | w)) >> bsh;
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
    if (have_pending)
        chip_dma_write(pending_addr, static_cast<uint16_t>(pending));
    if (any)
        p.zero_flag = 0;
    if constexpr (UA)
        p.adat = adat;
    if constexpr (UB) {
        if (rb) {
            p.bdat = bdat;
            p.bhold = static_cast<uint16_t>(b_value);
        }
    }
    if constexpr (UC)
        p.cdat = cdat;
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
    blit_time_left = units - now;
    event_table[EV_BLITTER].active = 1;
    event_table[EV_BLITTER].due = cycle_clock + static_cast<uint32_t>(now);
}

void blitter_finished()
{
    blitter_state = 0;
    blit_d_pending = blit_d_pending2 = 0;
    blit_flushing = 0;
    blitter_zero_flag = blit_info.zero_flag;
    copper_blitter_done();
    intreq_write(INTF_SETCLR | INTF_BLIT);
    event_table[EV_BLITTER].active = 0;
    blit_time_left = 0;
    regs.special_flags &= ~SPCFLAG_BLTNASTY;
}

void blitter_sync_on_write(int hpos, int kind)
{
    if (blitter_state == 0)
        return;
    if (!blit_wait_warned && blitter_dma_on()) {
        blit_wait_warned = 1;
        uint32_t pc = guest_pc(&regs);
        if (!pc_in_rom_space(pc))
            log_message("warning: Program does not wait for blitter %p vpos=%d tc=%d\n",
                        reinterpret_cast<void *>(static_cast<uintptr_t>(pc)), static_cast<int>(beam.vpos), 0);
    }
    if (blit_cycle_exact_active) {
        blitter_cycle_step(hpos);
        return;
    }
    if (!event_table[EV_BLITTER].active)
        log_message("FOO!!?\n");
    if (kind == 1 && static_cast<int32_t>(cycle_clock - blit_first_row_end) < 0)
        return;
    blit_time_left = 0;
    blitter_event_handler();
    schedule_next_event();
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
    int shift = bltcon1 >> 12;
    return static_cast<uint16_t>((bltcon1 & 2) ? v << shift : v >> shift);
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
        if (line_bit == 0) {
            line_bit = 15;
            bltcpt -= 2;
        } else {
            line_bit--;
        }
    } else {
        if (line_bit == 15) {
            line_bit = 0;
            bltcpt += 2;
        } else {
            line_bit++;
        }
    }
}

void line_vertical_step(bool up)
{
    bltcpt += up ? -blit_info.cmod : blit_info.cmod;
    line_dot_drawn = 0;
}

void blit_line_loop()
{
    const bool access = (bltcon0 & 0x0200) && blitter_dma_on();
    do {
        if (access)
            blit_info.cdat = static_cast<uint16_t>(chip_ram_bank.wget(bltcpt));
        blit_line_step();
        blit_line_advance();
        if (blit_info.ddat)
            blit_info.zero_flag = 0;
        if (access)
            chip_ram_bank.wput(bltdpt, blit_info.ddat);
        blit_info.vblitsize--;
        line_texture = static_cast<uint16_t>((line_texture << 1) | (line_texture >> 15));
        bltdpt = bltcpt;
    } while (blit_info.vblitsize > 0);
    blitter_state = 0;
}

void clamp_blit_size()
{
    blit_info.hblitsize = std::clamp(blit_info.hblitsize, 0, BLIT_MAX_WIDTH);
    blit_info.vblitsize = std::clamp(blit_info.vblitsize, 0, BLIT_MAX_HEIGHT);
}

uint32_t final_pointer(uint32_t pt, int modulo)
{
    int64_t span = (2 * static_cast<int64_t>(blit_info.hblitsize) + modulo) * blit_info.vblitsize;
    return static_cast<uint32_t>(blit_desc ? pt - span : pt + span);
}

} // namespace

void build_blit_tables()
{
    std::fill(std::begin(blit_mask_table), std::end(blit_mask_table), 0xFFFFu);
    for (int j = 0; j < 256; j++) {
        for (int k = 0; k < 4; k++) {
            int carry = k & 1, out = 0;
            for (int bit = 0; bit < 8; bit++) {
                int in = (j >> bit) & 1;
                out |= ((k & 2) ? (in | carry) : (in ^ carry)) << bit;
                carry ^= in;
            }
            blit_fill_table[j * 4 + k][0] = static_cast<uint8_t>(out);
            blit_fill_table[j * 4 + k][1] = static_cast<uint8_t>(carry);
        }
    }
    fill_fast_table(std::make_index_sequence<std::size(fast_minterms)>());
}

void blit_setup(int what)
{
    if (blitter_state == 0)
        return;
    if (what) {
        blit_line = bltcon1 & 1;
        blit_desc = (bltcon1 & 2) != 0;
        blit_channels = (bltcon0 >> 8) & 15;
        blit_fill = bltcon1 & 0x18;
        if (blit_line) {
            if (blit_info.hblitsize != 2)
                log_message("weird hblitsize in linemode: %d vsize=%d PC%%=%x\n", blit_info.hblitsize,
                            blit_info.vblitsize, guest_pc(&regs));
            blit_diagram = blit_line_diagram;
        } else {
            if (what & 2) {
                blit_inclusive = (bltcon1 & 8) != 0;
                blit_fill_carry = (bltcon1 >> 2) & 1;
                if ((bltcon1 & 0x18) == 0x18) {
                    if (weird_fill_warn)
                        log_message("warning: weird fill mode (further messages suppressed) PC=%x\n", guest_pc(&regs));
                    blit_inclusive = 0;
                    weird_fill_warn = 0;
                }
            }
            if (blit_fill && !blit_desc) {
                if (fill_no_desc_warn)
                    log_message("warning: blitter fill without desc (further messages suppressed) PC=%x\n",
                                guest_pc(&regs));
                fill_no_desc_warn = 0;
            }
            blit_diagram = blit_cycle_diagram[blit_fill ? 1 : 0][blit_channels];
        }
        if ((bltcon1 & 0x80) && ecs_agnus())
            log_message("warning: BLTCON1 DOFF-bit set\n");
        int n = blit_diagram[1];
        diag_busy = diag_reads = 0;
        diag_no_d = 1;
        for (int i = 0; i < n; i++) {
            int code = blit_diagram[2 + i];
            diag_busy += code != 0;
            diag_reads += code >= 1 && code <= 3;
            if (code == 4)
                diag_no_d = 0;
        }
        blit_info.a_shift = bltcon0 >> 12;
        blit_info.b_shift = bltcon1 >> 12;
        blit_info.a_shift_inv = 16 - blit_info.a_shift;
        blit_info.b_shift_inv = 16 - blit_info.b_shift;
    }
    blit_step = blit_desc ? -2 : 2;
    int sign = blit_desc ? -1 : 1;
    amod_signed = blit_info.amod * sign;
    bmod_signed = blit_info.bmod * sign;
    cmod_signed = blit_info.cmod * sign;
    dmod_signed = blit_info.dmod * sign;
}

void blitter_start(int hpos)
{
    blit_cycle_exact_active = current_prefs.blitter_cycle_exact ? 1 : 0;
    blit_start_hpos = hpos;
    blit_prev_a = blit_prev_b = 0;
    blit_tc = 0;
    blit_d_pending = blit_d_pending2 = 0;
    blit_flushing = 0;
    blitter_state = 1;
    blit_cycles_counted = 0;
    blit_info.zero_flag = 1;
    blitter_zero_flag = 1;
    blit_start_time = blit_first_row_end = cycle_clock;
    clamp_blit_size();
    blit_setup(3);
    uint64_t n;
    if (!blit_line) {
        n = static_cast<uint64_t>(blit_info.hblitsize) * static_cast<uint64_t>(blit_info.vblitsize);
        blit_first_row_end =
            blit_start_time + static_cast<uint32_t>(steady_length() * blit_info.hblitsize * 512);
    } else {
        n = static_cast<uint64_t>(blit_info.vblitsize);
        line_texture = rotate_right(blit_info.bdat, blit_info.b_shift);
        line_adat = blit_info.adat;
        line_sign = (bltcon1 >> 6) & 1;
        line_single = (bltcon1 >> 1) & 1;
        line_dot_drawn = 0;
    }
    blit_slowdown_pending = 0;
    regs.special_flags &= ~SPCFLAG_BLTNASTY;
    if ((irq_dma.dmacon & (DMAF_BLTPRI | DMAF_DMAEN)) == (DMAF_BLTPRI | DMAF_DMAEN))
        regs.special_flags |= SPCFLAG_BLTNASTY;
    if (blit_info.vblitsize == 0 || (blit_line && blit_info.hblitsize != 2)) {
        blitter_finished();
        return;
    }
    if (blitter_dma_on())
        blitter_state = 3;
    if (blit_cycle_exact_active) {
        // Stepped colour clock by colour clock by blitter_cycle_step; no event.
        // The read count too: a blit cut off by a new start must not complete the new
        // blit's first word early.
        blit_rows_read = blit_col = blit_d_col = blit_d_rows = blit_reads_in_word = 0;
        if (diag_no_d)
            blit_d_rows = blit_info.vblitsize;
        blit_tc_limit = blit_channels == 0 && !blit_line ? blit_info.vblitsize * blit_info.hblitsize : 0x7FFFFFFF;
        event_table[EV_BLITTER].active = 0;
        schedule_next_event();
        return;
    }
    if (current_prefs.immediate_blits)
        n = 1;
    event_table[EV_BLITTER].previous = cycle_clock;
    arm_blit_event(n * static_cast<uint64_t>(steady_length()) * 512);
    schedule_next_event();
}

void blitter_event_handler()
{
    if (blit_time_left) {
        arm_blit_event(blit_time_left);
        return;
    }
    if (!blitter_dma_on()) {
        arm_blit_event(0x1400);
        return;
    }
    if (blit_slowdown_pending > 0) {
        arm_blit_event(static_cast<uint64_t>(blit_slowdown_pending) * 512);
        blit_slowdown_pending = -1;
        return;
    }
    blit_whole();
    blitter_finished();
}

// Slot 4 is the blitter's.
static const event_registration blitter_event(EV_BLITTER, blitter_event_handler);

namespace {

constexpr uint8_t BLITTER_SLOT_MARK = 0x20;

// The diagram code of cycle blit_tc: the start-up codes first, then the steady pattern.
inline int diagram_code()
{
    const int8_t *d = blit_flushing ? blit_flush_diagram : blit_diagram;
    const int s = d[0], n = d[1];
    return blit_tc < s ? d[2 + n + blit_tc] : d[2 + (blit_tc - s) % n];
}

// Slot p is the bitplanes' or carries a mark: 0 free, 1 a refresh slot, 2 taken.
inline int slot_use(int p)
{
    if (bitplane_slot_owner(p))
        return 2;
    uint8_t b = chip_bus.line_dma_slots[p];
    return b == 0 ? 0 : (b & 0x01) ? 1 : 2;
}

// A D word made by the cycle-exact blitter: a non-zero one clears the zero flag, and DMACONR
// shows it at once (a timed blit shows its flag when it ends).
inline void note_d_word(uint16_t d)
{
    if (d) {
        blit_info.zero_flag = 0;
        blitter_zero_flag = 0;
    }
}

// The word of column blit_col from the current A, B and C data (steps 2 to 5 of a word's
// completion): masks, shifts, minterm and fill.
uint16_t compute_word()
{
    blit_params &p = blit_info;
    uint32_t a = p.adat;
    if (blit_col == 0)
        a &= p.afwm;
    if (blit_col == p.hblitsize - 1)
        a &= p.alwm;
    uint32_t a_value = blit_desc ? ((a << 16) | blit_prev_a) >> p.a_shift_inv : ((blit_prev_a << 16) | a) >> p.a_shift;
    blit_prev_a = static_cast<uint16_t>(a);
    uint32_t d = minterm_table[bltcon0 & 0xFF](a_value, p.bhold, p.cdat);
    if (blit_fill) {
        const int mode = blit_inclusive ? 2 : 0;
        const uint8_t *lo = blit_fill_table[(d & 0xFF) * 4 + mode + blit_fill_carry];
        const uint8_t *hi = blit_fill_table[(d >> 8) * 4 + mode + lo[1]];
        d = static_cast<uint32_t>(hi[0] << 8) | lo[0];
        blit_fill_carry = hi[1];
    }
    note_d_word(static_cast<uint16_t>(d));
    return static_cast<uint16_t>(d);
}

// All source words of the current word are read: it moves into the D pipeline.
void complete_word()
{
    blit_params &p = blit_info;
    blit_reads_in_word = 0;
    uint16_t d = compute_word();
    // A word for D moves the pipeline on. Without D (BLTCON0 changed during the blit) the
    // words already waiting stay for their writes.
    if (bltcon0 & 0x0100) {
        blit_d_pending2 = blit_d_pending;
        blit_d_value2 = blit_d_value;
        blit_d_pending = 1;
        blit_d_value = d;
    }
    if (++blit_col == p.hblitsize) {
        blit_col = 0;
        if (bltcon0 & 0x0800)
            bltapt += amod_signed;
        if (bltcon0 & 0x0400)
            bltbpt += bmod_signed;
        if (bltcon0 & 0x0200)
            bltcpt += cmod_signed;
        blit_rows_read++;
        blit_fill_carry = (bltcon1 >> 2) & 1;
    }
}

void source_read(int code)
{
    blit_params &p = blit_info;
    if (code == 1) {
        p.adat = chip_dma_read(bltapt);
        bltapt += blit_step;
    } else if (code == 2) {
        uint16_t w = chip_dma_read(bltbpt);
        bltbpt += blit_step;
        p.bdat = w;
        p.bhold = static_cast<uint16_t>(blit_desc ? ((static_cast<uint32_t>(w) << 16) | blit_prev_b) >> p.b_shift_inv
                                                  : ((static_cast<uint32_t>(blit_prev_b) << 16) | w) >> p.b_shift);
        blit_prev_b = w;
    } else {
        p.cdat = chip_dma_read(bltcpt);
        bltcpt += blit_step;
    }
    if (++blit_reads_in_word >= diag_reads)
        complete_word();
}

// A D cycle: answers false when it has nothing to write (the cycle waits).
bool d_write()
{
    uint16_t v;
    if (diag_reads == 0 && !blit_flushing) {
        // D alone: the word is made here.
        blit_col = blit_d_col;
        v = compute_word();
    } else if (blit_d_pending2) {
        v = blit_d_value2;
        blit_d_pending2 = 0;
    } else if (blit_d_pending) {
        v = blit_d_value;
        blit_d_pending = 0;
    } else {
        return false;
    }
    chip_dma_write(bltdpt, v);
    bltdpt += blit_step;
    if (++blit_d_col == blit_info.hblitsize) {
        blit_d_col = 0;
        blit_d_rows++;
        bltdpt += dmod_signed;
        blit_rows_read = std::max(blit_rows_read, blit_d_rows);
    }
    if (diag_reads == 0 && !blit_flushing)
        blit_col = blit_d_col;
    return true;
}

// The end test of an area blit; answers true when the blit ended. Once every source row is
// read, a blit whose D rows are done (or that writes no D any more, after a BLTCON0 change)
// ends when nothing is pending, and otherwise writes its pending words in the flush row.
bool area_end_test()
{
    const int v = blit_info.vblitsize;
    if (blit_rows_read < v)
        return false;
    bool pending = blit_d_pending || blit_d_pending2;
    bool d_done = blit_d_rows >= v || diag_no_d;
    if (!pending && d_done) {
        blitter_finished();
        return true;
    }
    if (pending && d_done && !blit_flushing) {
        blit_flushing = 1;
        blit_tc = 0;
    }
    return false;
}

// One colour clock p of an area blit; answers true when the blit ended.
bool area_cycle(int p)
{
    int code = diagram_code();
    if (code == 5) {
        blit_tc++;
        return false;
    }
    int use = slot_use(p);
    if (use != 0) {
        // A refresh slot lets an idle cycle pass; it counts towards a channel-less blit's
        // idle cycles like any other.
        if (use == 1 && code == 0 && ++blit_tc >= blit_tc_limit) {
            blitter_finished();
            return true;
        }
        return false;
    }
    switch (code) {
    case -1:
        chip_bus.line_dma_slots[p] |= BLITTER_SLOT_MARK;
        blit_tc++;
        break;
    case 0:
        blit_tc++;
        if (static_cast<unsigned>(blit_tc) >= static_cast<unsigned>(blit_tc_limit)) {
            blitter_finished();
            return true;
        }
        break;
    case 1:
    case 2:
    case 3:
        if (blit_rows_read < blit_info.vblitsize) {
            chip_bus.line_dma_slots[p] |= BLITTER_SLOT_MARK;
            source_read(code);
        }
        blit_tc++;
        break;
    default:
        if (!d_write())
            return area_end_test();
        chip_bus.line_dma_slots[p] |= BLITTER_SLOT_MARK;
        blit_tc++;
        break;
    }
    return area_end_test();
}

// One colour clock p of a line blit; answers true when the blit ended.
bool line_cycle(int p)
{
    int code = diagram_code();
    if (code != 0 && slot_use(p) == 2)
        return false;
    blit_tc++;
    if (code == 3) {
        if (bltcon0 & 0x0200)
            blit_info.cdat = static_cast<uint16_t>(chip_ram_bank.wget(bltcpt));
        blitter_state = 3;
        chip_bus.line_dma_slots[p] |= BLITTER_SLOT_MARK;
    } else if (code == 4) {
        if (blit_d_pending)
            bltdpt = bltcpt;
        blit_d_pending = 1;
        blit_line_step();
        blit_line_advance();
        line_texture = static_cast<uint16_t>((line_texture << 1) | (line_texture >> 15));
        blit_info.vblitsize--;
        note_d_word(blit_info.ddat);
        if (bltcon0 & 0x0200)
            chip_ram_bank.wput(bltdpt, blit_info.ddat);
        chip_bus.line_dma_slots[p] |= BLITTER_SLOT_MARK;
        if (blit_info.vblitsize <= 0) {
            bltdpt = bltcpt;
            blitter_finished();
            return true;
        }
    }
    return false;
}

} // namespace

void blitter_cycle_step(int hpos)
{
    if (blitter_state == 0 || !blit_cycle_exact_active)
        return;
    if (!current_prefs.blitter_cycle_exact) {
        // Cycle-exact blitting was switched off during the blit: the rest happens now, with
        // the bus to itself.
        uint8_t kept = chip_bus.line_dma_slots[0];
        for (uint32_t guard = 0; blitter_state != 0 && guard < 0x40000000u; guard++) {
            chip_bus.line_dma_slots[0] = 0;
            if (blit_line ? line_cycle(0) : area_cycle(0))
                break;
        }
        chip_bus.line_dma_slots[0] = kept;
        if (blitter_state != 0)
            blitter_finished();
        blit_cycle_exact_active = 0;
        return;
    }
    const int line_end = static_cast<int>(std::min<uint32_t>(beam.cck_per_line, LINE_DMA_SLOTS));
    if (!blitter_dma_on()) {
        blit_start_hpos = hpos + 1;
    } else {
        const int last = std::min(hpos, line_end - 1);
        for (int p = blit_start_hpos; p <= last; p++) {
            blit_start_hpos = p + 1;
            if (blit_line ? line_cycle(p) : area_cycle(p))
                return;
        }
    }
    if (blit_start_hpos >= static_cast<int>(beam.cck_per_line))
        blit_start_hpos = 0;
}

void blitter_register_write(int hpos, uint32_t offset, uint16_t v)
{
    blit_params &p = blit_info;
    switch (offset) {
    case 0x040:
        blitter_sync_on_write(hpos, 2);
        line_bit = v >> 12;
        bltcon0 = v;
        blit_setup(1);
        break;
    case 0x042:
        blitter_sync_on_write(hpos, 2);
        bltcon1 = v;
        blit_setup(2);
        break;
    case 0x044:
    case 0x046:
        blitter_sync_on_write(hpos, 2);
        (offset == 0x044 ? p.afwm : p.alwm) = v;
        blit_setup(0);
        break;
    case 0x048:
    case 0x04A:
    case 0x04C:
    case 0x04E:
    case 0x050:
    case 0x052:
    case 0x054:
    case 0x056: {
        blitter_sync_on_write(hpos, 0);
        uint32_t *pointers[4] = {&bltcpt, &bltbpt, &bltapt, &bltdpt};
        write_pointer_half(*pointers[(offset - 0x048) >> 2], offset, v);
        break;
    }
    case 0x058:
        blitter_sync_on_write(hpos, 0);
        p.vblitsize = v >> 6 ? v >> 6 : 1024;
        p.hblitsize = v & 0x3F ? v & 0x3F : 64;
        blitter_start(hpos);
        break;
    case 0x05A:
        blitter_sync_on_write(hpos, 2);
        bltcon0 = static_cast<uint16_t>((bltcon0 & 0xFF00) | (v & 0xFF));
        blit_setup(1);
        break;
    case 0x05C:
        blitter_sync_on_write(hpos, 0);
        p.vblitsize = v & 0x7FFF;
        break;
    case 0x05E:
        blitter_sync_on_write(hpos, 0);
        p.hblitsize = v & 0x7FF ? v & 0x7FF : 2048;
        if (p.vblitsize == 0)
            p.vblitsize = 0x8000;
        blitter_start(hpos);
        break;
    case 0x060:
    case 0x062:
    case 0x064:
    case 0x066: {
        blitter_sync_on_write(hpos, 1);
        int *mods[4] = {&p.cmod, &p.bmod, &p.amod, &p.dmod};
        *mods[(offset - 0x060) >> 1] = sign_extend_modulo(v);
        blit_setup(0);
        break;
    }
    case 0x070:
        blitter_sync_on_write(hpos, 0);
        p.cdat = v;
        blit_setup(0);
        break;
    case 0x072:
        blitter_sync_on_write(hpos, 0);
        p.bdat = v;
        p.bhold = shifted_bhold(v);
        break;
    case 0x074:
        blitter_sync_on_write(hpos, 0);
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
    auto &c = blit_slowdown_cache;
    if (fetch_start != c.fetch_start || fetch_end != c.fetch_end || unit_length != c.unit_length ||
        free_per_unit != c.free_per_unit) {
        c.fetch_start = fetch_start;
        c.fetch_end = fetch_end;
        c.unit_length = unit_length;
        c.free_per_unit = free_per_unit;
        // No units when the fetch ends before it starts.
        int64_t span = static_cast<int64_t>(unit_length) + fetch_end - fetch_start - 1;
        int64_t units = span > 0 ? span / unit_length : 0;
        int64_t need = static_cast<int64_t>(unit_length) * units * diag_busy / steady_length();
        int64_t have = units * free_per_unit;
        c.cost = have < need ? static_cast<int>(need - have) : 0;
    }
    if (blit_slowdown_pending >= 0 && !blit_line)
        blit_slowdown_pending += c.cost;
}

int blitter_nasty_wait()
{
    if (blitter_state == 0 || !blitter_dma_on() || !blit_diagram)
        return 0;
    const int s = blit_diagram[0], n = blit_diagram[1];
    if (blit_cycles_counted >= s && diag_busy == n)
        return 0;
    int elapsed = static_cast<int>((cycle_clock - blit_start_time) >> 9);
    int count = 0, i = blit_cycles_counted;
    for (; i < elapsed && i < s; i++)
        count += blit_diagram[2 + n + i] == 0;
    if (i < elapsed) {
        int periods = (elapsed - i) / n;
        count += periods * (n - diag_busy);
        i += periods * n;
        for (; i < elapsed; i++)
            count += blit_diagram[2 + (i - s) % n] == 0;
    }
    blit_cycles_counted = std::max(blit_cycles_counted, elapsed);
    return count;
}

uint8_t *save_blitter_state(size_t *length, uint8_t *buffer)
{
    if (blitter_state > 1) {
        log_message("blitter was running, forcing immediate finish\n");
        log_message("forcing blitter finish\n");
        const uint16_t old = irq_dma.dmacon;
        irq_dma.dmacon |= DMAF_BLTEN | DMAF_DMAEN;
        const bool ce = blit_cycle_exact_active;
        if (ce) {
            const int line = static_cast<int>(std::min<uint32_t>(beam.cck_per_line, LINE_DMA_SLOTS));
            int count = 10000;
            for (; count > 0 && blitter_state != 0; count--) {
                std::fill(chip_bus.line_dma_slots, chip_bus.line_dma_slots + line, 0);
                blitter_cycle_step(line);
            }
            if (blitter_state != 0)
                log_message("blitter froze!?\n");
        } else {
            blit_whole();
        }
        // The cycle-exact blit has ended itself, unless it froze.
        if (!ce || blitter_state != 0)
            blitter_finished();
        irq_dma.dmacon = old;
    }
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(16));
    uint8_t *p = buffer;
    state_put_u32(&p, blitter_state != 0 ? 1 : 0);
    *length = BLITTER_CHUNK_BYTES;
    return buffer;
}

const uint8_t *restore_blitter_state(const uint8_t *body, size_t length)
{
    if (!state_body_fits("BLIT", body, length, BLITTER_CHUNK_BYTES))
        return nullptr;
    state_reader in = state_reader_make(body, BLITTER_CHUNK_BYTES);
    blitter_state = static_cast<int32_t>(state_get_u32(&in) & 1);
    if (blitter_state == 1) {
        log_message("blitter was started but DMA was inactive during save\n");
        blitter_start(0);
    }
    return body + BLITTER_CHUNK_BYTES;
}

uint64_t blitter_time_to_finish()
{
    if (!event_table[EV_BLITTER].active)
        return 0;
    return (event_table[EV_BLITTER].due - cycle_clock) + blit_time_left;
}

void blitter_reset()
{
    blitter_state = 0;
    event_table[EV_BLITTER].active = 0;
    blit_time_left = 0;
    regs.special_flags &= ~SPCFLAG_BLTNASTY;
}

// ---- The blit engine --------------------------------------------------------------------

void blit_generic(uint32_t pa, uint32_t pb, uint32_t pc, uint32_t pd, blit_params &p, int channels)
{
    const minterm_fn fn = minterm_table[bltcon0 & 0xFF];
    const bool desc = blit_desc;
    const int step = blit_step;
    const int mode = blit_inclusive ? 2 : 0;
    uint32_t prev_a = 0, prev_b = 0, b_value = p.bhold;
    uint32_t pending_addr = 0;
    bool have_pending = false;
    const int width = p.hblitsize, height = p.vblitsize;
    const int fci = (bltcon1 >> 2) & 1;
    int carry = fci;
    for (int y = 0; y < height; y++) {
        carry = fci;
        for (int i = 0; i < width; i++) {
            uint32_t w = p.adat;
            if (channels & 8) {
                w = p.adat = chip_dma_read(pa);
                pa += step;
            }
            uint32_t masked = w & blit_mask_table[i];
            uint32_t a_value = desc ? ((masked << 16) | prev_a) >> p.a_shift_inv : ((prev_a << 16) | masked) >> p.a_shift;
            prev_a = masked;
            if (channels & 4) {
                w = p.bdat = chip_dma_read(pb);
                pb += step;
                b_value = desc ? ((w << 16) | prev_b) >> p.b_shift_inv : ((prev_b << 16) | w) >> p.b_shift;
                prev_b = w;
            }
            if (channels & 2) {
                p.cdat = chip_dma_read(pc);
                pc += step;
            }
            if (have_pending)
                chip_dma_write(pending_addr, p.ddat);
            uint32_t d = fn(a_value, b_value, p.cdat);
            if (blit_fill) {
                const uint8_t *lo = blit_fill_table[(d & 0xFF) * 4 + mode + carry];
                const uint8_t *hi = blit_fill_table[(d >> 8) * 4 + mode + lo[1]];
                d = static_cast<uint32_t>(hi[0] << 8) | lo[0];
                carry = hi[1];
            }
            p.ddat = static_cast<uint16_t>(d);
            if (d)
                p.zero_flag = 0;
            if (channels & 1) {
                have_pending = true;
                pending_addr = pd;
                pd += step;
            }
        }
        if (channels & 8)
            pa += amod_signed;
        if (channels & 4)
            pb += bmod_signed;
        if (channels & 2)
            pc += cmod_signed;
        if (channels & 1)
            pd += dmod_signed;
    }
    blit_fill_carry = carry;
    if (have_pending)
        chip_dma_write(pending_addr, p.ddat);
    p.bhold = static_cast<uint16_t>(b_value);
}

blit_routine blit_area_routine()
{
    blit_routine fast = blit_fast_table[blit_desc ? 1 : 0][bltcon0 & 0xFF];
    return fast && !blit_fill ? fast : blit_generic;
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
    const int ch = blit_channels;
    uint32_t a = bltapt, b = bltbpt, c = bltcpt, d = bltdpt;
    if (ch & 8)
        bltapt = final_pointer(bltapt, p.amod);
    if (ch & 4)
        bltbpt = final_pointer(bltbpt, p.bmod);
    if (ch & 2)
        bltcpt = final_pointer(bltcpt, p.cmod);
    if (ch & 1)
        bltdpt = final_pointer(bltdpt, p.dmod);
    routine(a, b, c, d, p, ch);
    if (h >= 1) {
        blit_mask_table[0] = 0xFFFF;
        blit_mask_table[h - 1] = 0xFFFF;
    }
}

void blit_whole()
{
    if (blit_line) {
        clamp_blit_size();
        blit_line_loop();
    } else {
        blit_area(blit_area_routine());
        blitter_state = 0;
    }
    blitter_zero_flag = blit_info.zero_flag;
}

void blit_line_step()
{
    uint16_t a = static_cast<uint16_t>(line_adat >> line_bit);
    if (line_single && line_dot_drawn)
        a = 0;
    line_dot_drawn = 1;
    uint16_t b = (line_texture & 1) ? 0xFFFF : 0;
    blit_info.ddat = static_cast<uint16_t>(minterm_table[bltcon0 & 0xFF](a, b, blit_info.cdat));
}

void blit_line_advance()
{
    const bool sud = bltcon1 & 0x10, sul = bltcon1 & 0x08, aul = bltcon1 & 0x04;
    if (bltcon0 & 0x0800)
        bltapt += line_sign ? blit_info.bmod : blit_info.amod;
    if (!line_sign) {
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
    blitter_state = 4;
    line_sign = (bltapt >> 15) & 1;
}
