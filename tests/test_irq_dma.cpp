// Interrupts and DMA control on the whole chipset: when a request is taken and at which
// level, the marks and the check flag, what INTREQ writes recheck, and what DMACON and ADKCON
// writes switch (the copper, the audio channels, the bitplanes, the blitter and its priority).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipset_calls_fixture.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "events.h"
#include "irq_dma.h"
#include "serial.h"
#include "support.h"

namespace {

using InterruptRequests = ChipsetCalls;
using DmaControl = ChipsetCalls;
using AudioDiskControl = ChipsetCalls;

// ---- Interrupts -------------------------------------------------------------------------

// A request is taken four colour clocks (2048 ticks) after it was raised; until then the
// check flag stays up for it.
TEST_F(InterruptRequests, ARequestIsTakenFourColourClocksAfterItWasRaised)
{
    const struct {
        uint32_t age;
        int level;
    } cases[] = {{0, -1}, {1000, -1}, {2047, -1}, {2048, 3}};
    m68k.imask = 0;
    for (const auto &c : cases) {
        irq_dma.intreq = 0;
        irq_dma.irq_pending[5] = {0, 0};
        custom_reg_bank.wput(0xDFF09A, 0xC020);
        m68k.special_flags &= ~INTERRUPT_CHECK;
        const uint32_t start = cycle_clock;
        intreq_write(0x8020);
        EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u) << c.age;
        cycle_clock = start + c.age;
        EXPECT_EQ(interrupt_level(), c.level) << c.age;
        EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u) << c.age;
    }
}

// An older request of a lower level is taken while a young higher one waits its four colour
// clocks, below the mask or above it.
TEST_F(InterruptRequests, AnOlderLowerRequestIsNotHiddenByAYoungHigherOne)
{
    const struct {
        int imask;
        uint32_t gap;   // ticks from the older request to the young one
    } cases[] = {{0, 100000}, {2, 4096}};
    for (const auto &c : cases) {
        irq_dma.intreq = 0;
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        irq_dma.intena = 0x4028;
        m68k.imask = c.imask;
        const uint32_t start = cycle_clock;
        intreq_write(0x8008);   // PORTS long ago
        cycle_clock = start + c.gap;
        intreq_write(0x8020);   // VERTB just now
        EXPECT_EQ(interrupt_level(), 2) << "mask " << c.imask;
        EXPECT_NE(irq_dma.irq_pending[5].set, 0u) << "mask " << c.imask;
        EXPECT_EQ(irq_dma.irq_pending[5].time, start + c.gap) << "mask " << c.imask;
        EXPECT_EQ(irq_dma.irq_pending[3].set, 0u) << "mask " << c.imask;
        // The young request is still to be taken: the check flag stays up.
        EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u) << "mask " << c.imask;
        cycle_clock += 2048;
        EXPECT_EQ(interrupt_level(), 3) << "mask " << c.imask;
    }
}

TEST_F(InterruptRequests, MarksKeepTheirFirstTime)
{
    irq_dma.intena = 0x4020;
    const uint32_t start = cycle_clock;
    intreq_write(0x8020);
    cycle_clock = start + 1500;
    intreq_write(0x8020);
    EXPECT_EQ(irq_dma.irq_pending[5].time, start);
    cycle_clock = start + 2048;
    m68k.imask = 0;
    EXPECT_EQ(interrupt_level(), 3);
}

// A taken request at the mask's level clears the check.
TEST_F(InterruptRequests, ATakenRequestAtOrBelowTheMaskStopsTheCheck)
{
    const uint32_t start = cycle_clock;
    irq_dma.intena = 0x4020;
    intreq_write(0x8020);
    cycle_clock = start + 4096;
    m68k.imask = 3;
    m68k.special_flags |= INTERRUPT_CHECK;
    EXPECT_EQ(interrupt_level(), 3);
    EXPECT_EQ(m68k.special_flags & INTERRUPT_CHECK, 0u);
}

