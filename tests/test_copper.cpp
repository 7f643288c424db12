// The copper on the chipset's beam: when it fetches, writes, waits and skips, its jumps and
// restarts, the registers it may not write, the blitter wait, and how register accesses,
// the CPU loop's flag and the line end bring it up to date.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blitter.h"
#include "chipbus.h"
#include "chipset_fixture.h"
#include "copper.h"
#include "custom.h"
#include "debug.h"
#include "line_handler.h"
#include "newcpu.h"
#include "shortcuts.h"
#include "sprites.h"
#include "support.h"

namespace {

constexpr uint32_t LIST1 = 0x2000;
constexpr uint32_t LIST2 = 0x3000;
constexpr uint16_t END1 = 0xFFFF, END2 = 0xFFFE;

struct record {
    uint32_t address;
    int hpos;
    int vpos;
    bool operator==(const record &o) const { return address == o.address && hpos == o.hpos && vpos == o.vpos; }
};

std::ostream &operator<<(std::ostream &os, const record &r)
{
    return os << "{0x" << std::hex << r.address << std::dec << " at " << r.hpos << " line " << r.vpos << "}";
}

class Copper : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.chipset = pending_prefs.chipset = 0;
        chipset_reset();
        blt.blitter_state = 0;
        std::memset(reg_space.custom_reg_shadow, 0, sizeof reg_space.custom_reg_shadow);
        debugger.copper_recording = 1;
        copper_record_flip();
        clear_slots();
        put_word(0xDFF096, 0x8280);   // DMAEN and COPEN
    }
    void TearDown() override
    {
        debugger.copper_recording = 0;
        ChipsetMachine::TearDown();
    }

    // A new machine for the next case of a table.
    void fresh()
    {
        TearDown();
        SetUp();
    }
    static void load(uint32_t addr, const std::vector<uint16_t> &words)
    {
        for (size_t i = 0; i < words.size(); i++)
            chip_dma_write(addr + 2 * static_cast<uint32_t>(i), words[i]);
    }
    // Moves the beam forward to colour clock h of the current line (events run on the way).
    static void beam_to(int h)
    {
        int now = current_hpos();
        ASSERT_GE(h, now);
        advance_event_clock(static_cast<uint32_t>(h - now) * 512);
    }
    // The CPU loop's catch-up at colour clock h of the current line.
    static void run_to(int h)
    {
        beam_to(h);
        sync_copper();
    }
    // Runs the beam to the start of line n of the current frame (or the next, when passed).
    static void run_to_line(uint32_t n)
    {
        for (int guard = 0; guard < 2000 && beam.vpos != n; guard++)
            advance_event_clock((beam.cck_per_line - static_cast<uint32_t>(current_hpos())) * 512);
    }
    // The list at LIST1 started by the CPU's COPJMP1 at colour clock t.
    static void start(int t, const std::vector<uint16_t> &list)
    {
        load(LIST1, list);
        put_long(0xDFF080, LIST1);
        beam_to(t);
        put_word(0xDFF088, 0);
    }
    static void clear_slots()
    {
        for (auto &s : chip_bus.line_dma_slots)
            s = 0;
    }
    static std::vector<int> fetches() { return slots_marked(0x10); }
    static std::vector<record> records()
    {
        std::vector<record> v;
        const copper_record_buffer *b = copper_record_current();
        for (int i = 0; i < b->count; i++)
            v.push_back({b->entries[i].address, b->entries[i].hpos, b->entries[i].vpos});
        return v;
    }
    static std::vector<int> record_hpos()
    {
        std::vector<int> v;
        for (const record &r : records())
            v.push_back(r.hpos);
        return v;
    }
    static uint16_t shadow(uint32_t offset) { return custom_shadow_word(offset); }
};

// The message comes once in a run: this test holds the run's first SKIPs.
TEST_F(Copper, SkipIsLoggedOnceInARun)
{
    LogCapture log;
    start(40, {0x0001, 0xFFFF, 0x0001, 0xFFFF, 0x0108, 0x0000, END1, END2});
    run_to(100);
    std::string text = log.text();
    const std::string message = "Program uses Copper SKIP instruction.\n";
    size_t first = text.find(message);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(message, first + 1), std::string::npos);
}

