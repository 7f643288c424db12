// The beam: frame geometry after a reset and after the beam registers change, the beam
// registers, the line handler's steps at a line's end and start and at the frame end with its
// requests, the last-line flag, and the pacing of frames to the host's clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "audio.h"
#include "autoconf.h"
#include "bitplanes.h"
#include "chipset_calls_fixture.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "custom_beam.h"
#include "drawing.h"
#include "gameports.h"
#include "gfx-sdl/rtg_screen.h"
#include "host_timer.h"
#include "chipset_fixture.h"
#include "host_ui.h"
#include "keybuf.h"
#include "linerec.h"
#include "picasso96.h"
#include "serial.h"
#include "support.h"
#include "traps.h"

namespace {

class Beam : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.chipset = 3;
        bpl.bplcon0 = 0;
    }
    void reset(int ntsc = 0)
    {
        current_prefs.ntsc = ntsc;
        pending_prefs = current_prefs;
        chipset_reset();
    }
    // Runs n whole lines from a line start.
    static void run_lines(uint32_t n)
    {
        for (uint32_t i = 0; i < n; i++)
            advance_event_clock(beam.cck_per_line * 512);
    }
    // Runs to the start of the next frame and answers the lines the frame had.
    static uint32_t run_frame()
    {
        uint32_t lines = 0;
        do {
            run_lines(1);
            lines++;
        } while (beam.vpos != 0 && lines < 10000);
        return lines;
    }
};

TEST_F(Beam, ResetSetsUpPalOrNtsc)
{
    const struct {
        int ntsc;
        uint32_t lines, hz, first;
        const char *log;
    } cases[] = {{0, 312, 50, 27, "PAL mode, 50Hz (h=227 v=312)\n"},
                 {1, 262, 60, 28, "NTSC mode, 60Hz (h=227 v=262)\n"}};
    for (const auto &c : cases) {
        LogCapture log;
        reset(c.ntsc);
        EXPECT_EQ(beam.lines_per_frame, c.lines);
        EXPECT_EQ(beam.cck_per_line, 227u);
        EXPECT_EQ(beam.vblank_hz, c.hz);
        EXPECT_EQ(beam.first_display_line, c.first);
        EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
        EXPECT_EQ(run_frame(), c.lines);
        EXPECT_EQ(run_frame(), c.lines);
    }
}

TEST_F(Beam, ProgrammedTimingTakesEffectAtTheFrameEnd)
{
    const struct {
        uint16_t vtotal, htotal, vsstop;
        uint32_t lines, cck, hz, first, latch;
        const char *log;
    } cases[] = {
        {0x20C, 0xE2, 1, 525, 227, 29, 2, 0, "NTSC mode, 29Hz (h=227 v=525)\n"},
        {0x300, 0xE2, 30, 576, 227, 27, 30, 28, "NTSC mode, 27Hz (h=227 v=576)\n"},
        {0x106, 0x71, 20, 263, 114, 118, 20, 18, "NTSC mode, 118Hz (h=114 v=263)\n"},
        // The first displayed line stays inside the frame.
        {0x080, 0xE2, 0x100, 129, 227, 120, 128, 126, "NTSC mode, 120Hz (h=227 v=129)\n"},
    };
    for (const auto &c : cases) {
        reset();
        LogCapture log;
        put_word(0xDFF1C8, c.vtotal);
        put_word(0xDFF1C0, c.htotal);
        put_word(0xDFF1CA, c.vsstop);
        put_word(0xDFF1DC, 0x0080);
        EXPECT_EQ(beam.lines_per_frame, 312u) << "nothing changes before the frame end";
        run_frame();
        EXPECT_EQ(beam.lines_per_frame, c.lines) << c.log;
        EXPECT_EQ(beam.cck_per_line, c.cck) << c.log;
        EXPECT_EQ(beam.vblank_hz, c.hz) << c.log;
        EXPECT_EQ(beam.first_display_line, c.first) << c.log;
        EXPECT_EQ(beam.latch_release_line, c.latch) << c.log;
        EXPECT_LE(beam.regs.vtotal, 0x23F);
        std::string text = log.text();
        EXPECT_NE(text.find(c.log), std::string::npos) << text;
        EXPECT_NE(text.find("warning: 0080 written to BEAMCON0\n"), std::string::npos) << text;
        EXPECT_EQ(run_frame(), c.lines) << c.log;
    }
}

TEST_F(Beam, BeamRegisterLinesAreLoggedElevenTimesInARun)
{
    reset();
    LogCapture log;
    put_word(0xDFF1DC, 0x0080);
    for (int i = 0; i < 20; i++)
        put_word(0xDFF1C8, static_cast<uint32_t>(0x100 + i));
    std::string text = log.text();
    size_t n = 0;
    for (size_t at = text.find("BEAMCON0 = 0080 VTOTAL="); at != std::string::npos;
         at = text.find("BEAMCON0 = 0080 VTOTAL=", at + 1))
        n++;
    EXPECT_EQ(n, 11u);
    EXPECT_NE(text.find("HSSTRT=0000 VSSTRT=0000 HCENTER=0000\n"), std::string::npos);
}

TEST_F(Beam, WithoutEcsDeniseOnlyThePalBitOfBeamcon0IsKept)
{
    current_prefs.chipset = 1;
    reset();
    put_word(0xDFF1DC, 0x00A0);
    EXPECT_EQ(beam.beamcon0, 0x20u);
    put_word(0xDFF1DC, 0x0000);
    run_frame();
    EXPECT_EQ(beam.lines_per_frame, 262u);
    EXPECT_EQ(beam.vblank_hz, 60u);
}

TEST_F(Beam, VposwForcesTheLengthOfTheNextFrameOnly)
{
    reset();
    run_lines(100);
    put_word(0xDFF02A, 0x0001);
    run_frame();
    EXPECT_EQ(beam.lines_per_frame, 100u);
    EXPECT_EQ(beam.vblank_hz, 156u);
    EXPECT_EQ(run_frame(), 100u);
    EXPECT_EQ(beam.lines_per_frame, 312u);
    EXPECT_EQ(run_frame(), 312u);
}

