// The beam: frame geometry after a reset and after the beam registers change, the beam
// registers and their reads through the latches, the requests that take effect at the frame
// end, the last-line flag, and the frame statistics' figures.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "chipset_calls_fixture.h"
#include "chipset_fixture.h"
#include "custom.h"
#include "drawing.h"
#include "host_timer.h"
#include "host_ui.h"
#include "line_handler.h"
#include "support.h"

namespace {

// Each test sets registers or preferences, steps the machine forward by whole lines or frames, and
// then reads the beam state. Geometry changes take effect at a frame end, so a test writes first,
// runs to that end and checks after it.
class Beam : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        // The programmed timings need this setting: with chipset 1 the 0x0080 bit of BEAMCON0 is
        // dropped. A test that wants the other case sets its own value before reset().
        current_prefs.chipset = 3;
        bpl.bplcon0 = 0;
    }
    void reset(int ntsc = 0)
    {
        current_prefs.ntsc = ntsc;
        // Both sets of preferences agree before the reset, so no old difference between them is
        // left pending from an earlier case.
        pending_prefs = current_prefs;
        chipset_reset();
    }
    // Runs n whole lines from a line start.
    static void run_lines(uint32_t n)
    {
        // The event clock has 512 units per colour clock, so a line of 227 clocks is 116224 units.
        // The line length is read again for each step because a frame end inside the run may
        // change it.
        for (uint32_t i = 0; i < n; i++)
            advance_event_clock(beam.cck_per_line * 512);
    }
    // Runs to the start of the next frame and answers the lines the frame had.
    static uint32_t run_frame()
    {
        uint32_t lines = 0;
        // The line is run before the test because a frame starts with vpos already 0. Called in
        // mid-frame, this counts just the lines that were left; the limit ends the loop if vpos
        // does not come back to 0.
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
        // The second frame shows that the length set at reset survives the first frame end.
        EXPECT_EQ(run_frame(), c.lines);
        EXPECT_EQ(run_frame(), c.lines);
    }
}

TEST_F(Beam, ProgrammedTimingTakesEffectAtTheFrameEnd)
{
    // The totals are the last positions, so 0x20C (524) gives 525 lines and 0xE2 gives 227 clocks.
    // 0x300 is cut to 0x23F, hence 576 lines. The rates fit the PAL figure 50 * 312 * 227 =
    // 3541200 divided by clocks times lines, rounded down: 3541200 / (227 * 525) is 29.7, so 29.
    // The latch line is the first displayed line less 2.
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
        // Bit 7 turns the programmed totals on. Bit 5, the PAL bit, is clear, which is why the
        // expected log lines say NTSC whatever the rate.
        put_word(0xDFF1DC, 0x0080);
        EXPECT_EQ(beam.lines_per_frame, 312u) << "nothing changes before the frame end";
        // This frame still has its old length; the new geometry is set up at its end, and the
        // run_frame() at the bottom of the loop measures the first frame that uses it.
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
    // Every value differs from the one before, so the count of 11 shows the limit on log lines and
    // not writes passed over as unchanged.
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
    // Of 0x00A0 just 0x20 is kept, so the machine stays on fixed PAL timing; writing 0 afterwards
    // clears that bit and selects NTSC at the next frame end.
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
    // The forced length is the current line, 312, which equals the normal length. The request must
    // still be cleared at the frame end, and the BEAMCON0 write below shows that later set-ups are
    // not held up by it.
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
    // Which field comes first is left open, so the test checks the sum: one frame of 312 lines and
    // one of 313, in either order.
    EXPECT_EQ(a + b, 312u + 313u);
    bpl.bplcon0 = 0;
}