// Fetch slots and execution times of short lists started at colour clock 40 of line 0 and
// run to colour clock 100.
TEST_F(Copper, TimingOfMoveWaitSkipAndJump)
{
    const struct {
        const char *what;
        std::vector<uint16_t> list;
        std::vector<int> fetched;
        std::vector<int> executed;   // MOVEs, satisfied WAITs and evaluated SKIPs
    } cases[] = {
        {"MOVE to BPL1MOD writes at t+4 while the next first word is fetched",
         {0x0108, 0x1234, END1, END2}, {40, 42, 44, 46}, {44}},
        {"MOVE to COLOR00 writes at t+6 while the next second word is fetched",
         {0x0180, 0x0F00, END1, END2}, {40, 42, 44, 46}, {46}},
        {"WAIT for a passed position is satisfied at t+6, the next fetch follows at t+8",
         {0x0021, 0xFFFE, 0x0108, 0x0001, END1, END2}, {40, 42, 48, 50, 52, 54}, {46, 52}},
        {"WAIT for position 0x40 compares position + 2: satisfied at 62, next fetch at 64",
         {0x0041, 0xFFFE, 0x0108, 0x0001, END1, END2}, {40, 42, 64, 66, 68, 70}, {62, 68}},
        {"horizontal mask: WAIT 0x0051,0xFFCE waits for 0x40 of position + 2",
         {0x0051, 0xFFCE, 0x0108, 0x0001, END1, END2}, {40, 42, 64, 66, 68, 70}, {62, 68}},
        {"a satisfied SKIP drops the next MOVE (its words are still fetched)",
         {0x0001, 0xFFFF, 0x0108, 0x0001, 0x010A, 0x0002, END1, END2}, {40, 42, 48, 50, 52, 54, 56, 58}, {46, 56}},
        {"a SKIP for a later line is evaluated once at t+6 and the MOVE runs",
         {0xFF01, 0xFFFF, 0x0108, 0x0001, END1, END2}, {40, 42, 48, 50, 52, 54}, {46, 52}},
        {"MOVE to COPJMP2 at w: the new list's first fetch at w+4",
         {0x008A, 0x0000, 0x0108, 0x0009}, {40, 42, 48, 50, 52, 54}, {44, 52}},
        {"two MOVEs back to back: one every 4 colour clocks",
         {0x0108, 0x0001, 0x010A, 0x0002, END1, END2}, {40, 42, 44, 46, 48, 50}, {44, 48}},
    };
    for (const auto &c : cases) {
        fresh();
        load(LIST2, {0x010A, 0x0005, END1, END2});
        put_long(0xDFF084, LIST2);
        start(40, c.list);
        run_to(100);
        EXPECT_EQ(fetches(), c.fetched) << c.what;
        EXPECT_EQ(record_hpos(), c.executed) << c.what;
    }
}

TEST_F(Copper, JumpsAndSkipsLeaveTheRegistersTheListSays)
{
    load(LIST2, {0x010A, 0x0005, END1, END2});
    put_long(0xDFF084, LIST2);
    start(40, {0x008A, 0x0000, 0x0108, 0x0009});
    run_to(100);
    EXPECT_EQ(records()[1], (record{LIST2, 52, 0})) << "the jump's target runs";
    EXPECT_EQ(shadow(0x10A), 0x0005u);
    EXPECT_NE(shadow(0x108), 0x0009u) << "the MOVE after the jump is not run";

    fresh();
    start(40, {0x0001, 0xFFFF, 0x0108, 0x0001, 0x010A, 0x0002, END1, END2});
    run_to(100);
    EXPECT_EQ(shadow(0x108), 0u) << "skipped";
    EXPECT_EQ(shadow(0x10A), 0x0002u);
    EXPECT_EQ(records()[0].address, LIST1) << "the SKIP is recorded at its own address";
}