TEST_F(Beam, AForcedLengthEqualToTheFrameIsDoneAndLaterSetUpsStillRun)
{
    reset();
    put_word(0xDFF02A, 0x8000);   // a long frame: line 312 exists
    run_lines(312);
    ASSERT_EQ(beam.vpos, 312u);
    put_word(0xDFF02A, 0x8001);
    run_frame();
    EXPECT_EQ(beam.forced_frame_lines, 0);
    EXPECT_EQ(beam.lines_per_frame, 312u);
    put_word(0xDFF1DC, 0x0000);   // to NTSC at the next frame end
    run_frame();
    EXPECT_EQ(beam.lines_per_frame, 262u);
}

TEST_F(Beam, InterlaceAlternatesLongAndShortFrames)
{
    reset();
    bpl.bplcon0 = BPLCON0_LACE;
    uint16_t first = custom_register_peek(0xDFF004) & 0x8000;
    uint32_t a = run_frame();
    uint16_t second = custom_register_peek(0xDFF004) & 0x8000;
    uint32_t b = run_frame();
    uint16_t third = custom_register_peek(0xDFF004) & 0x8000;
    EXPECT_NE(first, second);
    EXPECT_EQ(first, third);
    EXPECT_EQ(a + b, 312u + 313u);
    bpl.bplcon0 = 0;
}

TEST_F(Beam, BlankingPositionsIgnoreTheSameValueAndOneBelow)
{
    reset();
    put_word(0xDFF1DC, 0x0080);
    const struct {
        uint32_t reg;
        uint16_t stored, written, after;
    } cases[] = {{0x1CC, 0x20, 0x1F, 0x20}, {0x1CC, 0x20, 0x20, 0x20}, {0x1CC, 0x20, 0x21, 0x21},
                 {0x1CE, 0x30, 0x2F, 0x30}, {0x1C0, 0x30, 0x2F, 0x2F}, {0x1C0, 0x30, 0x30, 0x30}};
    for (const auto &c : cases) {
        beam.regs.vbstrt = beam.regs.vbstop = 0;
        beam.regs.htotal = 0;
        put_word(0xDFF000 + c.reg, c.stored);
        beam.forced_frame_lines = 0;
        put_word(0xDFF000 + c.reg, c.written);
        uint16_t now = c.reg == 0x1CC ? beam.regs.vbstrt : c.reg == 0x1CE ? beam.regs.vbstop : beam.regs.htotal;
        EXPECT_EQ(now, c.after) << std::hex << c.reg << " " << c.written;
        EXPECT_EQ(beam.forced_frame_lines, c.after == c.stored ? 0 : -1) << std::hex << c.reg << " " << c.written;
    }
}

TEST_F(Beam, LightPenLatchHoldsTheLastLineUntilTheReleaseLine)
{
    reset();
    put_word(0xDFF1C0, 0xFF);   // 256 colour clocks per line
    put_word(0xDFF1C8, 0x137);
    put_word(0xDFF1CA, 27);
    put_word(0xDFF1DC, 0x00A0);
    run_frame();
    ASSERT_EQ(beam.cck_per_line, 256u);
    bpl.bplcon0 = BPLCON0_LPEN;
    run_frame();
    bpl.bplcon0 = 0;
    // The latched position is line 311 at clock 256, shown in 8 bits.
    EXPECT_EQ(read_vhposr(), (311 & 0xFF) << 8);
    EXPECT_EQ(read_vposr() & 7, 1u);
    run_lines(25);
    EXPECT_EQ(read_vhposr(), (311 & 0xFF) << 8);
    run_lines(1);
    EXPECT_EQ(read_vhposr() >> 8, 26u);
}

TEST_F(Beam, TimeOfDayCountRestartsOncePerStandardFrame)
{
    for (int ntsc : {0, 1}) {
        reset(ntsc);
        cias.tod_line_count = 0;
        run_frame();
        EXPECT_EQ(cias.tod_line_count, 0u) << ntsc;
        run_lines(5);
        EXPECT_EQ(cias.tod_line_count, 5u) << ntsc;
    }
}

TEST_F(Beam, LastLineFlagOnlyOnTheLastLineAtMaximumSpeed)
{
    current_prefs.cpu_speed = -1;
    reset();
    pending_prefs.cpu_speed = -1;
    pacing.deadline_rebase_pending = 0;
    for (uint32_t line = 0; line < 312 * 2; line++) {
        EXPECT_EQ(pacing.frame_last_line_flag, beam.vpos == 311 ? 1u : 0u) << beam.vpos;
        run_lines(1);
    }
    current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
    run_lines(1);
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
}

TEST_F(Beam, RefreshOverrideIsAMagnitudeWithinItsRange)
{
    const struct {
        int32_t rate;
        int32_t override;
        uint32_t hz;
    } cases[] = {{75, 75, 75}, {-75, 75, 75}, {INT_MIN, 300, 150}, {5, 10, 10}, {0, 0, 50}, {120, 120, 60}};
    for (const auto &c : cases) {
        current_prefs.gfx_refreshrate = c.rate;
        reset();
        EXPECT_EQ(current_prefs.refresh_override, c.override) << c.rate;
        EXPECT_EQ(pending_prefs.refresh_override, c.override) << c.rate;
        EXPECT_EQ(beam.vblank_hz, c.hz) << c.rate;
        EXPECT_EQ(pacing.reported_rate, c.hz) << c.rate;
        current_prefs.refresh_override = pending_prefs.refresh_override = 0;
    }
    current_prefs.gfx_refreshrate = 0;
}

TEST_F(Beam, FrameEndsWithASlowHostClockDoNotDivideByZero)
{
    current_prefs.gfx_vsync = 0;
    host_timer.timebase_hz = 500;
    reset();
    for (int i = 0; i < 40; i++)
        run_frame();
    EXPECT_GE(pacing.ticks_per_frame, 1u);
    host_timer.timebase_hz = 1000000;
}

