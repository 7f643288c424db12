// The two CIAs: E-clock access delay, timers and their interrupts, register decoding,
// ports, time of day, keyboard delivery and the state chunks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "chipset_fixture.h"
#include "akiko.h"
#include "cia.h"
#include "custom.h"
#include "disk.h"
#include "events.h"
#include "host_timer.h"
#include "host_ui.h"
#include "keybuf.h"
#include "kickrep.h"
#include "memory.h"
#include "memory_fixture.h"
#include "options.h"
#include "support.h"

namespace {

constexpr uint32_t E = ECLOCK_UNITS;

// A machine with its memory map and both CIAs after a reset; only the CIA slot is ever armed,
// so the clock can be advanced freely.
class Cia : public MemoryMap {
protected:
    void SetUp() override
    {
        MemoryMap::SetUp();
        setup_event_table();
        for (event_slot &slot : event_table)
            slot.active = 0;
        cycle_clock = 0x1000;
        schedule_next_event();
        irq_dma.intreq = 0;
        cias.cia_unknown_budget = 10;
        keybuf_reset();
        cias.kb_line_counter = cias.kb_wait_counter = 0;
        kickstart_replacement_active = 0;
        current_prefs.chipset = 0;
        reset_cias();
        ASSERT_EQ(event_table[EV_CIA].active, 0u);
    }
    static void advance(uint32_t units) { advance_event_clock(units); }
    static bool flag_set(int num, uint32_t bit) { return (cias.cia[num].icr & bit) != 0; }
    static void write_timer_a(int num, uint16_t latch)
    {
        auto write = num == CIA_A ? ciaa_register_write : ciab_register_write;
        write(4, static_cast<uint8_t>(latch));
        write(5, static_cast<uint8_t>(latch >> 8));
    }
};

// ---- The access delay ----

TEST_F(Cia, AccessDelayByPhase)
{
    struct Case {
        uint32_t phase, delay;
    } cases[] = {{0, 2304}, {1, 2303}, {1024, 1280}, {1025, 3839}, {2304, 2560}, {2559, 2305}};
    for (const Case &c : cases) {
        event_table[EV_CIA].previous = cycle_clock - c.phase;
        uint32_t before = cycle_clock;
        cia_wait_eclock();
        EXPECT_EQ(cycle_clock - before, c.delay) << "phase " << c.phase;
        // The whole bank access adds one colour clock after the register.
        event_table[EV_CIA].previous = cycle_clock - c.phase;
        before = cycle_clock;
        get_byte(0xBFE001);
        EXPECT_EQ(cycle_clock - before, c.delay + 512) << "phase " << c.phase;
    }
}

TEST_F(Cia, AccessDelayRunsEventsThatFallDueOnTheWay)
{
    // Timer A of CIA-A with latch 0 underflows one E-clock tick after START; an access that
    // starts just before that sees the underflow already done.
    write_timer_a(CIA_A, 0);
    ciaa_register_write(14, 0x11);
    advance(E - 100);
    EXPECT_FALSE(flag_set(CIA_A, CIA_ICR_TA));
    uint8_t icr = static_cast<uint8_t>(get_byte(0xBFED01));
    EXPECT_EQ(icr & CIA_ICR_TA, CIA_ICR_TA);
}

// ---- Timers ----

TEST_F(Cia, ContinuousTimerUnderflowsEveryLatchPlusOneTicks)
{
    struct Case {
        int num;
        uint16_t latch;
        uint32_t start_offset;   // units after the reset at which START is written
    } cases[] = {{CIA_A, 0, 0}, {CIA_A, 1, 0}, {CIA_B, 5, 1000}, {CIA_A, 300, 2559},
                 {CIA_B, 0xFFFF, 7 * E + 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE("latch " + std::to_string(c.latch) + " offset " + std::to_string(c.start_offset));
        cycle_clock = 0x1000;
        schedule_next_event();
        reset_cias();
        advance(c.start_offset);
        write_timer_a(c.num, c.latch);
        (c.num == CIA_A ? ciaa_register_write : ciab_register_write)(14, 0x11);   // START, LOAD
        uint32_t period = (c.latch + 1u) * E;
        // The E-clock keeps its phase from the reset: the first underflow comes the part of a
        // tick already begun earlier.
        uint32_t first = period - c.start_offset % E;
        for (int k = 0; k < 3; k++) {
            uint32_t wait = k == 0 ? first : period;
            advance(wait - 1);
            EXPECT_FALSE(flag_set(c.num, CIA_ICR_TA)) << "underflow " << k;
            advance(1);
            EXPECT_TRUE(flag_set(c.num, CIA_ICR_TA)) << "underflow " << k;
            EXPECT_EQ(cias.cia[c.num].cra & 1, 1u);
            EXPECT_EQ(cias.cia[c.num].ta, c.latch);
            cias.cia[c.num].icr = 0;
        }
    }
}

TEST_F(Cia, TimerReadsCountDownBetweenUpdates)
{
    write_timer_a(CIA_A, 1000);
    ciaa_register_write(14, 0x11);
    advance(10 * E + 5);
    EXPECT_EQ(ciaa_register_read(4) | ciaa_register_read(5) << 8, 990);
    // A read computes elapsed ticks without changing the timer.
    EXPECT_EQ(cias.cia[CIA_A].ta, 1000u);
    // Stopping the timer keeps the count it reached.
    ciaa_register_write(14, 0x00);
    advance(100 * E);
    EXPECT_EQ(ciaa_register_read(4) | ciaa_register_read(5) << 8, 990);
}

TEST_F(Cia, OneShotTimerStopsAfterOneUnderflow)
{
    struct Case {
        int num;
        uint16_t latch;
    } cases[] = {{CIA_A, 0}, {CIA_B, 40}, {CIA_A, 999}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.latch);
        cycle_clock = 0x1000;
        schedule_next_event();
        reset_cias();
        auto write = c.num == CIA_A ? ciaa_register_write : ciab_register_write;
        write(14, 0x08);   // one-shot, stopped
        write(4, static_cast<uint8_t>(c.latch));
        EXPECT_EQ(event_table[EV_CIA].active, 0u);
        write(5, static_cast<uint8_t>(c.latch >> 8));   // the high byte starts it
        EXPECT_EQ(cias.cia[c.num].cra & 1, 1u);
        advance((c.latch + 1u) * E - 1);
        EXPECT_FALSE(flag_set(c.num, CIA_ICR_TA));
        advance(1);
        EXPECT_TRUE(flag_set(c.num, CIA_ICR_TA));
        EXPECT_EQ(cias.cia[c.num].cra & 1, 0u);
        EXPECT_EQ(cias.cia[c.num].ta, c.latch);
        EXPECT_EQ(event_table[EV_CIA].active, 0u);
        cias.cia[c.num].icr = 0;
        advance(3 * (c.latch + 1u) * E);
        EXPECT_FALSE(flag_set(c.num, CIA_ICR_TA));
    }
}

TEST_F(Cia, HighByteWriteLoadsAStoppedTimerOnly)
{
    write_timer_a(CIA_B, 0x1234);
    EXPECT_EQ(cias.cia[CIA_B].ta, 0x1234u);
    ciab_register_write(14, 0x01);
    advance(4 * E);
    ciab_register_write(5, 0x20);   // running: the latch changes, the count goes on
    EXPECT_EQ(cias.cia[CIA_B].latch_a, 0x2034u);
    EXPECT_EQ(cias.cia[CIA_B].ta, 0x1230u);
}

TEST_F(Cia, TimerBCountsTimerAUnderflows)
{
    struct Case {
        uint16_t latch_a, latch_b;
    } cases[] = {{0, 0}, {3, 2}, {10, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.latch_a) + "/" + std::to_string(c.latch_b));
        cycle_clock = 0x1000;
        schedule_next_event();
        reset_cias();
        ciaa_register_write(6, static_cast<uint8_t>(c.latch_b));
        ciaa_register_write(7, static_cast<uint8_t>(c.latch_b >> 8));
        ciaa_register_write(15, 0x51);   // START, LOAD, counting timer A underflows
        write_timer_a(CIA_A, c.latch_a);
        ciaa_register_write(14, 0x11);
        uint32_t period = (c.latch_a + 1u) * E;
        for (uint32_t k = 1; k <= c.latch_b + 1u; k++) {
            advance(period);
            ASSERT_TRUE(flag_set(CIA_A, CIA_ICR_TA));
            EXPECT_EQ(flag_set(CIA_A, CIA_ICR_TB), k == c.latch_b + 1u) << "underflow " << k;
            cias.cia[CIA_A].icr = 0;
        }
        EXPECT_EQ(cias.cia[CIA_A].tb, c.latch_b);
    }
}