TEST_F(Copper, CpuStrobesOfCopjmpStartTheirListAtOnce)
{
    load(LIST1, {0x0108, 0x0001, END1, END2});
    load(LIST2, {0x010A, 0x0002, END1, END2});
    put_long(0xDFF080, LIST1);
    put_long(0xDFF084, LIST2);
    const struct {
        const char *what;
        bool read;
        uint32_t reg, list;
    } cases[] = {
        {"write COPJMP1", false, 0xDFF088, LIST1},
        {"write COPJMP2", false, 0xDFF08A, LIST2},
        {"read COPJMP2 (the read writes the bus value back)", true, 0xDFF08A, LIST2},
    };
    int t = 20;
    for (const auto &c : cases) {
        copper_record_flip();
        clear_slots();
        beam_to(t);
        if (c.read)
            get_word(c.reg);
        else
            put_word(c.reg, 0);
        run_to(t + 20);
        EXPECT_EQ(fetches(), (std::vector<int>{t, t + 2, t + 4, t + 6})) << c.what;
        EXPECT_EQ(records(), (std::vector<record>{{c.list, t + 4, 0}})) << c.what;
        t += 40;
    }
}

TEST_F(Copper, WritesAreSeenByRegisterReadsFromTheirColourClock)
{
    // INTENA (a delayed write) from a MOVE fetched at 40: set at 46; BPL1MOD (immediate) at 48.
    start(40, {0x009A, 0xC004, 0x0108, 0x0077, END1, END2});
    const struct {
        int read_at;
        uint16_t intena, bpl1mod;
    } steps[] = {{43, 0, 0}, {45, 0, 0}, {46, 0x4004, 0}, {47, 0x4004, 0}, {48, 0x4004, 0x0077}};
    for (const auto &s : steps) {
        beam_to(s.read_at);
        EXPECT_EQ(get_word(0xDFF01C), s.intena) << "INTENAR at " << s.read_at;
        EXPECT_EQ(shadow(0x108), s.bpl1mod) << "BPL1MOD at " << s.read_at;
    }
}

TEST_F(Copper, WriteDelayFollowsTheRegister)
{
    const struct {
        uint32_t offset;
        int written_at;   // MOVE fetched at 40
    } cases[] = {
        {0x180, 46}, {0x1BE, 46}, {0x100, 46}, {0x10C, 46}, {0x110, 46}, {0x09C, 46}, {0x09E, 46},
        {0x098, 46}, {0x0A4, 46}, {0x030, 46}, {0x108, 44}, {0x102, 44}, {0x0E0, 44}, {0x0A0, 44},
        {0x096, 44}, {0x080, 44}, {0x140, 44}, {0x17E, 44}, {0x120, 44}, {0x040, 44},
    };
    for (const auto &c : cases) {
        fresh();
        put_word(0xDFF02E, 2);   // COPCON: the blitter registers are allowed
        start(40, {static_cast<uint16_t>(c.offset), 0x0000, END1, END2});
        run_to(100);
        ASSERT_FALSE(records().empty()) << std::hex << c.offset;
        EXPECT_EQ(records()[0].hpos, c.written_at) << std::hex << c.offset;
    }
}

TEST_F(Copper, NoFetchOrTestAtTheLastColourClockOfALine)
{
    ASSERT_EQ(beam.cck_per_line, 227u);
    start(222, {0x0108, 0x0001, 0x010A, 0x0002, END1, END2});
    run_to(226);
    EXPECT_EQ(fetches(), (std::vector<int>{222, 224}));
    EXPECT_EQ(record_hpos(), (std::vector<int>{226}));
    clear_slots();
    run_to_line(1);
    run_to(10);
    EXPECT_EQ(fetches(), (std::vector<int>{0, 2, 4, 6})) << "the next MOVE is fetched on the next line";
    EXPECT_EQ(records()[1], (record{LIST1 + 4, 4, 1}));
}

TEST_F(Copper, ALineOfEvenLengthHasNoCopperCycleAtItsLength)
{
    // Programmed timing with 228 colour clocks (HTOTAL 227), taken over at the frame end.
    current_prefs.chipset = pending_prefs.chipset = CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE;
    put_word(0xDFF1C0, 227);
    put_word(0xDFF1C8, 311);
    put_word(0xDFF1DC, 0x00A0);
    run_to_line(1);
    run_to_line(0);
    ASSERT_EQ(beam.cck_per_line, 228u);
    run_to_line(3);
    copper_record_flip();
    // COLOR00 fetched at 222 and 224 is due at 228, past the last colour clock (227): it is
    // written at the start of the next line.
    start(222, {0x0180, 0x0123, END1, END2});
    run_to_line(4);
    run_to(10);
    EXPECT_EQ(records(), (std::vector<record>{{LIST1, 0, 4}}));
}

