// The colour-clock blitter: with blitter_cycle_exact on at a blit's start, the blit runs one
// colour clock at a time along its cycle diagram, taking the bus slots of the line that
// bitplanes, copper, refresh and the CPU leave free.
// Entry point: blitter_cycle_step (brings the blit up to an hpos of the current line); the chip
// bus also runs it through blitter_quiet_colour_clocks and leaves its colour clocks behind the
// clock through blitter_defer_begin and blitter_run_deferred; blit control (blitter.cpp) starts
// and arms it through blitter_ce_start and blitter_ce_arm.
#include <algorithm>

#include "beam.h"
#include "bitplanes.h"
#include "blitter.h"
#include "blitter_internal.h"
#include "chipbus.h"
#include "events.h"
#include "log.h"
#include "memory.h"
#include "options.h"
#include "shortcuts.h"

namespace {

// The working state of a blit run colour clock by colour clock.
struct blit_ce_state {
    int blit_cycle_exact_active;   // the setting as it was at the blit's start
    int blit_start_hpos;           // the next colour clock of the line to examine
    // Diagram cycles used and their limit, the word column and rows of the source side and
    // of the D writes, and the source reads done for the current word.
    int blit_tc, blit_tc_limit, blit_col, blit_rows_read, blit_reads_in_word, blit_d_col, blit_d_rows;
    // The previous A (masked) and B (raw) words.
    uint16_t blit_prev_a, blit_prev_b;
    // The two completed words waiting for their D cycles (blit_d_pending2 the older).
    int blit_d_pending, blit_d_pending2;
    uint16_t blit_d_value, blit_d_value2;
    // The source reads per word of the diagram in force (the word under way's).
    int word_reads;
    // The flush row replaced the diagram: the pending D words are being written.
    int blit_flushing;
    // The diagram in force (null: to be read afresh) as one run of codes, its start-up codes
    // then one steady pattern: seq_pos the code of cycle blit_tc, the cycle after seq_end - 1
    // at seq_wrap.
    const int8_t *diagram;
    int8_t seq[16];
    int seq_pos, seq_end, seq_wrap;
};
blit_ce_state ce;
blit_span last_span = {-1, -1, -1, -1};

// The diagram that writes the pending D words once every source word is read (the layout of
// blt.blit_diagram's rows: start-up length, steady length, steady codes).
const int8_t blit_flush_diagram[10] = {0, 2, 0, 4};

// The diagram as a run of codes from blit_tc on, read afresh when blit control changed it or
// the flush row replaced it. The diagram changes through register writes and the flush; a
// word whose reads have begun is read to its end along the diagram it began with (each
// source read once for it), so a change written during its reads takes the diagram over at
// the word's completion.
[[gnu::always_inline]] inline void sync_diagram()
{
    const int8_t *d = ce.blit_flushing ? blit_flush_diagram : blt.blit_diagram;
    if (d == ce.diagram || (ce.blit_reads_in_word != 0 && ce.diagram != nullptr && !ce.blit_flushing))
        return;
    ce.diagram = d;
    ce.word_reads = blt.diag_reads;
    const int start = d[0], n = d[1];
    for (int i = 0; i < start; i++)
        ce.seq[i] = d[2 + n + i];
    for (int i = 0; i < n; i++)
        ce.seq[start + i] = d[2 + i];
    ce.seq_wrap = start;
    ce.seq_end = start + n;
    const int tc = ce.blit_tc;
    ce.seq_pos = tc < start ? tc : start + (tc - start) % n;
}

// The code of the current diagram cycle, and the step to the next.
[[gnu::always_inline]] inline int diagram_code() { return ce.seq[ce.seq_pos]; }
[[gnu::always_inline]] inline void next_cycle()
{
    ce.blit_tc++;
    if (++ce.seq_pos == ce.seq_end)
        ce.seq_pos = ce.seq_wrap;
}

// A D word made by the cycle-exact blitter: a non-zero one clears the zero flag, and DMACONR
// shows it at once (a timed blit shows its flag when it ends).
inline void note_d_word(uint16_t d)
{
    if (d) {
        blit_info.zero_flag = 0;
        blt.blitter_zero_flag = 0;
    }
}

// The word of column blit_col from the current A, B and C data (steps 2 to 5 of a word's
// completion): masks, shifts, minterm and fill.
[[gnu::always_inline]] inline uint16_t compute_word()
{
    blit_params &p = blit_info;
    uint32_t a = p.adat;
    if (ce.blit_col == 0)
        a &= p.afwm;
    if (ce.blit_col == p.hblitsize - 1)
        a &= p.alwm;
    const bool desc = blt.blit_desc;
    uint32_t a_value = blit_barrel_shift(desc, ce.blit_prev_a, a, desc ? p.a_shift_inv : p.a_shift);
    ce.blit_prev_a = static_cast<uint16_t>(a);
    uint32_t d = minterm_table[blt.bltcon0 & 0xFF](a_value, p.bhold, p.cdat);
    if (blt.blit_fill)
        d = blit_fill_word(d, blt.blit_inclusive ? 2 : 0, blt.blit_fill_carry);
    note_d_word(static_cast<uint16_t>(d));
    return static_cast<uint16_t>(d);
}

// A D word to the D pointer, the D column and rows following; d_alone: D is the only
// channel, whose writes count its rows and set the word column.
inline void put_d_word(uint16_t v, bool d_alone)
{
    chip_dma_write(blt.bltdpt, v);
    blt.bltdpt += blt.blit_step;
    if (++ce.blit_d_col == blit_info.hblitsize) {
        ce.blit_d_col = 0;
        ce.blit_d_rows++;
        blt.bltdpt += blt.dmod_signed;
        // D alone counts the rows by its writes. (With reads, D rows ahead of the source rows
        // come only from D added by a BLTCON0 write during the blit; they must not end it
        // before its words are read.)
        if (d_alone)
            ce.blit_rows_read = std::max(ce.blit_rows_read, ce.blit_d_rows);
    }
    if (d_alone)
        ce.blit_col = ce.blit_d_col;
}

// All source words of the current word are read: with D on, it moves into the D pipeline.
// Without D the pipeline stands: words made for D before a BLTCON0 write took D away still
// go out in the flush row.
[[gnu::always_inline]] inline void complete_word()
{
    blit_params &p = blit_info;
    ce.blit_reads_in_word = 0;
    sync_diagram();
    const uint16_t d = compute_word();
    if (blt.bltcon0 & 0x0100) {
        // The older word still waits only when a BLTCON0 or BLTCON1 write during the blit
        // moved the diagram past its D cycle: it is written now, to its own place, rather
        // than lost.
        if (ce.blit_d_pending2) [[unlikely]]
            put_d_word(ce.blit_d_value2, false);
        ce.blit_d_pending2 = ce.blit_d_pending;
        ce.blit_d_value2 = ce.blit_d_value;
        ce.blit_d_value = d;
        ce.blit_d_pending = 1;
    }
    if (++ce.blit_col == p.hblitsize) {
        ce.blit_col = 0;
        blit_source_row_end(blt.bltcon0 >> 8, blt.bltapt, blt.bltbpt, blt.bltcpt);
        ce.blit_rows_read++;
        blt.blit_fill_carry = (blt.bltcon1 >> 2) & 1;
    }
}

[[gnu::always_inline]] inline void source_read(int code)
{
    blit_params &p = blit_info;
    if (code == 1) {
        p.adat = chip_dma_read(blt.bltapt);
        blt.bltapt += blt.blit_step;
    } else if (code == 2) {
        uint16_t w = chip_dma_read(blt.bltbpt);
        blt.bltbpt += blt.blit_step;
        p.bdat = w;
        const bool desc = blt.blit_desc;
        p.bhold = static_cast<uint16_t>(blit_barrel_shift(desc, ce.blit_prev_b, w, desc ? p.b_shift_inv : p.b_shift));
        ce.blit_prev_b = w;
    } else {
        p.cdat = chip_dma_read(blt.bltcpt);
        blt.bltcpt += blt.blit_step;
    }
    if (++ce.blit_reads_in_word >= ce.word_reads)
        complete_word();
}

// A D cycle: the oldest word waiting, else for D alone the word made here; answers false
// when it has nothing to write. (Words wait in D alone only from before a BLTCON0 write
// that took the source channels away.)
[[gnu::always_inline]] inline bool d_write()
{
    uint16_t v;
    const bool d_alone = ce.word_reads == 0 && !ce.blit_flushing;
    if (ce.blit_d_pending2) {
        v = ce.blit_d_value2;
        ce.blit_d_pending2 = 0;
    } else if (ce.blit_d_pending) {
        v = ce.blit_d_value;
        ce.blit_d_pending = 0;
    } else if (d_alone) {
        ce.blit_col = ce.blit_d_col;
        v = compute_word();
    } else {
        return false;
    }
    put_d_word(v, d_alone);
    return true;
}

// The end test of an area blit once every source row is read; answers true when the blit
// ended. With no D word waiting its words are all made and it ends, also with fewer D rows
// than its size (a BLTCON0 write during the blit took D away for some words). A blit whose
// D rows are done, or whose diagram has no D any more, while words still wait writes them
// in the flush row.
[[gnu::noinline]] bool area_end_test_rows_read()
{
    bool pending = ce.blit_d_pending || ce.blit_d_pending2;
    bool d_done = ce.blit_d_rows >= blit_info.vblitsize || blt.diag_no_d;
    if (!pending) {
        blitter_finished();
        return true;
    }
    if (pending && d_done && !ce.blit_flushing) {
        ce.blit_flushing = 1;
        ce.blit_tc = 0;
        ce.diagram = nullptr;
        sync_diagram();
    }
    return false;
}

// What an area blit's colour clocks see of the machine. On the clock: the bitplane fetch's
// slots as they stand, the clock already at the colour clock examined.
struct on_the_clock {
    [[gnu::always_inline]] bool plane_slot(int p) const { return bitplane_slot_owner_inline(p) != 0; }
    void at(int) const {}
    void load_planes() const {}
};

// Behind the clock, over the colour clocks left behind: the bitplane fetch's slot window held
// for the run (read afresh after a D write, which can bring the fetch up), and the clock put
// at colour clock p (at from + 512 max(1, p - from_hpos)) before anything that reads it: a D
// write and the blit's end.
struct behind_the_clock {
    uint32_t from;
    int from_hpos;
    [[no_unique_address]] event_clock_behind clock;
    bitplane_slot_window planes = bitplane_slots();