TEST_F(Cia, SerialRegisterFlagAfterSixteenUnderflows)
{
    struct Case {
        uint8_t cra;
        bool raised;
    } cases[] = {{0x51, true}, {0x59, false}, {0x11, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cra);
        cycle_clock = 0x1000;
        schedule_next_event();
        reset_cias();
        write_timer_a(CIA_B, 2);
        ciab_register_write(14, c.cra);
        ciab_register_write(12, 0x5A);
        uint32_t period = 3 * E;
        for (int k = 1; k <= 16; k++) {
            advance(period);
            if (c.cra & 0x08)   // one-shot: restart it for the next round
                ciab_register_write(14, c.cra);
            EXPECT_EQ(flag_set(CIA_B, CIA_ICR_SP), c.raised && k == 16) << "underflow " << k;
        }
    }
}

TEST_F(Cia, InterruptFlagsAndMask)
{
    // Raised without its mask bit: ICR bit 7 stays clear and nothing is requested.
    write_timer_a(CIA_B, 0);
    ciab_register_write(14, 0x19);   // one-shot
    advance(E);
    EXPECT_EQ(cias.cia[CIA_B].icr, CIA_ICR_TA);
    EXPECT_EQ(irq_dma.intreq, 0);
    // Setting the mask raises nothing until the next check.
    ciab_register_write(13, 0x81);
    EXPECT_EQ(irq_dma.intreq, 0);
    cia_check_interrupts();
    EXPECT_EQ(irq_dma.intreq, 0x2000);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x81u);
    // Reading the ICR clears it; the Amiga request stays.
    EXPECT_EQ(ciab_register_read(13), 0x81);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0u);
    EXPECT_EQ(irq_dma.intreq, 0x2000);
    // CIA-A requests PORTS; a cleared mask bit stops the next raise.
    ciaa_register_write(13, 0x84);
    cia_state &a = cias.cia[CIA_A];
    a.tod_running = 1;
    a.alarm = 5;
    a.tod = 4;
    cia_tod_tick();
    EXPECT_EQ(irq_dma.intreq, 0x2008);
    EXPECT_EQ(a.icr, 0x84u);
    ciaa_register_write(13, 0x04);
    EXPECT_EQ(a.imask, 0u);
    // The FLG input of CIA-B.
    irq_dma.intreq = 0;
    ciab_register_write(13, 0x90);
    cia_flag_pulse();
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x90u);
    EXPECT_EQ(irq_dma.intreq, 0x2000);
}