TEST_F(Beam, FrameStatisticsFiguresStayDefined)
{
    const struct {
        const char *what;
        uint32_t hz;
        uint64_t sum;
        uint32_t idle;
        uint32_t warp;
        int32_t rate, load;
    } cases[] = {
        {"no time counted", 1000000, 0, 0, 0, 0, 1000},
        {"a sum below ten ticks", 1000000, 5, 0, 0, 9999, 1000},
        {"50 frames per second, half idle", 1000000, 640000, 320000, 0, 500, 500},
        {"25 frames per second: the load scales up", 1000000, 1280000, 0, 0, 250, 2000},
        {"a fast host clock: no 32-bit overflow", 200000000, 128000000, 0, 0, 500, 1000},
        {"idle beyond the frame time", 1000000, 640000, 5000000, 0, 500, 0},
        {"warp reports a full load", 1000000, 640000, 320000, 1, 500, 1000},
    };
    for (const auto &c : cases) {
        host_timer.timebase_hz = c.hz;
        pacing.warp_mode = c.warp;
        pacing.reported_rate = 50;
        pacing.ticks_per_frame = c.hz / 50;
        int32_t rate = -1, load = -1;
        frame_stats_figures(c.sum, c.idle, &rate, &load);
        EXPECT_EQ(rate, c.rate) << c.what;
        EXPECT_EQ(load, c.load) << c.what;
    }
    host_timer.timebase_hz = 1000000;
    pacing.warp_mode = 0;
}

// Frames that end at given host times: the millisecond total and the exit line's average are
// those of the ticks summed, not of each frame's duration cut to whole milliseconds.
TEST_F(Beam, FrameTimeAverageIsThatOfTheSummedTicks)
{
    const struct {
        const char *what;
        uint32_t hz, start;
        std::vector<uint32_t> durations;
        uint64_t ms_total;
        const char *line;
    } cases[] = {
        {"paced frames just short of and just past 20 ms", 1000000, 1000, {19990, 20010, 19995, 20005},
         80, "Average frame time: 20.000000 ms [frames: 4 time: 80]\n"},
        {"frames of 19.5 ms", 1000000, 1000, std::vector<uint32_t>(100, 19500), 1950,
         "Average frame time: 19.500000 ms [frames: 100 time: 1950]\n"},
        {"a clock that wraps within the run", 1000000, 0xFFFFFFFFu - 30000, {20000, 20000, 20000}, 60,
         "Average frame time: 20.000000 ms [frames: 3 time: 60]\n"},
        {"a fast host clock: no 32-bit overflow", 200000000, 1000, std::vector<uint32_t>(10, 4000000), 200,
         "Average frame time: 20.000000 ms [frames: 10 time: 200]\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        host_timer.timebase_hz = c.hz;
        uint32_t now = c.start;
        pacing.frame_stats = {};
        pacing.frame_stats.last_frame_time = now;
        for (uint32_t d : c.durations)
            frame_statistics_at(now += d);
        EXPECT_EQ(pacing.frame_stats.frame_count, c.durations.size());
        EXPECT_EQ(pacing.frame_stats.ms_total, c.ms_total);
        LogCapture log;
        log_frame_time_average();
        EXPECT_EQ(log.text(), c.line);
    }
    host_timer.timebase_hz = 1000000;
    pacing.frame_stats = {};
}

TEST_F(Beam, RequestsTakeEffectAtTheFrameEnd)
{
    const struct {
        const char *what;
        void (*request)();
        int32_t state;
    } cases[] = {{"quit", [] { request_quit(); }, QUIT_NOW},
                 {"reset", [] { request_reset(0); }, RESET_NOW},
                 {"hard reset", [] { request_reset(1); }, HARD_RESET_NOW},
                 {"state restore", [] { state_mode = STATE_MODE_RESTORE_REQUESTED; }, RESET_NOW}};
    for (const auto &c : cases) {
        reset();
        drawing.inhibit_frame = 0;
        run_lines(10);
        c.request();
        m68k.special_flags = 0;
        run_lines(300);
        EXPECT_LE(emulator.quit_state, 0) << c.what;
        EXPECT_FALSE(m68k.special_flags & SPCFLAG_BRK) << c.what;
        run_lines(2);
        EXPECT_EQ(beam.vpos, 0u) << c.what;
        EXPECT_EQ(emulator.quit_state, c.state) << c.what;
        EXPECT_TRUE(m68k.special_flags & SPCFLAG_BRK) << c.what;
        EXPECT_TRUE(drawing.inhibit_frame & 2) << c.what;
        emulator.quit_state = QUIT_STATE_RUNNING;
        EXPECT_NE(state_mode, STATE_MODE_RESTORE_REQUESTED) << c.what;
        state_mode = STATE_MODE_IDLE;
    }
    drawing.inhibit_frame = 0;
}

TEST_F(Beam, EveryFrameEndRaisesVerticalBlank)
{
    reset();
    irq_dma.intreq = 0;
    run_lines(311);
    EXPECT_FALSE(irq_dma.intreq & INTF_VERTB);
    run_lines(1);
    EXPECT_TRUE(irq_dma.intreq & INTF_VERTB);
}

}   // namespace

// ==== On the whole chipset, its host display calls recorded (chipset_calls_fixture.h) ====