    [[gnu::always_inline]] bool plane_slot(int p) const { return planes.owner(p) != 0; }
    void load_planes() { planes = bitplane_slots(); }
    [[gnu::always_inline]] void at(int p) const
    {
        clock.at(from + COLOUR_CLOCK_UNITS * static_cast<uint32_t>(std::max(1, p - from_hpos)));
        chip_bus_stepped_to(cycle_clock);
    }
};

// A blit without channels ends after vblitsize x hblitsize idle cycles, counted from its start
// (also when BLTCON0 took its channels during the blit); others end by their words.
void set_idle_limit()
{
    ce.blit_tc_limit =
        blt.blit_channels == 0 && !blt.blit_line ? blit_info.vblitsize * blit_info.hblitsize : 0x7FFFFFFF;
}

// One colour clock p of an area blit, seen through view; answers true when the blit ended.
template <class View> [[gnu::always_inline]] inline bool area_cycle(int p, View &view)
{
    const int code = diagram_code();
    if (code == 5) {
        next_cycle();
        return false;
    }
    const uint8_t b = chip_bus_slot_marks(p);
    if (b != 0) {
        // A refresh slot lets an idle cycle pass; it counts towards a channel-less blit's
        // idle cycles like any other.
        if ((b & SLOT_REFRESH) && code == 0 && !view.plane_slot(p)) {
            next_cycle();
            if (ce.blit_tc >= ce.blit_tc_limit) {
                view.at(p);
                blitter_finished();
                return true;
            }
        }
        return false;
    }
    if (view.plane_slot(p))
        return false;
    switch (code) {
    case -1:
        chip_bus_mark_slot(p, SLOT_BLITTER);
        next_cycle();
        break;
    case 0:
        next_cycle();
        if (static_cast<unsigned>(ce.blit_tc) >= static_cast<unsigned>(ce.blit_tc_limit)) {
            view.at(p);
            blitter_finished();
            return true;
        }
        break;
    case 1:
    case 2:
    case 3:
        if (ce.blit_rows_read < blit_info.vblitsize) {
            chip_bus_mark_slot(p, SLOT_BLITTER);
            source_read(code);
        }
        next_cycle();
        break;
    default:
        // A D cycle with no word waiting passes without the bus: no word can come while it
        // waits, since the reads that make the next one follow it in the diagram (a BLTCON0
        // or BLTCON1 write during the blit moved the diagram, or added D).
        view.at(p);
        if (d_write()) {
            view.load_planes();
            chip_bus_mark_slot(p, SLOT_BLITTER);
        }
        next_cycle();
        break;
    }
    if (ce.blit_rows_read < blit_info.vblitsize)
        return false;
    view.at(p);
    return area_end_test_rows_read();
}

// One colour clock p of a line blit; answers true when the blit ended.
bool line_cycle(int p)
{
    const int code = diagram_code();
    if (code != 0) {
        const uint8_t b = chip_bus_slot_marks(p);
        if ((b != 0 && !(b & SLOT_REFRESH)) || bitplane_slot_owner_inline(p))
            return false;
    }
    next_cycle();
    if (code == 3) {
        if (blt.bltcon0 & 0x0200)
            blit_info.cdat = static_cast<uint16_t>(chip_ram_bank.wget(blt.bltcpt));
        blt.blitter_state = BLT_working;
        chip_bus_mark_slot(p, SLOT_BLITTER);
    } else if (code == 4) {
        if (ce.blit_d_pending)
            blt.bltdpt = blt.bltcpt;
        ce.blit_d_pending = 1;
        blit_line_pixel();
        note_d_word(blit_info.ddat);
        if (blt.bltcon0 & 0x0200)
            chip_ram_bank.wput(blt.bltdpt, blit_info.ddat);
        chip_bus_mark_slot(p, SLOT_BLITTER);
        if (blit_info.vblitsize <= 0) {
            blt.bltdpt = blt.bltcpt;
            blitter_finished();
            return true;
        }
    }
    return false;
}

// The colour clocks of the current line the slot map covers.
inline int line_slot_end() { return static_cast<int>(std::min<uint32_t>(beam_cck_per_line(), LINE_DMA_SLOTS)); }

// The blit ended at colour clock p of the current line (which the blitter never leaves
// behind: the line end steps it to the line's end).
[[gnu::noinline]] bool ended_at(int p)
{
    last_span.end_line = static_cast<int32_t>(beam_line());
    last_span.end_hpos = p;
    return true;
}

// The blit over the colour clocks from the cursor to last, the cursor following; answers true
// when the blit ended (at the colour clock that ended it).
inline bool run_line_to(int last)
{
    for (int p = ce.blit_start_hpos; p <= last; p++) {
        ce.blit_start_hpos = p + 1;
        if (line_cycle(p))
            return ended_at(p);
    }
    return false;
}
template <class View> [[gnu::always_inline]] inline bool run_area_to(int last, View &view)
{
    for (int p = ce.blit_start_hpos; p <= last; p++) {
        ce.blit_start_hpos = p + 1;
        if (area_cycle(p, view))
            return ended_at(p);
    }
    return false;
}

// A lower bound of the colour clocks the blit still needs before it can end (each colour clock
// takes at most one diagram cycle, each cycle at most one read or write): the source reads
// still to come, or for D alone the writes; 0 where no such bound is kept (line and
// channel-less blits, the flush row).
int blit_cycles_left_bound()
{
    if (blt.blit_line || ce.blit_flushing || blt.blit_channels == 0)
        return 0;
    const int v = blit_info.vblitsize, w = blit_info.hblitsize;
    // The fewer reads of the diagram in force and of one written but not yet in force.
    const int reads = std::min(blt.diag_reads, ce.word_reads);
    if (reads > 0)
        return ((v - ce.blit_rows_read) * w - ce.blit_col) * reads - ce.blit_reads_in_word;
    if (blt.diag_reads > 0 || ce.word_reads > 0)
        return 0;
    // D alone after a BLTCON0 write during the blit, with source rows ahead of its D rows:
    // those rows count towards its end.
    if (blt.diag_no_d || ce.blit_rows_read > ce.blit_d_rows)
        return 0;
    return (v - ce.blit_d_rows) * w - ce.blit_d_col;
}

// The blit moves colour clock by colour clock on the chip bus now: busy, started and still set
// cycle-exact, blitter DMA on.
inline bool blit_steps_on_the_bus()
{
    return blt.blitter_state != BLT_idle && ce.blit_cycle_exact_active && current_prefs.blitter_cycle_exact &&
           blitter_dma_on();
}

} // namespace