TEST_F(Cia, ControlRegistersReadBack)
{
    // LOAD never reads back; CRA bit 7 never, CRB bit 7 (ALARM) does.
    ciaa_register_write(14, 0xFF);
    EXPECT_EQ(ciaa_register_read(14), 0x6F);
    ciaa_register_write(15, 0xFF);
    EXPECT_EQ(ciaa_register_read(15), 0xEF);
    ciab_register_write(14, 0x80);
    EXPECT_EQ(ciab_register_read(14), 0x00);
    ciab_register_write(15, 0x80);
    EXPECT_EQ(ciab_register_read(15), 0x80);
}

// More ticks pending than the counter holds (the slot's time stamp set anew under a running
// timer, as a reset does before the CIAs are reset): the timer underflows now, once, and
// reloads; nothing stops the program.
TEST_F(Cia, TicksPastTheUnderflowUnderflowTheTimerOnce)
{
    write_timer_a(CIA_A, 3);
    ciaa_register_write(14, 0x01);
    event_table[EV_CIA].previous = cycle_clock - 10 * E;
    EXPECT_EQ(ciaa_register_read(4), 0xFF) << "a read sees the counter at its underflow";
    cia_event_handler();
    EXPECT_TRUE(flag_set(CIA_A, CIA_ICR_TA));
    EXPECT_EQ(cias.cia[CIA_A].ta, 3u);
    EXPECT_EQ(cias.cia[CIA_A].cra & 1, 1u) << "a continuous timer runs on";
}

// The bank's peek reads a register without its read's effects: no E-clock wait, no timer
// update, the ICR kept.
TEST_F(Cia, PeekReadsWithoutEffect)
{
    write_timer_a(CIA_A, 0x1234);
    ciaa_register_write(14, 0x11);
    cias.cia[CIA_B].icr = 0x82;
    cias.cia[CIA_A].icr = 0x01;
    advance(5 * E);
    uint32_t before = cycle_clock;
    EXPECT_EQ(peek_word(0xBFCD00), 0x8201u);
    EXPECT_EQ(peek_word(0xBFE401), 0xFF34u) << "the counter as of its last update";
    EXPECT_EQ(cycle_clock, before);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x82u);
    EXPECT_EQ(ciaa_register_read(13), 0x01) << "the ICR cleared only by a read";
}

// ---- Decoding ----