TEST_F(Copper, AWaitNearTheLineEndIsEvaluatedOnTheNextLine)
{
    // Fetched at 218 and 220: evaluation would start at 224, where c + 2 reaches the line end.
    start(218, {0x0001, 0xFFFE, 0x0108, 0x0001, END1, END2});
    run_to_line(1);
    run_to(20);
    ASSERT_FALSE(records().empty());
    EXPECT_EQ(records()[0], (record{LIST1, 0, 1}));
    EXPECT_EQ(records()[1].hpos, 6);
}

TEST_F(Copper, EndOfListStopsTheCopperUntilTheFrameRestart)
{
    start(40, {0x0108, 0x0001, END1, END2, 0x010A, 0x0002});
    run_to(100);
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_FALSE(m68k.special_flags & COPPER_CATCH_UP_DUE);
    // A register access does not run it, and neither do the following lines.
    put_word(0xDFF108, 0x0000);
    run_to_line(200);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(shadow(0x10A), 0u);
    // The frame restart runs the first list from its top.
    copper_record_flip();
    run_to_line(0);
    run_to(20);
    EXPECT_EQ(records(), (std::vector<record>{{LIST1, 4, 0}}));
}

TEST_F(Copper, FrameRestartStartsTheFirstListAtTheTopOfEveryFrame)
{
    load(LIST1, {0x0108, 0x0001, 0x0501, 0xFFFE, 0x010A, 0x0002, END1, END2});
    put_long(0xDFF080, LIST1);
    for (int frame = 0; frame < 2; frame++) {
        run_to_line(1);
        run_to_line(0);
        copper_record_flip();
        run_to_line(6);
        EXPECT_EQ(records(), (std::vector<record>{{LIST1, 4, 0}, {LIST1 + 4, 0, 5}, {LIST1 + 8, 6, 5}}))
            << "frame " << frame;
    }
}

// The vertical compare is made against the beam's line at every test.
TEST_F(Copper, WaitForALaterLineParksUntilThatLine)
{
    start(40, {0x0581, 0xFFFE, 0x010A, 0x0002, END1, END2});
    run_to(100);
    EXPECT_EQ(cop_state.state, COP_wait);
    EXPECT_EQ(cop_state.copper_active, 0u) << "parked";
    EXPECT_FALSE(m68k.special_flags & COPPER_CATCH_UP_DUE);
    run_to_line(4);
    run_to(200);
    EXPECT_EQ(cop_state.copper_active, 0u) << "still parked on line 4";
    EXPECT_EQ(records().size(), 0u);
    run_to_line(5);
    EXPECT_EQ(cop_state.copper_active, 1u) << "the line start finds line 5 reached";
    run_to(200);
    EXPECT_EQ(records(), (std::vector<record>{{LIST1, 126, 5}, {LIST1 + 4, 132, 5}}));
}

TEST_F(Copper, VerticalCompareKeepsBitSevenAndTheLowBitsTheMaskKeeps)
{
    const struct {
        uint32_t line;
        uint16_t i1, i2;
        bool satisfied;
    } cases[] = {
        {257, 0x0001, 0xFFFE, true},    // line 257 compares as 1: line 0 is passed
        {257, 0x0201, 0xFFFE, false},   // line 2 is still to come
        {258, 0x0201, 0xFFFE, true},
        {255, 0xFF01, 0xFFFE, true},
        {254, 0xFF01, 0xFFFE, false},
        {0x40, 0x5001, 0x80FE, true},    // only bit 7 compared: line 0x50 counts as 0
        {0x40, 0xC001, 0x80FE, false},   // bit 7 of the line is always compared
        {0x41, 0x4001, 0xFEFE, true},    // bit 0 masked off
        {0x40, 0x4101, 0xFEFE, true},
        {0x3F, 0x4101, 0xFEFE, false},
    };
    for (const auto &c : cases) {
        fresh();
        run_to_line(c.line);
        start(40, {c.i1, c.i2, 0x010A, 0x0002, END1, END2});
        run_to(100);
        EXPECT_EQ(!records().empty(), c.satisfied)
            << "line " << c.line << " WAIT " << std::hex << c.i1 << "," << c.i2;
        EXPECT_EQ(cop_state.state, c.satisfied ? COP_stop : COP_wait);
    }
}