blitter_deferral_state blitter_deferral;

bool blitter_defer_begin()
{
    if (speed_shortcuts_off || deferred_work != nullptr || !blit_steps_on_the_bus())
        return false;
    // A margin of four colour clocks: the blit cannot end among the ones left behind, nor
    // among the cursor's positions up to the clock's, which the run examines too (a CPU off
    // the chip bus, the 68020, leaves them behind while it runs).
    int left = blit_cycles_left_bound() - 4;
    if (left <= 0)
        return false;
    const int hpos = current_hpos();
    left -= std::max(0, hpos + 1 - ce.blit_start_hpos);
    if (left <= 0)
        return false;
    blitter_deferral_state &d = blitter_deferral;
    d.from = d.to = cycle_clock;
    d.from_hpos = hpos;
    d.span = COLOUR_CLOCK_UNITS * static_cast<uint32_t>(left);
    deferred_work = blitter_run_deferred;
    return true;
}

void blitter_run_deferred()
{
    if (blt.blitter_state == BLT_idle || !ce.blit_cycle_exact_active)
        return;
    // Colour clock i (from 1) of the run lies at d.from + 512 i, position d.from_hpos + i: the
    // cursor's positions up to d.from_hpos + 1 are examined at the first, each later one at
    // its own (blitter_quiet_colour_clocks' order).
    const blitter_deferral_state &d = blitter_deferral;
    event_clock_run_behind([&d](event_clock_behind clock) {
        const uint32_t stepped = chip_bus.stepped_clock;
        sync_diagram();
        const int n = static_cast<int>((d.to - d.from) / COLOUR_CLOCK_UNITS);
        behind_the_clock view{d.from, d.from_hpos, clock};
        if (n > 0)
            run_area_to(std::min(d.from_hpos + n, line_slot_end() - 1), view);
        chip_bus_stepped_to(stepped);
    });
}