TEST_F(Cia, ByteAndWordReadsBySelection)
{
    cias.cia[CIA_A].ddrb = 0x11;
    cias.cia[CIA_B].ddrb = 0x22;
    cias.cia[CIA_A].ddra = 0x33;
    cias.cia[CIA_B].ddra = 0x44;
    struct Case {
        uint32_t addr;
        bool word;
        uint32_t value;
    } cases[] = {
        {0xBFE301, false, 0x11},   {0xBFD300, false, 0x22},   {0xBFD301, false, 0xFF},
        {0xBFE300, false, 0xFF},   {0xBFC300, true, 0x2211},  {0xBFD300, true, 0x22FF},
        {0xBFE300, true, 0xFF11},  {0xBFC301, false, 0x11},   {0xBFC300, false, 0x22},
        {0xA0C300, true, 0x2211},  {0xBFD000, false, 0x00},   // CIA-B port A reads 0
        {0xBFF300, false, 0xFF},   {0xBFF300, true, 0xFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.word ? get_word(c.addr) : get_byte(c.addr), c.value) << std::hex << c.addr;
    // A long read is two word reads, the first giving the high half.
    EXPECT_EQ(get_long(0xBFC2FE), 0x44332211u);
}

TEST_F(Cia, EveryAddressOfTheBankDecodes)
{
    // Byte, word and long accesses all over 0xA00000-0xBFFFFF, odd and even, stay within the
    // two register files (the sanitizers watch), and a long never splits across chips.
    for (uint32_t addr = 0xA00000; addr < 0xC00000; addr += 0x1F3) {
        get_byte(addr);
        get_word(addr & ~1u);
        get_long(addr & ~1u);
    }
    cias.cia_unknown_budget = 0;
    for (uint32_t addr = 0xA00000; addr < 0xC00000; addr += 0x2F1) {
        uint32_t reg = (addr >> 8) & 0xF;
        if (reg == 1 || reg == 0 || reg == 2)
            continue;   // the ports and DDRA move the overlay and the floppy lines
        put_byte(addr, 0);
        put_word(addr & ~1u, 0);
    }
    SUCCEED();
}

TEST_F(Cia, CdChipRegistersBypassTheCias)
{
    cd32_present = 1;
    uint32_t before = cycle_clock;
    get_byte(0xB80010);
    put_word(0xB800FE, 0x1234);
    get_long(0xB80020);
    EXPECT_EQ(cycle_clock, before) << "no E-clock wait for the CD chip";
    EXPECT_EQ(cias.cia[CIA_B].ddrb, 0u);
    get_byte(0xB80100);   // past its 256 bytes: a CIA access again
    EXPECT_GE(cycle_clock - before, 1280u + 512u);
    // The reset restarts the chip; in this build it never starts, so it is gone afterwards.
    reset_cias();
    EXPECT_EQ(cd32_present, 0u);
}

TEST_F(Cia, UnknownReadGivesThePrefetchWordOnACompatible68000)
{
    current_prefs.cpu_type = 0;
    current_prefs.cpu_compatible = 1;
    m68k.prefetch_op = 0x4E71;
    EXPECT_EQ(get_word(0xBFF000), 0x4E71u);
    EXPECT_EQ(get_byte(0xBFF000), 0x4Eu);
    EXPECT_EQ(get_byte(0xBFF001), 0x71u);
    current_prefs.cpu_compatible = 0;
    EXPECT_EQ(get_word(0xBFF000), 0xFFFFu);
}

TEST_F(Cia, WritesReachEverySelectedChip)
{
    struct Case {
        uint32_t addr;
        bool word;
        uint32_t value;
        uint32_t ddrb_a, ddrb_b;
    } cases[] = {
        {0xBFC300, false, 0x5A, 0x5A, 0x5A},   {0xBFC301, false, 0x3C, 0x3C, 0x3C},
        {0xBFE300, false, 0x12, 0x12, 0x00},   {0xBFD301, false, 0x34, 0x00, 0x34},
        {0xBFC300, true, 0x1234, 0x34, 0x12},  {0xBFD300, true, 0x1234, 0x00, 0x12},
        {0xBFE300, true, 0x1234, 0x34, 0x00},  {0xBFF300, true, 0x1234, 0x00, 0x00},
    };
    for (const Case &c : cases) {
        cias.cia[CIA_A].ddrb = cias.cia[CIA_B].ddrb = 0;
        if (c.word)
            put_word(c.addr, c.value);
        else
            put_byte(c.addr, c.value);
        EXPECT_EQ(cias.cia[CIA_A].ddrb, c.ddrb_a) << std::hex << c.addr;
        EXPECT_EQ(cias.cia[CIA_B].ddrb, c.ddrb_b) << std::hex << c.addr;
    }
    // Port A at 0xBFC000: CIA-B stores the byte, CIA-A its output bits 0, 1, 6 and 7.
    put_byte(0xBFC000, 0xBD);
    EXPECT_EQ(cias.cia[CIA_B].pra, 0xBDu);
    EXPECT_EQ(cias.cia[CIA_A].pra, 0x81u);
    // A long write is two word writes: DDRA at 0xBFC2FE, then DDRB at 0xBFC300.
    put_long(0xBFC2FE, 0x11223344);
    EXPECT_EQ(cias.cia[CIA_B].ddra, 0x11u);
    EXPECT_EQ(cias.cia[CIA_A].ddra, 0x22u);
    EXPECT_EQ(cias.cia[CIA_B].ddrb, 0x33u);
    EXPECT_EQ(cias.cia[CIA_A].ddrb, 0x44u);
}

TEST_F(Cia, UnknownAddressMessagesAreCappedAtTen)
{
    LogCapture log;
    for (int i = 0; i < 6; i++)
        get_byte(0xBFF001 + 0x100 * static_cast<uint32_t>(i));
    for (int i = 0; i < 3; i++)
        put_word(0xBFF200, 0xABCD);
    get_word(0xBFF400);
    std::string before = log.text();
    put_byte(0xBFF500, 0x77);   // the eleventh
    get_word(0xBFF600);
    std::string text = log.text();
    EXPECT_EQ(text, before);
    EXPECT_NE(text.find("cia_bget: unknown CIA address bff001 PC="), std::string::npos);
    EXPECT_NE(text.find("cia_wput: unknown CIA address bff200 abcd\n"), std::string::npos);
    EXPECT_NE(text.find("cia_wget: unknown CIA address bff400 PC="), std::string::npos);
    EXPECT_EQ(text.find("cia_bput"), std::string::npos);
    size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    EXPECT_EQ(lines, 10u);
    EXPECT_EQ(cias.cia_unknown_budget, 0);
}

// ---- Ports ----

TEST_F(Cia, PortAOverlayAndPowerLed)
{
    EXPECT_EQ(get_bank(0), &rom_bank);
    ciaa_register_write(2, 0x03);   // OVL and LED outputs, both driven low
    EXPECT_NE(get_bank(0), &rom_bank);
    EXPECT_EQ(disk_led_bits() & 1, 1u);
    EXPECT_EQ(ui_status.power_led, 1);
    ciaa_register_write(0, 0x03);   // overlay on, LED off
    EXPECT_EQ(get_bank(0), &rom_bank);
    EXPECT_EQ(disk_led_bits() & 1, 0u);
    EXPECT_EQ(ui_status.power_led, 0);
    // Bits 2-5 are inputs: writing them changes nothing stored.
    ciaa_register_write(0, 0x3C);
    EXPECT_EQ(cias.cia[CIA_A].pra, 0x00u);
    EXPECT_NE(get_bank(0), &rom_bank);
    // With AGA, setting the overlay bit maps nothing.
    current_prefs.chipset = 4;
    ciaa_register_write(0, 0x01);
    EXPECT_NE(get_bank(0), &rom_bank);
}

TEST_F(Cia, BuiltInKickstartKeepsChipRamAtZero)
{
    kickstart_replacement_active = 1;
    ciaa_register_write(2, 0x03);
    ciaa_register_write(0, 0x00);
    ciaa_register_write(0, 0x01);
    EXPECT_NE(get_bank(0), &rom_bank);
    set_overlay(1);
    reset_cias();   // the reset leaves the mapping alone too
    EXPECT_NE(get_bank(0), &rom_bank);
    kickstart_replacement_active = 0;
}

TEST_F(Cia, PortAReads)
{
    // No drive asserts a status line, no fire button is pressed; output bits read as written.
    EXPECT_EQ(ciaa_register_read(0) & 0x3C, 0x3C);
    ciaa_register_write(2, 0x03);
    ciaa_register_write(0, 0x02);
    EXPECT_EQ(ciaa_register_read(0), 0xFE);
    ciaa_register_write(2, 0xC3);   // fire lines as outputs read their pra bits
    ciaa_register_write(0, 0x40);
    EXPECT_EQ(ciaa_register_read(0) & 0xC3, 0x40);
}

TEST_F(Cia, PortBTimerOutputs)
{
    // PBON with toggle mode shows the START bit; pulse mode reads 0.
    cias.cia[CIA_B].prb = 0x00;
    cias.cia[CIA_B].cra = 0x07;
    cias.cia[CIA_B].crb = 0x03;
    EXPECT_EQ(ciab_register_read(1), 0x40);
    cias.cia[CIA_B].prb = 0xFF;
    EXPECT_EQ(ciab_register_read(1), 0x7F);
    cias.cia[CIA_B].cra = 0x00;
    cias.cia[CIA_B].crb = 0x07;
    EXPECT_EQ(ciab_register_read(1), 0xFF);
}

// ---- Time of day ----

TEST_F(Cia, TimeOfDayCountsLinesOnCiaBAndTicksOnCiaA)
{
    // Writing HI stops the counter, LO starts it.
    for (int num : {CIA_A, CIA_B}) {
        auto write = num == CIA_A ? ciaa_register_write : ciab_register_write;
        auto step = num == CIA_A ? cia_tod_tick : cia_hsync;
        write(10, 0x12);
        write(9, 0xFF);
        EXPECT_EQ(cias.cia[num].tod_running, 0u);
        step();
        EXPECT_EQ(cias.cia[num].tod, 0x12FF00u);
        write(8, 0xFE);
        EXPECT_EQ(cias.cia[num].tod_running, 1u);
        step();
        step();
        EXPECT_EQ(cias.cia[num].tod, 0x130000u);
        cias.cia[num].tod = 0xFFFFFF;
        step();
        EXPECT_EQ(cias.cia[num].tod, 0u);
    }
}

TEST_F(Cia, ReadingHighLatchesUntilLow)
{
    cia_state &b = cias.cia[CIA_B];
    b.tod = 0x01FFFF;
    b.tod_running = 1;
    EXPECT_EQ(ciab_register_read(10), 0x01);
    cia_hsync();   // 0x020000 now
    EXPECT_EQ(ciab_register_read(9), 0xFF);
    cia_hsync();
    EXPECT_EQ(ciab_register_read(9), 0xFF);   // still latched
    EXPECT_EQ(ciab_register_read(8), 0xFF);   // releases the latch
    EXPECT_EQ(ciab_register_read(8), 0x01);
    EXPECT_EQ(ciab_register_read(9), 0x00);
    EXPECT_EQ(ciab_register_read(10), 0x02);
}

TEST_F(Cia, AlarmRaisesItsInterrupt)
{
    ciab_register_write(13, 0x84);
    ciab_register_write(15, 0x80);   // writes go to the alarm
    ciab_register_write(10, 0x00);
    ciab_register_write(9, 0x01);
    ciab_register_write(8, 0x02);
    EXPECT_EQ(cias.cia[CIA_B].alarm, 0x0102u);
    EXPECT_EQ(cias.cia[CIA_B].tod_running, 0u);
    // The TOD registers read the counter also in alarm mode.
    EXPECT_EQ(ciab_register_read(8), 0x00);
    ciab_register_write(15, 0x00);
    ciab_register_write(10, 0x00);
    ciab_register_write(9, 0x01);
    ciab_register_write(8, 0x00);
    cia_hsync();   // 0x0101
    EXPECT_EQ(irq_dma.intreq, 0);
    cia_hsync();
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x84u);
    EXPECT_EQ(irq_dma.intreq, 0x2000);
    // Setting the counter to the alarm value checks at once.
    cias.cia[CIA_B].icr = 0;
    ciab_register_write(10, 0x00);
    ciab_register_write(9, 0x01);
    ciab_register_write(8, 0x02);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x84u);
}