// Clearing the master enable or the request's own enable: the clear itself sets no flag and no
// mark, and the next check answers -1 and clears the flag. Setting the enable again marks the
// active requests.
TEST_F(InterruptRequests, ClearingAnEnableMarksNothingAndSettingItMarksTheActiveRequests)
{
    const struct {
        uint16_t clear, set;
    } cases[] = {{0x4000, 0xC000}, {0x0020, 0xC020}};
    for (const auto &c : cases) {
        irq_dma.intreq = 0;
        irq_dma.intena = 0x4020;
        intreq_write(0x8020);
        cycle_clock += 4096;
        m68k.imask = 0;
        m68k.special_flags = 0;
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        custom_reg_bank.wput(0xDFF09A, c.clear);
        EXPECT_EQ(m68k.special_flags & INTERRUPT_CHECK, 0u) << std::hex << c.clear;
        EXPECT_EQ(irq_dma.irq_pending[5].set, 0u) << std::hex << c.clear;
        m68k.special_flags |= INTERRUPT_CHECK;
        EXPECT_EQ(interrupt_level(), -1) << std::hex << c.clear;
        EXPECT_EQ(m68k.special_flags & INTERRUPT_CHECK, 0u) << std::hex << c.clear;
        custom_reg_bank.wput(0xDFF09A, c.set);
        EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u) << std::hex << c.set;
        EXPECT_NE(irq_dma.irq_pending[5].set, 0u) << std::hex << c.set;
        EXPECT_EQ(irq_dma.irq_pending[5].time, cycle_clock) << std::hex << c.set;
    }
}

TEST_F(InterruptRequests, LevelsByRequestBit)
{
    const int level[] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6};
    m68k.imask = 0;
    for (int bit = 0; bit < 15; bit++) {
        irq_dma.intreq = 0;
        irq_dma.intena = 0;
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        custom_reg_bank.wput(0xDFF09A, 0xC000 | (1 << bit));
        custom_reg_bank.wput(0xDFF09C, 0x8000 | (1 << bit));
        cycle_clock += 2048;
        EXPECT_EQ(interrupt_level(), level[bit]) << "bit " << bit;
    }
    // INTEN in both registers is a level-6 request at once.
    irq_dma.intreq = 0;
    irq_dma.intena = 0;
    custom_reg_bank.wput(0xDFF09A, 0xC000);
    custom_reg_bank.wput(0xDFF09C, 0xC000);
    EXPECT_EQ(interrupt_level(), 6);
}

TEST_F(InterruptRequests, IntreqWritesCallTheAudioHookAndTheRechecks)
{
    // CIA-A has an unmasked flag, CIA-B a masked one.
    cias.cia[CIA_A].icr = CIA_ICR_TA;
    cias.cia[CIA_A].imask = CIA_ICR_TA;
    cias.cia[CIA_B].icr = CIA_ICR_FLG;
    cias.cia[CIA_B].imask = 0;
    // A channel played by the CPU, its word half taken: the audio bits change nothing in it.
    audio_write_dat(0, 0x1234);
    const std::vector<int64_t> channels = audio_snapshot();
    calls.clear();
    intreq_write(0x8080);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(audio_snapshot(), channels);
    // The rechecks: CIA-A's flag raises PORTS; nothing received raises no RBF.
    EXPECT_EQ(irq_dma.intreq, 0x0080 | INTF_PORTS);
    EXPECT_EQ(cias.cia[CIA_A].icr, 0x80u | CIA_ICR_TA);
    EXPECT_EQ(cias.cia[CIA_B].icr, CIA_ICR_FLG);
    // Clearing PORTS while the flag stays unmasked raises it again.
    intreq_write(INTF_PORTS);
    EXPECT_EQ(irq_dma.intreq, 0x0080 | INTF_PORTS);
    // A write that changes nothing still rechecks: CIA-B, now unmasked, raises EXTER.
    cias.cia[CIA_B].imask = CIA_ICR_FLG;
    intreq_write(INTF_SETCLR);
    EXPECT_EQ(irq_dma.intreq, 0x0080 | INTF_PORTS | INTF_EXTER);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x80u | CIA_ICR_FLG);
    // The core write does no rechecks: the CIA requests stay cleared.
    calls.clear();
    intreq_write_core(INTF_PORTS | INTF_EXTER);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(irq_dma.intreq, 0x0080);
    calls.clear();
    intreq_write_core(0x0080);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(audio_snapshot(), channels);
    EXPECT_EQ(irq_dma.intreq, 0);
    EXPECT_EQ(intreq_read(), 0);
    audio_clear_channels();
}