namespace {

// Lines whose records were finished while run() ran: each line's end entry is marked in both
// halves first, and a finished line overwrites the mark in the half it was recorded into.
template <typename F>
int count_finished_lines(F run)
{
    for (auto &half : line_records.line_draw_ranges)
        for (auto &r : half)
            r.end_color_change = -99;
    run();
    int n = 0;
    for (int line = 0; line < LINE_RECORD_LINES; line++)
        n += line_records.line_draw_ranges[0][line].end_color_change != -99 ||
             line_records.line_draw_ranges[1][line].end_color_change != -99;
    return n;
}

// ---- The line handler -------------------------------------------------------------------

TEST_F(Review, ALineEndsAndTheNextStartsInOrder)
{
    current_prefs.sound_output = 2;
    current_prefs.gfx_linemode = 0;
    drawing.frame_skip_count = 0;
    run_to_line_end();   // line 0 ends
    // The copper waits for line 2, colour clock 0x40, writes COLOR00 and ends its list.
    load_list(0x2000, {0x0241, 0xFFFE, 0x0180, 0x0ABC, 0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    custom_reg_bank.wput(0xDFF096, 0x8280);
    custom_reg_bank.wput(0xDFF088, 0);
    // CIA-B counts lines in its time of day; the serial port sends one word a line and has
    // one word in its shift register and one waiting.
    cias.cia[CIA_B].tod_running = 1;
    cias.cia[CIA_B].tod = 0x41;
    serial_idle();
    custom_reg_bank.wput(0xDFF030, 0x0155);
    custom_reg_bank.wput(0xDFF030, 0x0156);
    ASSERT_EQ(serdatr_read(), 0x0000);
    irq_dma.intreq = 0;
    // Channel 0 wants a word: the line end's audio DMA step fetches it (audio DMA is off, so
    // the pointer stays and no slot is marked).
    paula.audio_channel[0].fetch_request = 1;
    paula.audio_channel[0].pointer = 0x3000;
    put_word(0x3000, 0xBEEF);
    // The pot counters step once a line.
    gameports.pot_line = 0;
    calls.clear();
    // The line records: line 1 is finished and drawing has its state, line 2 is opened.
    for (auto &half : line_records.line_draw_ranges)
        half[1].end_color_change = half[2].first_color_change = -7;
    run_to_line_end();   // line 1 ends, line 2 starts
    const auto &d = line_records.line_draw_ranges[line_records.change_set_index];
    EXPECT_EQ(d[1].end_color_change, line_records.color_change_next);
    EXPECT_EQ(drawing.line_state[1], LINE_DRAW) << "a single line, changed (the redraw after the reset)";
    EXPECT_EQ(d[2].first_color_change, line_records.color_change_next);
    EXPECT_EQ(line_records.display_line_index, 2u);
    EXPECT_EQ(line_records.line_in_progress.plfleft, -1);
    EXPECT_EQ(line_records.line_in_progress.snapshot_index, -1);
    EXPECT_EQ(paula.audio_channel[0].data_latch, 0xBEEF);
    EXPECT_EQ(paula.audio_channel[0].fetch_request, -1);
    EXPECT_EQ(paula.audio_channel[0].pointer, 0x3000u);
    EXPECT_EQ(gameports.pot_line, 1);
    EXPECT_EQ(beam.vpos, 2u);
    EXPECT_EQ(cias.cia[CIA_B].tod, 0x42u) << "the CIAs' line step";
    // The serial line step: the first word has left, the waiting one moved on (TBE).
    EXPECT_EQ(irq_dma.intreq & 0x0001, 0x0001);
    EXPECT_EQ(serdatr_read(), 0x2000);
    // The line start re-armed the copper, whose wait for this line is now met.
    EXPECT_EQ(cop_state.state, COP_wait);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_NE(m68k.special_flags & SPCFLAG_COPPER, 0u);

    // With the copper active it runs to the line end first; skipped frames record nothing but
    // still hand the line state over; no sound, no DMA step.
    current_prefs.sound_output = 0;
    drawing.frame_skip_count = 1;
    paula.audio_channel[0].fetch_request = 1;
    put_word(0x3000, 0x1111);
    calls.clear();
    const int32_t changes_before = line_records.color_change_next;
    for (auto &half : line_records.line_draw_ranges)
        half[2].end_color_change = half[3].first_color_change = -7;
    run_to_line_end();
    EXPECT_EQ(paula.audio_channel[0].data_latch, 0xBEEF) << "no audio DMA step without sound";
    EXPECT_EQ(paula.audio_channel[0].fetch_request, 1);
    audio_clear_channels();
    EXPECT_EQ(drawing.line_state[2], LINE_UNDECIDED) << "a skipped frame decides no line";
    // The copper's COLOR00 write lands, but nothing is recorded: no change entry, the line
    // neither finished nor the next opened.
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0xAABBCCu);
    EXPECT_EQ(line_records.color_change_next, changes_before);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][2].end_color_change, -7);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][3].first_color_change, -7);
    EXPECT_EQ(gameports.pot_line, 2) << "skipped frames step the pot counters too";
    EXPECT_EQ(cias.cia[CIA_B].tod, 0x43u);
    EXPECT_EQ(serdatr_read(), 0x3000) << "the second word has left too";
    // The list has ended: the line start leaves the copper asleep at the line's start.
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 0u);
    drawing.frame_skip_count = 0;
}

TEST_F(Review, LineKindsAndIndices)
{
    const struct {
        int linemode;
        uint16_t bplcon0;
        uint16_t lof;
        int kind;
        uint32_t index;   // for line 5
        bool redraw;
    } cases[] = {
        {0, 0, 0, 0, 5, false},        {1, 0, 0, 1, 10, false},        {2, 0, 0, 4, 10, false},
        {1, 0x0004, 0x8000, 2, 10, true}, {1, 0x0004, 0, 3, 11, true}, {2, 0x0004, 0, 3, 11, true},
        {0, 0x0004, 0x8000, 0, 5, false},   // interlace kinds come with line doubling only
    };
    for (const auto &c : cases) {
        chipset_reset();
        current_prefs.gfx_linemode = c.linemode;
        drawing.frame_skip_count = 0;
        while (beam.vpos != 4)
            run_to_line_end();
        bpl.bplcon0 = c.bplcon0;
        beam.long_frame = c.lof;
        calls.clear();
        for (auto &half : line_records.line_draw_ranges)
            half[c.index].first_color_change = -7;
        drawing.interlace_seen = 0;
        run_to_line_end();   // line 5 starts
        EXPECT_EQ(line_records.display_line_index, c.index) << " mode " << c.linemode;
        EXPECT_EQ(line_records.line_kind, c.kind) << " mode " << c.linemode;
        EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][c.index].first_color_change, line_records.color_change_next)
            << "the line's records are opened at its index";
        EXPECT_EQ(drawing.interlace_seen != 0, c.redraw) << "drawing told of an interlaced frame, mode " << c.linemode;
        calls.clear();
        run_to_line_end();   // line 5 ends with the same index and kind
        // Drawing got the line's index and kind: the states of the line and its neighbours
        // (every line counts as changed after the reset).
        const uint8_t *s = drawing.line_state;
        const uint32_t i = c.index;
        switch (c.kind) {
        case LINE_KIND_SINGLE:
            EXPECT_EQ(s[i], LINE_DRAW);
            EXPECT_EQ(s[i + 1], LINE_UNDECIDED);
            break;
        case LINE_KIND_DOUBLED:
            EXPECT_EQ(s[i], LINE_DRAW_DOUBLED);
            EXPECT_EQ(s[i + 1], LINE_AS_BEFORE);
            break;
        case LINE_KIND_LACE_SHORT:
            EXPECT_EQ(s[i - 1], LINE_BLACK);
            EXPECT_EQ(s[i], LINE_DRAW);
            break;
        default:   // the long field and scan lines: the row below is black
            EXPECT_EQ(s[i], LINE_DRAW);
            EXPECT_EQ(s[i + 1], LINE_BLACK);
            break;
        }
        bpl.bplcon0 = 0;
        beam.long_frame = 0;
    }
}