host_wallclock injected_time;
host_wallclock injected_clock() { return injected_time; }

TEST_F(Cia, HostClockModeFollowsTheHostAfterFiveHundredTicks)
{
    current_prefs.synchronize_clock = 1;
    host_wallclock (*saved)() = host_timer.host_wallclock_source;
    host_timer.host_wallclock_source = injected_clock;
    injected_time = {1000, 0};   // 50,000 ticks in PAL
    reset_cias();
    ciaa_register_write(8, 0x00);   // runs, counter 0, re-armed
    LogCapture log;
    for (int i = 0; i < 499; i++)
        cia_tod_tick();
    EXPECT_EQ(cias.cia[CIA_A].tod, 499u);
    injected_time = {1010, 0};   // ten host seconds later: 500 ticks more
    cia_tod_tick();
    EXPECT_NE(log.text().find("TOD_HACK re-initialized CIATOD=0001F3\n"), std::string::npos);
    cia_tod_tick();
    EXPECT_EQ(cias.cia[CIA_A].tod, 499u);   // from now on the host's pace
    injected_time = {1010, 500000};   // 25 ticks on
    cia_tod_tick();
    EXPECT_EQ(cias.cia[CIA_A].tod, 524u);
    injected_time = {1010, 400000};   // 5 ticks back: the counter stays
    cia_tod_tick();
    EXPECT_EQ(cias.cia[CIA_A].tod, 524u);
    injected_time = {1010, 0};   // 25 back: it steps back
    cia_tod_tick();
    EXPECT_EQ(cias.cia[CIA_A].tod, 499u);
    // A host time in the far future wraps modulo 2^24 rather than overflowing.
    injected_time = {int64_t{1} << 40, 0};
    cia_tod_tick();
    EXPECT_LE(cias.cia[CIA_A].tod, 0xFFFFFFu);
    host_timer.host_wallclock_source = saved;
}