TEST_F(Copper, DangerLimitPerCopconAndChipset)
{
    const struct {
        uint32_t chipset;
        uint16_t copcon;
        uint16_t offset;
        bool allowed;
    } cases[] = {
        {0, 0, 0x07E, false}, {0, 0, 0x080, true},  {0, 0, 0x040, false}, {0, 0, 0x02E, false},
        {0, 2, 0x040, true},  {0, 2, 0x03E, false}, {0, 2, 0x020, false}, {0, 2, 0x07E, true},
        {1, 2, 0x040, true},  {1, 2, 0x03E, false}, {1, 0, 0x07E, false}, {3, 2, 0x020, false},
        {4, 0, 0x07E, false}, {4, 0, 0x040, false}, {4, 2, 0x03E, true},  {4, 2, 0x020, true},
        {7, 2, 0x000, true},  {7, 0, 0x07E, false}, {0, 0xFFFD, 0x07E, false},
    };
    for (const auto &c : cases) {
        fresh();
        current_prefs.chipset = c.chipset;
        cop_state.copcon = c.copcon;
        reg_space.custom_reg_shadow[c.offset] = 0x12;
        reg_space.custom_reg_shadow[c.offset + 1] = 0x34;
        start(40, {c.offset, 0x0000, 0x010A, 0x0002, END1, END2});
        run_to(100);
        std::string what = "chipset " + std::to_string(c.chipset) + " COPCON " + std::to_string(c.copcon) +
                           " offset " + std::to_string(c.offset);
        EXPECT_EQ(shadow(c.offset) == 0, c.allowed) << what;
        EXPECT_EQ(shadow(0x10A) == 2, c.allowed) << what << ": the next MOVE";
        if (!c.allowed) {
            EXPECT_EQ(cop_state.state, COP_stop) << what;
            EXPECT_EQ(cop_state.copper_active, 0u) << what;
        }
    }
}

TEST_F(Copper, ASkippedMoveToAProtectedRegisterStopsTheCopperAtTheSkip)
{
    start(40, {0x0001, 0xFFFF, 0x007E, 0x0000, 0x010A, 0x0002, END1, END2});
    run_to(100);
    EXPECT_EQ(record_hpos(), (std::vector<int>{46}));
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(fetches(), (std::vector<int>{40, 42})) << "stopped before the MOVE is fetched";
    EXPECT_EQ(shadow(0x10A), 0u);
}

TEST_F(Copper, ASatisfiedSkipNeverSkipsAWaitOrSkip)
{
    start(40, {0x0001, 0xFFFF, 0x0001, 0xFFFE, 0x010A, 0x0002, END1, END2});
    run_to(100);
    EXPECT_EQ(record_hpos(), (std::vector<int>{46, 54, 60})) << "SKIP, WAIT, MOVE";
    EXPECT_EQ(shadow(0x10A), 2u);
}

TEST_F(Copper, WaitForTheBlitterParksUntilTheBlitEnds)
{
    blt.blitter_state = 2;
    start(40, {0x0001, 0x7FFE, 0x0108, 0x0001, END1, END2});
    run_to(100);
    EXPECT_EQ(cop_state.state, COP_wait_blitter);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_TRUE(records().empty());
    // The blit ends at 120: the WAIT is evaluated again there and the MOVE follows.
    beam_to(120);
    blt.blitter_state = 0;
    copper_blitter_done();
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_TRUE(m68k.special_flags & COPPER_CATCH_UP_DUE);
    run_to(140);
    EXPECT_EQ(record_hpos(), (std::vector<int>{120, 126}));
    EXPECT_EQ(fetches(), (std::vector<int>{40, 42, 122, 124, 126, 128}));
}