TEST_F(Review, TheFrameEndCallsItsStepsInOrder)
{
    drawing.frame_skip_count = 0;
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    // The first list writes COLOR00 and ends. Copper DMA goes on with the copper stopped.
    load_list(0x2000, {0x0180, 0x0123, 0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    custom_reg_bank.wput(0xDFF096, 0x8280);
    ASSERT_EQ(cop_state.copper_active, 0u);
    // CIA-A has an unmasked flag; the serial port has a word in its shift register.
    cias.cia[CIA_A].icr = CIA_ICR_TA;
    cias.cia[CIA_A].imask = CIA_ICR_TA;
    serial_idle();
    custom_reg_bank.wput(0xDFF030, 0x0155);
    // The sound preferences are applied after the frame's drawing: the stereo weights of
    // separation 10 (31 and 1) appear then.
    current_prefs.sound_stereo_separation = pending_prefs.sound_stereo_separation = 10;
    paula.stereo.weight_own = 0;
    // A host key waits in SDL's queue: the frame end's event pump puts it into the keyboard
    // ring before the frame is drawn.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Event key{};
    key.type = key.key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 0);
    while (keybuf_has_keys())
        keybuf_take();
    gameports.joydat_first_read = 0;
    gameports.pot_line = 7;
    calls.clear();
    irq_dma.intreq = 0;
    // Card palette changes made while the card is not shown wait for it.
    picasso.palette_dirty_first = 3;
    picasso.palette_dirty_end = 5;
    static int32_t weight_at_draw;
    static int ring_at_draw;
    static uint8_t drawn_state;
    weight_at_draw = ring_at_draw = -1;
    for (auto &half : line_records.line_draw_ranges)
        half[0].first_color_change = -7;
    call_probe = [](const std::string &name) {
        if (name == "lock_display") {
            weight_at_draw = paula.stereo.weight_own;
            ring_at_draw = keybuf_has_keys();
        }
        if (name == "unlock_display")
            drawn_state = drawing.line_state[drawing.visible_first_line];
    };
    run_to_line_end();   // the last line ends: the frame end, then line 0 starts
    call_probe = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_EQ(irq_dma.intreq & INTF_VERTB, INTF_VERTB);
    // The VERTB request's recheck raised the CIA's PORTS request again; the serial recheck
    // has nothing received to raise.
    EXPECT_EQ(irq_dma.intreq, INTF_VERTB | INTF_PORTS);
    // The frame is drawn (its lock; its lines done), then the settings applied and the next
    // frame begun: line index and kind back to 0, line 0's records opened, its lines undecided
    // again, the input's frame work done (it marks the next JOYxDAT read as the frame's first)
    // and the pot counters stepped at the line start.
    expect_in_order({"lock_display", "unlock_display"});
    EXPECT_EQ(ring_at_draw, 1);
    ASSERT_TRUE(keybuf_has_keys());
    EXPECT_EQ(keybuf_take(), 0x40u);
    EXPECT_EQ(weight_at_draw, 0);
    EXPECT_EQ(paula.stereo.weight_own, 31);
    EXPECT_EQ(paula.stereo.weight_cross, 1);
    current_prefs.sound_stereo_separation = pending_prefs.sound_stereo_separation = 7;
    stereo_stage_setup(7, 0);
    EXPECT_EQ(drawn_state, LINE_DRAW) << "the frame's lines are decided (no host rows to draw them on)";
    EXPECT_EQ(drawing.line_state[drawing.visible_first_line], LINE_UNDECIDED) << "the next frame was begun";
    EXPECT_EQ(line_records.display_line_index, 0u);
    EXPECT_EQ(line_records.line_kind, 0);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][0].first_color_change, 0);
    EXPECT_EQ(gameports.joydat_first_read, 1);
    EXPECT_EQ(gameports.pot_line, 8);
    EXPECT_EQ(picasso.palette_dirty_first, 3);
    EXPECT_EQ(picasso.palette_dirty_end, 5);
    picasso.palette_dirty_first = 256;
    picasso.palette_dirty_end = -1;
    // The serial line step sent the word.
    EXPECT_EQ(serdatr_read(), 0x3000);
    // The copper restarted from the first list and the line start woke it; it has not run
    // yet: its first catch-up takes the jump and runs the list's MOVE.
    EXPECT_EQ(cop_state.state, COP_ready);
    EXPECT_EQ(cop_state.pending_jump, 1);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0u);
    calls.clear();
    run_to_line_end();
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0x112233u);
    EXPECT_EQ(cop_state.state, COP_stop);
}