// Through the line handler: CIA-B's counter steps every line, CIA-A's at the 50 or 60 Hz tick.
class CiaLines : public ChipsetMachine {};

TEST_F(CiaLines, TimeOfDayRates)
{
    const struct {
        int ntsc;
        uint32_t lines_per_tick;
    } cases[] = {{0, 312}, {1, 262}};
    for (const auto &c : cases) {
        current_prefs.ntsc = c.ntsc;
        pending_prefs = current_prefs;
        chipset_reset();
        ciaa_register_write(8, 0);   // both counters run from 0
        ciab_register_write(8, 0);
        auto run_to_tick = [] {
            uint32_t lines = 0, start = cias.cia[CIA_A].tod;
            while (cias.cia[CIA_A].tod == start && lines < 2000) {
                advance_event_clock(beam.cck_per_line * 512);
                lines++;
            }
            return lines;
        };
        run_to_tick();
        uint32_t b_before = cias.cia[CIA_B].tod;
        for (int tick = 0; tick < 3; tick++)
            EXPECT_EQ(run_to_tick(), c.lines_per_tick) << (c.ntsc ? "NTSC" : "PAL");
        EXPECT_EQ(cias.cia[CIA_B].tod - b_before, 3 * c.lines_per_tick);
        EXPECT_EQ(cias.cia[CIA_A].tod, 4u);
    }
}