void blitter_drop_deferred()
{
    if (deferred_work == blitter_run_deferred)
        deferred_work = nullptr;
}

void blitter_ce_start(int hpos)
{
    ce.blit_cycle_exact_active = current_prefs.blitter_cycle_exact ? 1 : 0;
    ce.blit_start_hpos = hpos;
    if (ce.blit_cycle_exact_active)
        last_span = {static_cast<int32_t>(beam_line()), hpos, -1, -1};
    ce.blit_prev_a = ce.blit_prev_b = 0;
    ce.blit_tc = 0;
    ce.diagram = nullptr;
    blitter_drop_deferred();
    blitter_ce_clear_pending();
}

void blitter_ce_arm()
{
    // The read count too: a blit cut off by a new start must not complete the new blit's
    // first word early.
    ce.blit_rows_read = ce.blit_col = ce.blit_d_col = ce.blit_d_rows = ce.blit_reads_in_word = 0;
    ce.word_reads = blt.diag_reads;
    if (blt.diag_no_d)
        ce.blit_d_rows = blit_info.vblitsize;
    set_idle_limit();
}

void blitter_ce_decoded(bool mode_changed)
{
    if (mode_changed) {
        // The area word under way is given up with the mode.
        blitter_ce_clear_pending();
        ce.blit_reads_in_word = 0;
    }
    set_idle_limit();
}