TEST_F(Review, AQuitRequestSkipsTheChipsetFrameWork)
{
    drawing.frame_skip_count = 0;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    request_quit();
    paula.stereo.weight_own = 0;
    gameports.joydat_first_read = 0;
    calls.clear();
    const uint32_t last_index = line_records.display_line_index;
    for (auto &half : line_records.line_draw_ranges)
        half[last_index].first_color_change = half[0].first_color_change = -7;
    // A copper restart would leave a pending jump to list 1.
    cop_state.state = COP_stop;
    cop_state.pending_jump = 0;
    run_to_line_end();
    EXPECT_GT(emulator.quit_state, 0);
    EXPECT_NE(m68k.special_flags & SPCFLAG_BRK, 0u);
    EXPECT_EQ(cop_state.pending_jump, 0) << "the copper was restarted";
    EXPECT_EQ(cop_state.state, COP_stop) << "the copper was restarted";
    EXPECT_EQ(gameports.joydat_first_read, 0) << "the input's frame work did not run";
    EXPECT_EQ(paula.stereo.weight_own, 0) << "no sound preferences applied";
    stereo_stage_setup(current_prefs.sound_stereo_separation, current_prefs.sound_stereo_mixing_delay);
    // The line records restart when the frame end acts on the request (at the last line's
    // index, the frame start being skipped), and again at the line start.
    EXPECT_NE(line_records.line_draw_ranges[line_records.change_set_index][last_index].first_color_change, -7);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][0].first_color_change, 0);
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST_F(Review, TheStatusByteFollowsTheRequestPipeAtEveryLineStart)
{
    uint8_t *status = rtarea + RTAREA_STATUS_OFFSET;
    traps.guest_call_pipe_pending = 1;
    irq_dma.intreq = 0;
    run_to_line_end();
    EXPECT_NE(*status, 0);
    EXPECT_EQ(irq_dma.intreq & INTF_PORTS, INTF_PORTS);
    irq_dma.intreq = 0;
    traps.guest_call_pipe_pending = 0;
    run_to_line_end();
    EXPECT_EQ(*status, 0) << "the status byte is cleared once the pipe has drained";
    EXPECT_EQ(irq_dma.intreq & INTF_PORTS, 0);
    // It is a copy of the flag, set again the next time.
    traps.guest_call_pipe_pending = 1;
    run_to_line_end();
    EXPECT_NE(*status, 0);
    traps.guest_call_pipe_pending = 0;
    run_to_line_end();
    EXPECT_EQ(*status, 0);
}

TEST_F(Review, TheBusValueAtALineStart)
{
    current_prefs.chipset = 1;
    last_bus_value = 0x1234;
    run_to_line_end();
    EXPECT_EQ(last_bus_value, 0xFFFF);
    current_prefs.chipset = 7;
    std::set<uint16_t> values;
    for (int i = 0; i < 8; i++) {
        run_to_line_end();
        values.insert(last_bus_value);
    }
    EXPECT_GT(values.size(), 1u);
}

// ---- Pacing -----------------------------------------------------------------------------

class Pacing : public Review {
protected:
    void SetUp() override
    {
        Review::SetUp();
        // Both records alike: the frame end's display settings check takes a differing
        // pending value over (and reopens the host screen).
        current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 0;
        current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 0;
        current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
        pacing.warp_mode = 0;
        init_beam_timing();
    }
    void TearDown() override
    {
        pacing.warp_mode = 0;
        current_prefs.cpu_speed = 0;
        Review::TearDown();
    }
    static void run_to_frame_end()
    {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    }
};

TEST_F(Pacing, FiguresFollowTheRateAndWarp)
{
    EXPECT_EQ(pacing.ticks_per_frame, host_timer.timebase_hz / 50);
    EXPECT_EQ(pacing.reported_rate, 50u);
    pacing.warp_mode = 1;
    setup_frame_rate();
    EXPECT_EQ(pacing.ticks_per_frame, 1u);
    pacing.warp_mode = 0;
    setup_frame_rate();
    EXPECT_EQ(pacing.ticks_per_frame, host_timer.timebase_hz / 50);
}

TEST_F(Pacing, ADeadlineFarAwayIsRebasedInsteadOfWaitedFor)
{
    // Three seconds ahead: the frame end would wait that long without the re-base.
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    run_to_frame_end();
    const int32_t left = static_cast<int32_t>(pacing.frame_deadline - host_clock_now());
    EXPECT_GT(left, 0);
    EXPECT_LE(left, static_cast<int32_t>(pacing.ticks_per_frame));
    // Three seconds behind: no racing to catch up either.
    pacing.frame_deadline = host_clock_now() - 3 * host_timer.timebase_hz;
    run_to_frame_end();
    const int32_t left2 = static_cast<int32_t>(pacing.frame_deadline - host_clock_now());
    EXPECT_GT(left2, 0);
    EXPECT_LE(left2, static_cast<int32_t>(pacing.ticks_per_frame));
}

TEST_F(Pacing, MaximumSpeedMovesTheDeadlineAndFlagsTheLastLine)
{
    current_prefs.cpu_speed = pending_prefs.cpu_speed = -1;
    init_beam_timing();
    const uint32_t now = host_clock_now();
    pacing.frame_deadline = now + 10 * pacing.ticks_per_frame;
    pacing.deadline_rebase_pending = 0;
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_deadline, now + 11 * pacing.ticks_per_frame) << "the deadline only moves on by one frame";
    pacing.frame_deadline = host_clock_now() - 5 * pacing.ticks_per_frame;   // late: re-based from now
    run_to_frame_end();
    EXPECT_LE(static_cast<int32_t>(pacing.frame_deadline - host_clock_now()), static_cast<int32_t>(pacing.ticks_per_frame));
    EXPECT_GE(static_cast<int32_t>(pacing.frame_deadline - host_clock_now()), 0);

    // The flag is up only during the last line; a re-base keeps it down until the next frame end.
    uint32_t flagged = 0;
    for (uint32_t line = 0; line < beam.lines_per_frame; line++) {
        if (pacing.frame_last_line_flag != 0) {
            flagged++;
            EXPECT_EQ(beam.vpos + 1, beam.lines_per_frame);
        }
        run_to_line_end();
    }
    EXPECT_EQ(flagged, 1u);
    LogCapture log;
    rebase_frame_deadline();
    EXPECT_NE(log.text().find("Resetting frame rate hack\n"), std::string::npos);
    EXPECT_EQ(pacing.deadline_rebase_pending, 1u);
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    run_to_line_end();
    EXPECT_EQ(pacing.deadline_rebase_pending, 0u);
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 1u);
}