// ---- Keyboard ----

TEST_F(Cia, KeyboardDeliveryAfterThePowerUpCodes)
{
    // Nothing moves while no key waits.
    for (int i = 0; i < 64; i++)
        cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].icr, 0u);
    ciaa_register_write(13, 0x88);
    keybuf_put(0x8A);   // key 0x45 pressed
    keybuf_put(0x8B);   // released
    struct Step {
        int lines;
        uint32_t sdr;
    } steps[] = {{16, 0x04}, {16, 0x02}, {16, 0x75}};
    for (const Step &s : steps) {
        for (int i = 0; i < s.lines - 1; i++)
            cia_hsync();
        EXPECT_EQ(cias.cia[CIA_A].icr & CIA_ICR_SP, 0u);
        cia_hsync();
        EXPECT_EQ(cias.cia[CIA_A].icr & CIA_ICR_SP, CIA_ICR_SP);
        EXPECT_EQ(cias.cia[CIA_A].sdr, s.sdr);
        EXPECT_EQ(irq_dma.intreq & 0x0008, 0x0008);
        cias.cia[CIA_A].icr = 0;
        irq_dma.intreq = 0;
    }
    // The CPU's read of the SDR is the handshake: one idle 16-line step, then the next key.
    EXPECT_EQ(ciaa_register_read(12), 0x75);
    for (int i = 0; i < 31; i++)
        cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].icr & CIA_ICR_SP, 0u);
    cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].sdr, 0x74u);
    EXPECT_FALSE(keybuf_has_keys());
}

TEST_F(Cia, UnacknowledgedKeyHoldsTheNextFor256Lines)
{
    for (uint32_t code : {0x20u, 0x22u, 0x24u})
        keybuf_put(code);
    for (int i = 0; i < 48; i++)
        cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].sdr, 0xDFu);
    cias.cia[CIA_A].icr = 0;
    for (int i = 0; i < 16 * 17 - 1; i++)
        cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].icr, 0u);
    cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].sdr, 0xDDu);
    // The CPU holding the handshake line (SPMODE output) stops the delivery.
    ciaa_register_write(14, 0x40);
    ciaa_register_read(12);
    for (int i = 0; i < 64; i++)
        cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].sdr, 0xDDu);
    // A reset sends the power-up codes again before the next key.
    ciaa_register_write(14, 0x00);
    reset_cias();
    cias.kb_line_counter = 0;
    for (int i = 0; i < 16; i++)
        cia_hsync();
    EXPECT_EQ(cias.cia[CIA_A].sdr, 0x04u);
    keybuf_reset();
}

// ---- Reset and state chunks ----

TEST_F(Cia, ResetValues)
{
    cias.cia[CIA_A].prb = 0x12;
    cias.cia[CIA_B].ddrb = 0x34;
    cias.cia[CIA_A].icr = 0x9F;
    cias.cia[CIA_B].tod = 77;
    reset_cias();
    for (const cia_state &c : cias.cia) {
        EXPECT_EQ(c.ta, 0xFFFFu);
        EXPECT_EQ(c.latch_b, 0xFFFFu);
        EXPECT_EQ(c.cra, 4u);
        EXPECT_EQ(c.crb, 4u);
        EXPECT_EQ(c.icr, 0u);
        EXPECT_EQ(c.tod, 0u);
    }
    EXPECT_EQ(cias.cia[CIA_B].pra, 0x8Cu);
    EXPECT_EQ(cias.cia[CIA_A].prb, 0x12u);
    EXPECT_EQ(cias.cia[CIA_B].ddrb, 0x34u);
    EXPECT_EQ(event_table[EV_CIA].active, 0u);
}