TEST_F(Copper, BlitterDisableBitIgnoresTheBlitter)
{
    blt.blitter_state = 2;
    start(40, {0x0001, 0xFFFE, 0x0108, 0x0001, END1, END2});
    run_to(100);
    EXPECT_EQ(record_hpos(), (std::vector<int>{46, 52}));

    // A SKIP without the bit skips only while the blitter is idle.
    fresh();
    blt.blitter_state = 2;
    start(40, {0x0001, 0x7FFF, 0x0108, 0x0001, END1, END2});
    run_to(100);
    EXPECT_EQ(shadow(0x108), 1u) << "the blitter is busy: nothing skipped";
    blt.blitter_state = 0;
}

TEST_F(Copper, BlitDoneWithoutAWaitingCopperChangesNothing)
{
    start(40, {0x0581, 0xFFFE, END1, END2});
    run_to(100);
    copper_blitter_done();
    EXPECT_EQ(cop_state.state, COP_wait);
    EXPECT_EQ(cop_state.copper_active, 0u);
}

TEST_F(Copper, JumpsRequestedWhileCopperDmaIsOff)
{
    // A parked WAIT, copper DMA off, then COPJMP1 and COPJMP2: stopped.
    start(40, {0x0581, 0xFFFE, END1, END2});
    run_to(60);
    put_word(0xDFF096, 0x0080);
    put_word(0xDFF088, 0);
    EXPECT_EQ(cop_state.state, COP_ready);
    put_word(0xDFF08A, 0);
    EXPECT_EQ(cop_state.state, COP_stop);
    put_word(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 0u) << "a stopped copper stays asleep";

    // COPJMP1 alone: the copper starts list 1 when DMA comes back on, from that moment.
    fresh();
    load(LIST1, {0x0108, 0x0003, END1, END2});
    put_long(0xDFF080, LIST1);
    put_word(0xDFF096, 0x0080);
    beam_to(20);
    put_word(0xDFF088, 0);
    EXPECT_EQ(cop_state.copper_active, 0u);
    run_to(100);
    put_word(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 1u);
    run_to(120);
    EXPECT_EQ(fetches(), (std::vector<int>{100, 102, 104, 106}));
    EXPECT_EQ(records(), (std::vector<record>{{LIST1, 104, 0}}));
}

TEST_F(Copper, CopperDmaOffStopsItWhereItIs)
{
    start(40, {0x0108, 0x0001, 0x010A, 0x0002, 0x0108, 0x0003, END1, END2});
    run_to(46);
    put_word(0xDFF096, 0x0080);
    run_to(100);
    EXPECT_EQ(record_hpos(), (std::vector<int>{44})) << "nothing after DMA went off";
    EXPECT_EQ(fetches(), (std::vector<int>{40, 42, 44, 46}));
    put_word(0xDFF096, 0x8080);
    run_to(120);
    EXPECT_EQ(record_hpos(), (std::vector<int>{44, 100, 104})) << "it goes on from the present";
}

// A copper waiting on a line passes the cycles before its position in one step; what each
// cycle's fetch-start decision does (the sprite DMA up to it, the fetch start or its refusal
// just after a DDFSTRT write) still happens by the catch-up that reaches it, as when every
// cycle is stepped (the speed shortcuts off), and before any later decision: DDFSTRT written
// by the CPU at an odd colour clock h for h + 1 has the copper's cycle at h + 1 start the
// fetch, which the display's decision at h + 2 (the chip bus's next colour clock with a
// catch-up, after the access's second one) would refuse.
TEST_F(Copper, AWaitKeepsTheFetchStartDecisionsOfTheCyclesItPasses)
{
    struct ddfstrt_case {
        const char *what;
        int write_at;     // the colour clock of the CPU's DDFSTRT write, -1 none
        uint16_t value;
        bool bus_steps;   // the access's second colour clock, then one chip-bus colour clock
        bool started;
        int decision;
    };
    const ddfstrt_case cases[] = {
        {"no DDFSTRT write", -1, 0, false, true, 0x38},
        {"DDFSTRT 0x38 written at 0x36", 0x36, 0x0038, false, false, 0x60},
        {"DDFSTRT 0x34 written at 0x33", 0x33, 0x0034, true, true, 0x34},
    };
    for (bool off : {false, true}) {
        SCOPED_TRACE(off ? "speed shortcuts off" : "speed shortcuts on");
        set_speed_shortcuts_off(off);
        for (const ddfstrt_case &c : cases) {
            SCOPED_TRACE(c.what);
            fresh();
            // The reset keeps where DDFSTRT was last written: not on this line.
            bpl.ddf_write_vpos = -1;
            // One lores plane from 0x38, sprite DMA on; the copper waits on line 0x40 for 0xE0.
            put_word(0xDFF08E, 0x2C81);
            put_word(0xDFF090, 0x2CC1);
            put_word(0xDFF092, 0x0038);
            put_word(0xDFF094, 0x00D0);
            put_word(0xDFF100, 0x1200);
            put_word(0xDFF096, 0x8320);
            run_to_line(0x40);
            start(4, {0x40E1, 0xFFFE, END1, END2});
            run_to(0x20);
            EXPECT_EQ(cop_state.state, COP_wait);
            EXPECT_EQ(spr.sprite_dma_pos, 0x20);
            run_to(0x31);
            EXPECT_EQ(spr.sprite_dma_pos, 0x30);
            if (c.write_at >= 0) {
                beam_to(c.write_at);
                put_word(0xDFF092, c.value);
            }
            if (c.bus_steps) {
                advance_event_clock(512);
                step_colour_clocks(512);
            }
            run_to(0x60);
            EXPECT_EQ(bpl.fetch_state != fetch_not_started, c.started);
            EXPECT_EQ(bpl.decision_pos, c.decision);
            EXPECT_EQ(cop_state.state, COP_wait);
        }
    }
    set_speed_shortcuts_off(false);
}