TEST_F(Beam, BlankingPositionsIgnoreTheSameValueAndOneBelow)
{
    // For the two blanking positions, 0x1CC and 0x1CE, a write of the held value or one less is
    // ignored; HTOTAL, 0x1C0, ignores the equal value alone. With 0x20 held, 0x1F leaves 0x20 but
    // 0x21 is stored.
    reset();
    put_word(0xDFF1DC, 0x0080);
    const struct {
        uint32_t reg;
        uint16_t stored, written, after;
    } cases[] = {{0x1CC, 0x20, 0x1F, 0x20}, {0x1CC, 0x20, 0x20, 0x20}, {0x1CC, 0x20, 0x21, 0x21},
                 {0x1CE, 0x30, 0x2F, 0x30}, {0x1C0, 0x30, 0x2F, 0x2F}, {0x1C0, 0x30, 0x30, 0x30}};
    for (const auto &c : cases) {
        // Starting from 0 makes sure the first write is stored; a value left by an earlier case
        // could make it one of the ignored writes.
        beam.regs.vbstrt = beam.regs.vbstop = 0;
        beam.regs.htotal = 0;
        put_word(0xDFF000 + c.reg, c.stored);
        // Storing the first value has already asked for a new set-up, marked by -1. Clearing the
        // mark lets the check below see the second write alone.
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
    // With the light pen enabled for one whole frame, its end leaves the last position latched.
    // The latch outlives the bit being cleared and holds until the release line, 27 - 2 = 25.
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

TEST_F(Beam, RefreshOverrideIsAMagnitudeWithinItsRange)
{
    // The sign is dropped and the size kept within 10 to 300; 0 means no override. INT_MIN has no
    // positive counterpart in 32 bits, yet must still end at 300. The high rates are halved for
    // the beam: 120 gives 60 and 300 gives 150, while 75 stays.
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
        // An override must not carry over into the next case, since rate 0 expects none.
        current_prefs.refresh_override = pending_prefs.refresh_override = 0;
    }
    current_prefs.gfx_refreshrate = 0;
}

TEST_F(Beam, FrameEndsWithASlowHostClockDoNotDivideByZero)
{
    current_prefs.gfx_vsync = 0;
    // At 500 ticks a second there is less than one tick per millisecond, so a whole-number 500 /
    // 1000 would be 0.
    host_timer.timebase_hz = 500;
    reset();
    for (int i = 0; i < 40; i++)
        run_frame();
    EXPECT_GE(pacing.ticks_per_frame, 1u);
    host_timer.timebase_hz = 1000000;
}

// Frames that end at given host times: the millisecond total and the exit line's average are
// those of the ticks summed, not of each frame's duration cut to whole milliseconds.
TEST_F(Beam, FrameTimeAverageIsThatOfTheSummedTicks)
{
    // In the first case the ticks sum to 80000, or 80 ms; cutting each frame first would give 19 +
    // 20 + 19 + 20 = 78. In the last, 40000000 ticks times 1000 no longer fits in 32 bits.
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
        // The first duration is measured from here; left at 0, it would take in the whole start
        // value. In the wrapping case the unsigned difference is still 20000.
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
        // Clearing the flags after the request means that a RUN_LOOP_BREAK seen later was raised
        // by the frame end.
        m68k.special_flags = 0;
        run_lines(300);
        EXPECT_LE(emulator.quit_state, 0) << c.what;
        EXPECT_FALSE(m68k.special_flags & RUN_LOOP_BREAK) << c.what;
        run_lines(2);
        EXPECT_EQ(beam.vpos, 0u) << c.what;
        EXPECT_EQ(emulator.quit_state, c.state) << c.what;
        EXPECT_TRUE(m68k.special_flags & RUN_LOOP_BREAK) << c.what;
        EXPECT_TRUE(drawing.inhibit_frame & 2) << c.what;
        // The states are put back by hand so that the next case does not begin with a request
        // already in effect.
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

using BeamRegisterReads = ChipsetCalls;

TEST_F(BeamRegisterReads, BeamReadsUseTheLatches)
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
    // A latched line of 0 or more replaces the live beam position in reads; -1 means nothing is
    // latched.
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

}   // namespace