TEST_F(Cia, DebuggerDump)
{
    cias.cia[CIA_A].tod = 0x123456;
    cias.cia[CIA_A].tod_latched = 1;
    LogCapture log;
    print_cia_state();
    EXPECT_EQ(log.text(),
              "A: CRA 04 CRB 04 ICR 00 IM 00 TA ffff (ffff) TB ffff (ffff)\n"
              "TOD 123456 ALARM 000000 LS\n"
              "B: CRA 04 CRB 04 ICR 00 IM 00 TA ffff (ffff) TB ffff (ffff)\n"
              "TOD 000000 ALARM 000000  S\n");
}

TEST_F(Cia, StateChunkLayout)
{
    cia_state &b = cias.cia[CIA_B];
    b.pra = 0x11;
    b.prb = 0x22;
    b.ddra = 0x33;
    b.ddrb = 0x44;
    b.tod = 0xABCDEF;
    b.sdr = 0x55;
    b.imask = 0x1F;
    b.tod_latch = 0x010203;
    b.alarm = 0x040506;
    b.tod_running = 1;
    ciab_register_write(4, 0x34);
    ciab_register_write(5, 0x12);
    ciab_register_write(14, 0x01);
    advance(3 * E + 1100);   // three ticks and two colour clocks into the fourth
    size_t len = 0;
    uint8_t *body = save_cia_state(CIA_B, &len, nullptr);
    ASSERT_EQ(len, CIA_CHUNK_SIZE);
    const uint8_t expect[30] = {0x11, 0x22, 0x33, 0x44, 0x12, 0x31, 0xFF, 0xFF, 0xEF, 0xCD,
                                0xAB, 0,    0x55, 0,    0x01, 0x04, 0x1F, 0x34, 0x12, 0xFF,
                                0xFF, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x02, 0x02, 0};
    for (size_t i = 0; i < len; i++)
        EXPECT_EQ(body[i], expect[i]) << "byte " << i;

    // Round trip into a reset machine.
    state_mode = STATE_MODE_RESTORING;
    std::memset(&cias.cia[CIA_B], 0, sizeof cias.cia[CIA_B]);
    EXPECT_EQ(restore_cia_state(CIA_B, body, len), body + len);
    EXPECT_EQ(cias.cia[CIA_B].ta, 0x1231u);
    EXPECT_EQ(cias.cia[CIA_B].tod, 0xABCDEFu);
    EXPECT_EQ(cias.cia[CIA_B].alarm, 0x040506u);
    EXPECT_EQ(cias.cia[CIA_B].tod_running, 1u);
    EXPECT_EQ(cias.eclock_remainder, 1024u);
    reset_cias();
    state_mode = STATE_MODE_IDLE;
    EXPECT_EQ(cias.cia[CIA_B].pra, 0x11u);
    // The timer goes on from where it was saved, with the tick already begun.
    advance(0x1231 * E + E - 1024 - 1);
    EXPECT_FALSE(flag_set(CIA_B, CIA_ICR_TA));
    advance(1);
    EXPECT_TRUE(flag_set(CIA_B, CIA_ICR_TA));
    std::free(body);
}

TEST_F(Cia, BadStateChunksAreRefusedOrSanitised)
{
    uint8_t body[CIA_CHUNK_SIZE] = {};
    cias.cia[CIA_A].ddra = 0x77;
    {
        LogCapture log;
        EXPECT_EQ(restore_cia_state(CIA_A, body, CIA_CHUNK_SIZE - 1), nullptr);
        EXPECT_EQ(restore_cia_state(CIA_A, nullptr, 0), nullptr);
        EXPECT_NE(log.text().find("CIAA"), std::string::npos);
    }
    EXPECT_EQ(cias.cia[CIA_A].ddra, 0x77u);
    // An E-clock fraction past the tick is taken as 0, and only CIA-B's copy counts.
    cias.eclock_remainder = 512;
    body[28] = 200;
    restore_cia_state(CIA_A, body, sizeof body);
    EXPECT_EQ(cias.eclock_remainder, 512u);
    restore_cia_state(CIA_B, body, sizeof body);
    EXPECT_EQ(cias.eclock_remainder, 0u);
    body[28] = 4;
    restore_cia_state(CIA_B, body, sizeof body);
    EXPECT_EQ(cias.eclock_remainder, 2048u);
    // A latch-0 timer from the chunk underflows after the rest of the tick, not after a wrap.
    body[4] = body[5] = 0;
    body[14] = 0xFF;   // CRA with every bit: START continuous, LOAD and bit 7 dropped
    state_mode = STATE_MODE_RESTORING;
    restore_cia_state(CIA_B, body, sizeof body);
    EXPECT_EQ(cias.cia[CIA_B].cra, 0x6Fu);
    reset_cias();
    state_mode = STATE_MODE_IDLE;
    cias.cia[CIA_B].cra = 0x01;
    ciab_register_write(14, 0x01);
    EXPECT_LE(event_table[EV_CIA].due - cycle_clock, E);
}

} // namespace