TEST_F(Copper, AMoveToDmaconCanSwitchTheCopperOff)
{
    start(40, {0x0096, 0x0080, 0x0108, 0x0001, END1, END2});
    run_to(100);
    EXPECT_EQ(record_hpos(), (std::vector<int>{44}));
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(irq_dma.dmacon & DMAF_COPEN, 0u);
    EXPECT_EQ(shadow(0x108), 0u);
}

TEST_F(Copper, TheCpuLoopFlagFollowsTheCopper)
{
    start(40, {0x0581, 0xFFFE, END1, END2});
    EXPECT_TRUE(m68k.special_flags & COPPER_CATCH_UP_DUE) << "running";
    run_to(100);
    EXPECT_FALSE(m68k.special_flags & COPPER_CATCH_UP_DUE) << "parked: one flag test per instruction";
    run_to_line(5);
    EXPECT_TRUE(m68k.special_flags & COPPER_CATCH_UP_DUE) << "re-armed at the line start";
    // An inactive copper clears a stray flag instead of running.
    cop_state.copper_active = 0;
    sync_copper();
    EXPECT_FALSE(m68k.special_flags & COPPER_CATCH_UP_DUE);
}

TEST_F(Copper, TheLineEndRunsTheCopperToTheEndOfTheLine)
{
    start(40, {0x00C1, 0xFFFE, 0x010A, 0x0002, END1, END2});
    // No catch-up during the line: the line handler runs it.
    run_to_line(1);
    EXPECT_EQ(records(), (std::vector<record>{{LIST1, 190, 0}, {LIST1 + 4, 196, 0}}));
    EXPECT_EQ(shadow(0x10A), 2u);
}

TEST_F(Copper, ListAddressesAndTheDebuggerView)
{
    put_long(0xDFF080, 0x00012345);
    put_long(0xDFF084, 0x00054320);
    EXPECT_EQ(copper_list_address(1), 0x00012344u);
    EXPECT_EQ(copper_list_address(2), 0x00054320u);
    EXPECT_EQ(copper_list_address(0), 0u);
    EXPECT_EQ(copper_list_address(3), 0u);
    start(40, {0x0108, 0x0001, END1, END2});
    run_to(100);
    EXPECT_EQ(copper_list_address(-1), LIST1 + 8);
    // No records while the recording is off.
    debugger.copper_recording = 0;
    copper_record_flip();
    start(110, {0x0108, 0x0001, END1, END2});
    run_to(140);
    EXPECT_TRUE(records().empty());
}

TEST_F(Copper, ResetStopsTheCopper)
{
    start(40, {0x0581, 0xFFFE, END1, END2});
    run_to(60);
    put_word(0xDFF096, 0x8280);
    chipset_reset();
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(cop_state.copcon, 0u);
}

}   // namespace