TEST_F(InterruptRequests, InterruptsWithoutMasterEnableAreNotMarked)
{
    irq_dma.intena = 0x0020;
    m68k.special_flags = 0;
    intreq_write(0x8020);
    EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u);
    EXPECT_EQ(irq_dma.irq_pending[5].set, 0u);
    EXPECT_EQ(interrupt_level(), -1);
    EXPECT_EQ(m68k.special_flags & INTERRUPT_CHECK, 0u);
}

// ---- DMA control and ADKCON -------------------------------------------------------------

TEST_F(DmaControl, DmaconSwitchesTheCopper)
{
    // A list that waits for line 100.
    load_list(0x2000, {0x6401, 0xFFFE, 0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    irq_dma.dmacon = DMAF_COPEN;
    custom_reg_bank.wput(0xDFF088, 0);   // restarted without DMA: ready, asleep
    ASSERT_EQ(cop_state.state, COP_ready);
    ASSERT_EQ(cop_state.copper_active, 0u);
    custom_reg_bank.wput(0xDFF096, 0x8200);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_NE(m68k.special_flags & COPPER_CATCH_UP_DUE, 0u);
    // Other channels leave the running copper alone.
    custom_reg_bank.wput(0xDFF096, 0x8100);
    custom_reg_bank.wput(0xDFF096, 0x0100);
    EXPECT_EQ(cop_state.copper_active, 1u);
    // Off at once, its pending event dropped.
    event_table[EV_COPPER].active = 1;
    custom_reg_bank.wput(0xDFF096, 0x0080);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(event_table[EV_COPPER].active, 0u);
    EXPECT_EQ(m68k.special_flags & COPPER_CATCH_UP_DUE, 0u);
    // On again: it goes on, reaches its wait for a later line and sleeps.
    custom_reg_bank.wput(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 1u);
    advance_event_clock(40 * 512);
    custom_reg_bank.wget(0xDFF01C);
    ASSERT_EQ(cop_state.state, COP_wait);
    ASSERT_EQ(cop_state.copper_active, 0u);
    // Off and on again: the re-arm test keeps the waiting copper asleep.
    custom_reg_bank.wput(0xDFF096, 0x0080);
    custom_reg_bank.wput(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(m68k.special_flags & COPPER_CATCH_UP_DUE, 0u);
    // At line 100 the re-arm test would wake it, but a change that leaves the copper on does
    // not ask again; switching it off and on does.
    beam.vpos = 100;
    custom_reg_bank.wput(0xDFF096, 0x8001);
    EXPECT_EQ(cop_state.copper_active, 0u);
    custom_reg_bank.wput(0xDFF096, 0x0080);
    custom_reg_bank.wput(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 1u);
}

TEST_F(DmaControl, DmaconBitsAndTheirFollowUps)
{
    custom_reg_bank.wput(0xDFF096, 0xFFFF);
    EXPECT_EQ(irq_dma.dmacon, 0x1FFF);
    current_prefs.chipset = 7;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF002), 0x1FFFu);
    custom_reg_bank.wput(0xDFF096, 0x7FFF);
    EXPECT_EQ(irq_dma.dmacon, 0);
    // Audio bits and DMAEN reach the audio DMA change; BPLEN and DMAEN the bitplanes, which
    // note the line of the change and, with the window open inside the fetch range, start
    // the fetch at once (ECS Agnus).
    drawing.frame_skip_count = 0;
    lores_display(1);
    bpl.display_window_open = 1;
    at_hpos(0x60);
    bpl.dma_change_line = -5;
    current_prefs.sound_output = 2;
    calls.clear();
    custom_reg_bank.wput(0xDFF096, 0x8001);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(paula.audio_channel[0].dma_on, 0) << "AUD0EN without DMAEN";
    EXPECT_EQ(bpl.dma_change_line, -5);
    calls.clear();
    custom_reg_bank.wput(0xDFF096, 0x8100);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(bpl.dma_change_line, static_cast<int>(beam.vpos));
    EXPECT_EQ(bpl.fetch_state, fetch_not_started) << "DMAEN is still off";
    bpl.dma_change_line = -5;
    calls.clear();
    custom_reg_bank.wput(0xDFF096, 0x8200);
    EXPECT_EQ(joined(), "");
    // DMAEN starts channel 0: idle, DMA starting and waiting for its first word in one step.
    EXPECT_EQ(paula.audio_channel[0].dma_on, 1);
    EXPECT_EQ(paula.audio_channel[0].state, 5);
    EXPECT_EQ(paula.audio_channel[0].fetch_request, 2);
    EXPECT_EQ(paula.audio_channel[1].dma_on, 0);
    current_prefs.sound_output = 0;
    audio_clear_channels();
    EXPECT_EQ(bpl.dma_change_line, static_cast<int>(beam.vpos));
    EXPECT_NE(bpl.fetch_state, fetch_not_started);
    EXPECT_EQ(bpl.fetch_origin, 0x60);
    // Bitplane DMA off again for what follows.
    custom_reg_bank.wput(0xDFF096, 0x0100);
    bpl.display_window_open = 0;

    // The blitter's follow-ups, step by step (BLTPRI coming on during a blit is checked
    // below): the write, then the CPU held (special_flags 0x200) and the blitter's state.
    const struct {
        uint32_t address;
        uint16_t value;
        bool held;
        int32_t state;
        const char *what;
    } steps[] = {
        {0xDFF096, 0x8400, false, 0, "BLTPRI with the blitter idle changes nothing there"},
        {0xDFF058, 0x0041, true, 1, "a blit started with BLTPRI and DMAEN holds the CPU, waits for BLTEN"},
        {0xDFF096, 0x8001, false, 1, "a DMACON write without BLTEN releases the CPU"},
        {0xDFF096, 0x8040, false, 2, "BLTEN: the blit works; BLTPRI did not come on now"},
        {0xDFF096, 0x0200, false, 2, "DMAEN off (CPU held before): the blit works on, the CPU free"},
    };
    uint64_t due = 0;
    for (const auto &st : steps) {
        if (st.value == 0x0200)
            m68k.special_flags |= CPU_WAITS_FOR_BLITTER;
        custom_reg_bank.wput(st.address, st.value);
        EXPECT_EQ((m68k.special_flags & CPU_WAITS_FOR_BLITTER) != 0, st.held) << st.what;
        EXPECT_EQ(blt.blitter_state, st.state) << st.what;
        if (st.address == 0xDFF058)
            due = blitter_time_to_finish();
    }
    ASSERT_NE(due, 0u);
    // None of it moved the blit's due time.
    EXPECT_EQ(blitter_time_to_finish(), due);
    blitter_reset();
}

// BLTPRI during a blit with blitter DMA on holds the CPU; clearing BLTEN or BLTPRI frees it.
// The program is warned once a run.
TEST_F(DmaControl, BlitterPriorityHoldsTheCpuWhileBlitterDmaIsOnAndWarnsOnce)
{
    const uint16_t releases[] = {0x0040, 0x0400};   // BLTEN off, BLTPRI off
    LogCapture log;
    for (uint16_t release : releases) {
        custom_reg_bank.wput(0xDFF096, 0x7FFF);
        blt.blitter_state = 2;
        m68k.special_flags &= ~CPU_WAITS_FOR_BLITTER;
        custom_reg_bank.wput(0xDFF096, 0x8640);
        EXPECT_NE(m68k.special_flags & CPU_WAITS_FOR_BLITTER, 0u) << std::hex << release;
        custom_reg_bank.wput(0xDFF096, release);
        EXPECT_EQ(m68k.special_flags & CPU_WAITS_FOR_BLITTER, 0u) << std::hex << release;
        custom_reg_bank.wput(0xDFF096, 0x8440);
    }
    const std::string text = log.text();
    const size_t first = text.find("warning: program is doing blitpri hacks.\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("warning: program is doing blitpri hacks.\n", first + 1), std::string::npos) << "warned once a run";
    custom_reg_bank.wput(0xDFF096, 0x7FFF);
    blt.blitter_state = 0;
}

// A started blit waiting for DMA waits on while BLTEN or DMAEN is off and becomes working
// when both are on, in either order or at once (DMACON's handler called as the dispatch does).
TEST_F(DmaControl, AWaitingBlitWorksOnceBltenAndDmaenAreOn)
{
    const struct {
        uint16_t first, second;   // second 0: none
    } cases[] = {{0x8040, 0x8200}, {0x8200, 0x8040}, {0x8240, 0}};
    for (const auto &c : cases) {
        write_dmacon(current_hpos(), 0x7FFF);
        blt.blitter_state = 1;
        write_dmacon(current_hpos(), c.first);
        if (c.second != 0) {
            EXPECT_EQ(blt.blitter_state, 1) << std::hex << c.first << " alone";
            write_dmacon(current_hpos(), c.second);
        }
        EXPECT_NE(blt.blitter_state, 1) << std::hex << c.first << " " << c.second;
        EXPECT_NE(blt.blitter_state, 0) << std::hex << c.first << " " << c.second;
    }
    blt.blitter_state = 0;
}

TEST_F(AudioDiskControl, TheUartBreakBitFollowsTheRegister)
{
    // The break request has no effect on the port: a word written during it is sent.
    const struct {
        uint16_t value;
        uint16_t adkcon;
    } cases[] = {{0x8800, 0x0800}, {0x0800, 0x0000}, {0x8100, 0x0100}, {0x0900, 0x0000}};
    current_prefs.sound_output = 1;
    serial_idle();
    for (const auto &c : cases) {
        calls.clear();
        // The write catches the channels up to the present, then takes their masks from it
        // (none of these bits is a modulation bit).
        paula.audio_last_cycle = cycle_clock - 1000;
        for (paula_channel &ch : paula.audio_channel)
            ch.output_mask = 0;
        custom_reg_bank.wput(0xDFF09E, c.value);
        EXPECT_EQ(joined(), "") << std::hex << c.value;
        EXPECT_EQ(paula.audio_last_cycle, cycle_clock) << std::hex << c.value;
        for (const paula_channel &ch : paula.audio_channel)
            EXPECT_EQ(ch.output_mask, 0xFFFFFFFFu) << std::hex << c.value;
        EXPECT_EQ(irq_dma.adkcon, c.adkcon) << std::hex << c.value;
        EXPECT_EQ(serdatr_read(), 0x3000) << std::hex << c.value;
        custom_reg_bank.wput(0xDFF030, 0x0155);
        EXPECT_EQ(serdatr_read(), 0x2000) << std::hex << c.value;
        serial_hsync();
        EXPECT_EQ(serdatr_read(), 0x3000) << std::hex << c.value;
    }
    EXPECT_EQ(irq_dma.adkcon, 0);
    current_prefs.sound_output = 0;
    calls.clear();
    paula.audio_last_cycle = cycle_clock - 1000;
    custom_reg_bank.wput(0xDFF09E, 0x8001);
    EXPECT_EQ(paula.audio_last_cycle, cycle_clock - 1000) << "no catch-up without sound";
    EXPECT_EQ(irq_dma.adkcon, 1);
    EXPECT_EQ(paula.audio_channel[0].output_mask, 0u) << "channel 0 modulates channel 1's volume";
    EXPECT_EQ(paula.audio_channel[1].output_mask, 0xFFFFFFFFu);
}

}   // namespace