bool blitter_ce_active() { return ce.blit_cycle_exact_active != 0; }

blit_span blitter_ce_last_span() { return last_span; }

void blitter_ce_clear_pending()
{
    ce.blit_d_pending = ce.blit_d_pending2 = 0;
    ce.blit_flushing = 0;
}

uint32_t blitter_quiet_colour_clocks(uint32_t n)
{
    if (!blit_steps_on_the_bus())
        return 0;
    sync_diagram();
    const int line_end = line_slot_end();
    const bool line = blt.blit_line;
    uint32_t done = 0;
    // A quiet colour clock lies before the line end, so the cursor never wraps here.
    on_the_clock view;
    while (done < n && chip_bus_dma_quiet(COLOUR_CLOCK_UNITS)) {
        event_clock_pass(COLOUR_CLOCK_UNITS);
        chip_bus_stepped_to(cycle_clock);
        done++;
        const int last = std::min(current_hpos(), line_end - 1);
        if (line ? run_line_to(last) : run_area_to(last, view))
            break;
    }
    return done;
}

namespace {

// The blit up to hpos. With decide, the display's decisions are taken up to there first where
// the chip bus's colour clocks have not reached it (a register access of a CPU off the chip
// bus, the line end of one that is not cycle-exact, drawn frame or not), so that the walk
// sees the fetch's and the sprites' slots wherever it is brought up.
[[gnu::always_inline]] inline void step_to(int hpos, bool decide)
{
    run_deferred_work();
    if (blt.blitter_state == BLT_idle || !ce.blit_cycle_exact_active)
        return;
    if (!current_prefs.blitter_cycle_exact) {
        // Cycle-exact blitting was switched off during the blit: the rest happens now, with
        // the bus to itself.
        const uint8_t kept = chip_bus_slot_marks(0);
        sync_diagram();
        on_the_clock view;
        for (uint32_t guard = 0; blt.blitter_state != BLT_idle && guard < 0x40000000u; guard++) {
            chip_bus_clear_slots(1);
            if (blt.blit_line ? line_cycle(0) : area_cycle(0, view))
                break;
        }
        chip_bus_clear_slots(1);
        chip_bus_mark_slot(0, kept);
        if (blt.blitter_state != BLT_idle)
            blitter_finished();
        ce.blit_cycle_exact_active = 0;
        return;
    }
    if (!blitter_dma_on()) {
        ce.blit_start_hpos = hpos + 1;
    } else {
        const int last = std::min(hpos, line_slot_end() - 1);
        if (decide)
            display_decide_to(last);
        sync_diagram();
        on_the_clock view;
        if (blt.blit_line ? run_line_to(last) : run_area_to(last, view))
            return;
    }
    // The cursor wraps for the next line only at the line end (the line handler steps to the
    // line length). A step to the line's last colour clock before it leaves the cursor past
    // the end, so the handler's step does not run the same line's colour clocks again.
    if (ce.blit_start_hpos >= static_cast<int>(beam_cck_per_line()) && hpos >= static_cast<int>(beam_cck_per_line()))
        ce.blit_start_hpos = 0;
}

} // namespace

void blitter_cycle_step(int hpos) { step_to(hpos, true); }

void blitter_ce_run_to_end()
{
    const int line_end = line_slot_end();
    int count = 10000;
    // The steps run on past the beam: they take none of the display's decisions, which are the
    // beam's to take when it gets there.
    for (; count > 0 && blt.blitter_state != BLT_idle; count--) {
        chip_bus_clear_slots(line_end);
        step_to(line_end, false);
    }
    if (blt.blitter_state != BLT_idle)
        log_message("blitter froze!?\n");
}