TEST_F(Pacing, RebaseOnlyAtMaximumSpeed)
{
    current_prefs.cpu_speed = 0;
    pacing.deadline_rebase_pending = 0;
    LogCapture log;
    rebase_frame_deadline();
    EXPECT_EQ(pacing.deadline_rebase_pending, 0u);
    EXPECT_EQ(log.text().find("Resetting"), std::string::npos);
}

// A paced frame end waits for its deadline asleep: it ends at the deadline, not before, the
// next deadline is a frame from then, and the wait counts once as idle time.
TEST_F(Pacing, AFrameEndSleepsUntilItsDeadline)
{
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    host_timer.idle_time = 0;
    const uint32_t start = host_clock_now();
    const uint32_t deadline = start + host_timer.timebase_hz / 20;
    pacing.frame_deadline = deadline;
    HostTimeSpent spent;
    run_to_line_end();
    const uint32_t end = host_clock_now();
    ASSERT_EQ(beam.vpos, 0u);
    EXPECT_GE(static_cast<int32_t>(end - deadline), 0) << "ended before the deadline";
    const int32_t next = static_cast<int32_t>(pacing.frame_deadline - end);
    EXPECT_LE(next, static_cast<int32_t>(pacing.ticks_per_frame));
    EXPECT_GT(next, static_cast<int32_t>(pacing.ticks_per_frame - host_timer.timebase_hz / 100));
    EXPECT_GE(host_timer.idle_time, deadline - start - host_timer.timebase_hz / 100) << "the wait is idle time";
    EXPECT_LE(host_timer.idle_time, end - start) << "counted twice";
    EXPECT_LT(spent.cpu_seconds(), 0.02);
}

// The last two milliseconds before a deadline, where a wait used to read the clock until it
// was reached, are slept too but for a fraction of a millisecond, and the deadline is still met.
TEST_F(Pacing, TheLastMillisecondsBeforeADeadlineAreSleptNotSpun)
{
    constexpr int WAITS = 50;
    std::vector<int32_t> late;
    HostTimeSpent spent;
    for (int i = 0; i < WAITS; i++) {
        const uint32_t deadline = host_clock_now() + host_timer.timebase_hz / 500;
        pacing.frame_deadline = deadline;
        wait_for_frame_deadline();
        late.push_back(static_cast<int32_t>(host_clock_now() - deadline));
    }
    EXPECT_LT(spent.cpu_seconds(), 0.5 * spent.wall_seconds()) << "spun on the clock";
    std::sort(late.begin(), late.end());
    EXPECT_GE(late.front(), 0) << "a wait ended before its deadline";
    EXPECT_LT(late[WAITS / 2], static_cast<int32_t>(host_timer.timebase_hz / 2000)) << "the median wait ended late";
}

TEST_F(Pacing, StatisticsFigures)
{
    pacing.warp_mode = 0;
    pacing.reported_rate = 50;
    pacing.ticks_per_frame = host_timer.timebase_hz / 50;
    const struct {
        uint64_t sum;
        uint32_t idle;
        int32_t rate;
        int32_t load;
    } cases[] = {
        {640000, 0, 500, 1000},                 // 50 frames a second, never idle
        {640000, 320000, 500, 500},             // idle half of the frame time
        {1280000, 320000, 250, 1000},           // 25 frames a second: the load is scaled by 2
        {0, 0, 0, 1000},                        // no time at all
        {640000, 1000000, 500, 0},              // idle beyond the frame time clamps at 0
        {32, 0, 9999, 1000},                    // a huge rate is capped
    };
    for (const auto &c : cases) {
        int32_t rate = -1, load = -1;
        frame_stats_figures(c.sum, c.idle, &rate, &load);
        EXPECT_EQ(rate, c.rate) << c.sum << " " << c.idle;
        EXPECT_EQ(load, c.load) << c.sum << " " << c.idle;
    }
    pacing.warp_mode = 1;
    int32_t rate = -1, load = -1;
    frame_stats_figures(640000, 320000, &rate, &load);
    EXPECT_EQ(load, 1000);
}

// ---- Beam reads and frame details -------------------------------------------------------

TEST_F(Review, BeamReadsUseTheLatches)
{
    current_prefs.chipset = 1;
    current_prefs.ntsc = 0;
    beam.vpos = 0x123;
    at_hpos(0x45);
    beam.long_frame = 0x8000;
    bpl.bplcon0 = 0;
    beam.beam_latch_vpos = -1;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF004), 0xA001u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF006), 0x2345u);
    beam.beam_latch_vpos = 0x101;
    beam.beam_latch_hpos = 0xE3;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF006), 0x01E3u);
    beam.beam_latch_vpos = -1;
    bpl.bplcon0 = BPLCON0_ERSY;
    beam.ersy_latch_vpos = 0x20;
    beam.ersy_latch_hpos = 0x10;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF006), 0x2010u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF004), 0xA000u);
    bpl.bplcon0 = 0;
    beam.long_frame = 0;
}

TEST_F(Review, FloppyFrameWorkEveryFifthFrame)
{
    // The floppy frame work shows the drives in the status record: a mark it clears tells the
    // frames it ran at.
    auto frame_worked = [] {
        ui_status.drive[0].writing = 1;
        do
            run_to_line_end();
        while (beam.vpos != 0);
        return ui_status.drive[0].writing == 0 ? 1 : 0;
    };
    int frames = 0;
    while (!frame_worked())
        ASSERT_LT(++frames, 5);
    std::vector<int> seen;
    for (int frame = 0; frame < 10; frame++)
        seen.push_back(frame_worked());
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// The frame end passes the card's changed palette entries to the host while the card is shown.
static int passed_first = -1, passed_count = -1;
static void record_palette(int first, int count)
{
    passed_first = first;
    passed_count = count;
}

TEST_F(Review, TheCardDisplayGetsItsFrameCall)
{
    rtg_host_ops ops = sdl_rtg_ops;
    ops.set_rtg_palette = record_palette;
    rtg_ops = &ops;
    drawing.rtg_shown = 1;
    picasso.palette_dirty_first = 7;
    picasso.palette_dirty_end = 9;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(passed_first, -1) << "only at the frame end";
    run_to_line_end();
    EXPECT_EQ(passed_first, 7);
    EXPECT_EQ(passed_count, 2);
    EXPECT_EQ(picasso.palette_dirty_first, 256);
    EXPECT_EQ(picasso.palette_dirty_end, -1);
    drawing.rtg_shown = 0;
    rtg_ops = &sdl_rtg_ops;
}

TEST_F(Review, LastLineOfALongFrame)
{
    current_prefs.cpu_speed = pending_prefs.cpu_speed = -1;
    pacing.deadline_rebase_pending = 0;
    beam.long_frame = 0x8000;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 0u) << "a long frame has one line more";
    run_to_line_end();
    EXPECT_EQ(beam.vpos, beam.lines_per_frame);
    EXPECT_EQ(pacing.frame_last_line_flag, 1u);
    run_to_line_end();
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
    beam.long_frame = 0;
}

TEST_F(Review, FrameStatisticsCountFromTheSecondFrameAfterAReset)
{
    reset_frame_stats();
    chipset_reset();   // stats_skip 1
    EXPECT_EQ(pacing.frame_stats.skip, 1);
    auto frame = [] {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    };
    frame();
    EXPECT_EQ(pacing.frame_stats.frame_count, 0u);
    EXPECT_EQ(pacing.frame_stats.skip, 0);
    frame();
    EXPECT_EQ(pacing.frame_stats.frame_count, 1u);
    ui_status.frame_rate = -1;
    for (int i = 0; i < 31; i++)
        frame();
    EXPECT_EQ(pacing.frame_stats.frame_count, 32u);
    EXPECT_NE(ui_status.frame_rate, -1) << "the figures go out on the 32nd counted frame";
    EXPECT_EQ(pacing.frame_stats.frame_time_sum, 0u);
    EXPECT_EQ(host_timer.idle_time, 0u);
}

TEST_F(Review, FrameEndDrawsEveryNthFrameAndHonoursInhibit)
{
    auto frame = [] {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    };
    auto draws = [] {
        int n = 0;
        for (const auto &c : calls)
            n += c == "lock_display";
        return n;
    };
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 3;
    drawing.frame_skip_count = 0;
    calls.clear();
    int finished_lines = 0;
    for (int i = 0; i < 9; i++)
        finished_lines += count_finished_lines(frame);
    EXPECT_EQ(draws(), 3);
    // Skipped frames leave the line records alone.
    EXPECT_EQ(finished_lines, 3 * static_cast<int>(beam.lines_per_frame));
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    drawing.inhibit_frame = 1;
    frame();
    calls.clear();
    for (int i = 0; i < 3; i++)
        frame();
    EXPECT_EQ(draws(), 0);
    drawing.inhibit_frame = 0;
    frame();
    calls.clear();
    frame();
    EXPECT_EQ(draws(), 1);
}

TEST_F(Review, AStateRestoreRequestBecomesAResetAtTheFrameEnd)
{
    state_mode = STATE_MODE_RESTORE_REQUESTED;
    emulator.quit_state = QUIT_STATE_RUNNING;
    gameports.joydat_first_read = 0;
    calls.clear();
    do
        run_to_line_end();
    while (beam.vpos != 0);
    EXPECT_EQ(state_mode, STATE_MODE_RESTORING);
    EXPECT_EQ(emulator.quit_state, RESET_NOW);
    EXPECT_NE(m68k.special_flags & SPCFLAG_BRK, 0u);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
    EXPECT_EQ(gameports.joydat_first_read, 0) << "the input's frame work did not run";
    state_mode = STATE_MODE_REWIND_REQUESTED;
    emulator.quit_state = QUIT_STATE_RUNNING;
    do
        run_to_line_end();
    while (beam.vpos != 0);
    EXPECT_EQ(state_mode, STATE_MODE_REWINDING);
    state_mode = 0;
    emulator.quit_state = QUIT_STATE_RUNNING;
    drawing.inhibit_frame = 0;
}

TEST_F(Review, AfterAResetRequestFramesAreDrawnAgain)
{
    auto frame = [] {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    };
    request_reset(0);
    frame();
    EXPECT_EQ(emulator.quit_state, RESET_NOW);
    EXPECT_NE(drawing.inhibit_frame & 2, 0u);
    // The main loop acts on it with a reset.
    emulator.quit_state = QUIT_STATE_RUNNING;
    chipset_reset();
    EXPECT_EQ(drawing.inhibit_frame, 0u);
    frame();
    calls.clear();
    const int finished_lines = count_finished_lines(frame);
    EXPECT_NE(index_of(names(), "lock_display"), -1);
    EXPECT_EQ(finished_lines, static_cast<int>(beam.lines_per_frame));
}

TEST_F(Pacing, HostVsyncPacesAndTheLastLineHoldRebases)
{
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 1;
    current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 1;
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    const uint32_t deadline = pacing.frame_deadline;
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_deadline, deadline) << "the display's vertical sync paces, the deadline stays";
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 0;
    current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 0;
    // The run loops' hold: a deadline more than a second away is re-based to now.
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    last_line_hold();
    EXPECT_LE(static_cast<int32_t>(host_clock_now() - pacing.frame_deadline), static_cast<int32_t>(host_timer.timebase_hz / 10));
    EXPECT_GE(static_cast<int32_t>(host_clock_now() - pacing.frame_deadline), 0);
    // A deadline just ahead holds; one just behind lets time run.
    pacing.frame_deadline = host_clock_now() + host_timer.timebase_hz / 2;
    EXPECT_TRUE(last_line_hold());
    pacing.frame_deadline = host_clock_now() - 10;
    EXPECT_FALSE(last_line_hold());
}

}   // namespace
