// The custom register space on the real memory map: reads, writes, the bus value, the name
// table, and the interrupt and DMA control registers behind it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bitplanes.h"
#include "blitter.h"
#include "copper.h"
#include "custom.h"
#include "custom_beam.h"
#include "disasm.h"
#include "memory_fixture.h"
#include "support.h"

namespace {

class Custom : public MemoryMap {
protected:
    void SetUp() override
    {
        MemoryMap::SetUp();
        current_prefs.chipset = pending_prefs.chipset = 0;
        set_pc(&m68k, 0x1000);
        irq_dma.intena = irq_dma.intreq = irq_dma.dmacon = irq_dma.adkcon = 0;
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        reg_space.last_bus_value = 0;
        blt.blitter_state = 0;
        blt.blitter_zero_flag = 0;
        bpl.bplcon0 = bpl.bplcon2 = 0;
        beam.long_frame = 0;
        beam.beam_latch_vpos = -1;
        beam.vpos = 0;
        cycle_clock = 0x40000;
        at_hpos(0);
    }
    // Puts the beam at colour clock h of the current line.
    static void at_hpos(int h) { event_table[EV_HSYNC].previous = cycle_clock - static_cast<uint32_t>(h) * 512; }
    static uint16_t rw(uint32_t addr) { return static_cast<uint16_t>(get_word(addr)); }
};

TEST_F(Custom, VposrShowsTheChipIdentificationPerMaskLineAndStandard)
{
    const struct {
        uint32_t mask;
        int ntsc;
        uint32_t line;
        uint16_t expect;
    } cases[] = {
        {1, 0, 0, 0x2000},   {1, 0, 300, 0x2001}, {1, 0, 528, 0x2002}, {0, 0, 0, 0x0000},
        {0, 0, 300, 0x0001}, {0, 0, 528, 0x0000}, {7, 0, 300, 0x2301}, {4, 0, 0, 0x2300},
        {2, 0, 300, 0x0001}, {1, 1, 0, 0x3000},   {0, 1, 300, 0x1001}, {7, 1, 300, 0x3301},
    };
    for (const auto &c : cases) {
        current_prefs.chipset = c.mask;
        current_prefs.ntsc = c.ntsc;
        beam.vpos = c.line;
        EXPECT_EQ(rw(0xDFF004), c.expect) << "mask " << c.mask << " ntsc " << c.ntsc << " line " << c.line;
        beam.long_frame = 0x8000;
        EXPECT_EQ(rw(0xDFF004), c.expect | 0x8000) << "long frame, mask " << c.mask;
        beam.long_frame = 0;
    }
}

TEST_F(Custom, LisaidPerChipsetMask)
{
    const struct {
        uint32_t mask;
        uint16_t expect;
    } cases[] = {{0, 0xFFFF}, {1, 0xFFFF}, {2, 0x00FC}, {3, 0x00FC}, {4, 0x00F8}, {7, 0x00F8}};
    for (const auto &c : cases) {
        current_prefs.chipset = c.mask;
        EXPECT_EQ(rw(0xDFF07C), c.expect) << c.mask;
    }
}

TEST_F(Custom, EveryBlockOfTheRangeShowsTheSameRegisters)
{
    beam.vpos = 0x34;
    at_hpos(0x56);
    for (uint32_t addr : {0xDFF006u, 0xDFE006u, 0xC00006u, 0xD80006u, 0xDFF206u})
        EXPECT_EQ(rw(addr), 0x3456u) << std::hex << addr;
    irq_dma.intena = 0x4020;
    EXPECT_EQ(rw(0xC0001C), 0x4020u);
}

TEST_F(Custom, SetClearRegistersReadBackWithoutBit15)
{
    blt.blitter_state = 0;
    put_word(0xDFF096, 0xFFFF);
    EXPECT_EQ(irq_dma.dmacon, 0x1FFFu);
    EXPECT_EQ(rw(0xDFF002), 0x1FFFu);
    blt.blitter_state = 2;
    EXPECT_EQ(rw(0xDFF002), 0x5FFFu);
    blt.blitter_zero_flag = 1;
    EXPECT_EQ(rw(0xDFF002), 0x7FFFu);
    put_word(0xDFF096, 0x0F00);
    EXPECT_EQ(irq_dma.dmacon, 0x10FFu);

    // Writes in order, each followed by the read-back of its register.
    const struct {
        uint32_t write, read;
        uint16_t value, expect;
    } steps[] = {
        {0xDFF09A, 0xDFF01C, 0xFFFF, 0x7FFF}, {0xDFF09A, 0xDFF01C, 0x3FFF, 0x4000},
        {0xDFF09C, 0xDFF01E, 0x8024, 0x0024}, {0xDFF09C, 0xDFF01E, 0x0004, 0x0020},
        {0xDFF09E, 0xDFF010, 0xC0F0, 0x40F0}, {0xDFF09E, 0xDFF010, 0x0030, 0x40C0},
    };
    for (const auto &st : steps) {
        put_word(st.write, st.value);
        EXPECT_EQ(rw(st.read), st.expect) << std::hex << st.write << " " << st.value;
    }
}

TEST_F(Custom, ReadingAWriteOnlyRegisterWritesTheBusValueBack)
{
    reg_space.last_bus_value = 0x8200;
    EXPECT_EQ(rw(0xDFF096), 0x8200u);
    EXPECT_EQ(irq_dma.dmacon, 0x0200u);
    EXPECT_EQ(custom_shadow_word(0x096), 0x8200u);
    // The same through a mirror whose address has bits above 0x1FE.
    reg_space.last_bus_value = 0x8010;
    EXPECT_EQ(rw(0xDFFE96), 0x8010u);
    EXPECT_EQ(irq_dma.dmacon, 0x0210u);
}

TEST_F(Custom, UnassignedWritesKeepTheShadowAndDriveTheBusOnEcsAgnusAlone)
{
    const struct {
        uint32_t mask;
        uint16_t bus_after;
    } cases[] = {{0, 0x1234}, {1, 0xFFFF}, {3, 0xFFFF}, {5, 0x1234}};
    for (const auto &c : cases) {
        current_prefs.chipset = c.mask;
        put_word(0xDFF1FE, 0x1234);
        EXPECT_EQ(custom_shadow_word(0x1FE), 0x1234u) << c.mask;
        EXPECT_EQ(reg_space.last_bus_value, c.bus_after) << c.mask;
        EXPECT_EQ(rw(0xDFF1FE), c.bus_after) << c.mask;
    }
}

TEST_F(Custom, ShadowKeepsGuestByteOrder)
{
    put_word(0xDFF180, 0x0ABC);
    EXPECT_EQ(reg_space.custom_reg_shadow[0x180], 0x0A);
    EXPECT_EQ(reg_space.custom_reg_shadow[0x181], 0xBC);
}

TEST_F(Custom, ByteWritesFillBothHalvesAndAreReportedTenTimes)
{
    LogCapture log;
    for (int i = 0; i < 11; i++)
        put_byte(0xDFF181, 0x12);
    EXPECT_EQ(custom_shadow_word(0x180), 0x1212u);
    std::string text = log.text();
    std::string line = "Byte put to custom register DFF181 PC=00001000\n";
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        n++;
    EXPECT_EQ(n, 10u) << text;
    // From the ROM and expansion space nothing is reported.
    LogCapture quiet;
    set_pc(&m68k, 0xF80010);
    put_byte(0xDFF09A, 0x00);
    EXPECT_EQ(quiet.text().find("Byte put"), std::string::npos);
}

TEST_F(Custom, ByteLongAndOddReadsCombineWholeWordReads)
{
    irq_dma.intena = 0x1234;
    irq_dma.intreq = 0x5678;
    EXPECT_EQ(get_byte(0xDFF01C), 0x12u);
    EXPECT_EQ(get_byte(0xDFF01D), 0x34u);
    EXPECT_EQ(get_long(0xDFF01C), 0x12345678u);
    EXPECT_EQ(rw(0xDFF01D), 0x3456u);
    put_long(0xDFF09A, 0x80218022);   // INTENA then INTREQ
    EXPECT_EQ(irq_dma.intena, 0x1235u);
    EXPECT_EQ(irq_dma.intreq, 0x567Au);
}

TEST_F(Custom, TheUpperRegionsAnswerFixedValuesOnA68020)
{
    reg_space.last_bus_value = 0x4E71;
    const struct {
        int cpu;
        uint32_t addr;
        uint16_t word;
        uint8_t even_byte;
    } cases[] = {
        {2, 0xDE1000, 0x7F7F, 0x7F}, {2, 0xDD0000, 0xFFFF, 0xFF}, {4, 0xDE0002, 0x7F7F, 0x7F},
        {0, 0xDE1000, 0x4E71, 0x4E}, {0, 0xDD0000, 0x4E71, 0x4E},
    };
    for (const auto &c : cases) {
        current_prefs.cpu_type = c.cpu;
        EXPECT_EQ(rw(c.addr), c.word) << c.cpu << " " << std::hex << c.addr;
        EXPECT_EQ(get_byte(c.addr), c.even_byte) << c.cpu << " " << std::hex << c.addr;
    }
}

TEST_F(Custom, EcsAndAgaRegistersAreIgnoredWithoutTheirChips)
{
    const struct {
        uint32_t mask;
        bool beamcon_taken, bplcon3_taken, fmode_kept;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {7, true, true, true}};
    for (const auto &c : cases) {
        current_prefs.chipset = c.mask;
        beam.beamcon0 = 0x20;
        bpl.bplcon3 = 0x0C00;
        bpl.fmode = 0;
        put_word(0xDFF1DC, 0x0000);
        put_word(0xDFF106, 0x0C20);
        put_word(0xDFF1FC, 0x0003);
        EXPECT_EQ(beam.beamcon0 == 0, c.beamcon_taken) << c.mask;
        EXPECT_EQ(bpl.bplcon3 == 0x0C20, c.bplcon3_taken) << c.mask;
        EXPECT_EQ(bpl.fmode == 3, c.fmode_kept) << c.mask;
        EXPECT_EQ(custom_shadow_word(0x106), 0x0C20u) << "the shadow takes every write";
    }
}

TEST_F(Custom, PeekHasNoEffect)
{
    reg_space.last_bus_value = 0x8200;
    EXPECT_EQ(custom_register_peek(0xDFF096), 0x8200u);
    EXPECT_EQ(irq_dma.dmacon, 0u);
    EXPECT_EQ(reg_space.last_bus_value, 0x8200u);
    irq_dma.intreq = 0x0020;
    beam.vpos = 0x12;
    at_hpos(0x34);
    EXPECT_EQ(custom_register_peek(0xDFF01E), 0x0020u);
    EXPECT_EQ(custom_register_peek(0xDFF006), 0x1234u);
    EXPECT_EQ(custom_register_peek(0xDFF07C), 0xFFFFu);
}

TEST_F(Custom, DisassemblingOrDumpingTheRegistersChangesNothing)
{
    reg_space.last_bus_value = 0x8200;
    irq_dma.intena = 0x1234;
    irq_dma.intreq = 0x5678;
    EXPECT_EQ(peek_word(0xDFF01D), 0x3456u);
    EXPECT_EQ(peek_long(0xDFF01C), 0x12345678u);
    EXPECT_EQ(peek_word(0xDFF096), 0x8200u);
    char words[DISASM_WORDS_SIZE], text[DISASM_TEXT_SIZE];
    uint32_t next = 0;
    for (uint32_t addr = 0xDFF000; addr < 0xDFF200; addr = next)
        disasm_to_fields(words, text, addr, &next);
    FILE *out = std::fopen("/dev/null", "w");
    ASSERT_NE(out, nullptr);
    disasm_lines(out, 0xDFF080, &next, 40);
    std::fclose(out);
    EXPECT_EQ(irq_dma.dmacon, 0u);
    EXPECT_EQ(irq_dma.intena, 0x1234u);
    EXPECT_EQ(irq_dma.intreq, 0x5678u);
    EXPECT_EQ(reg_space.last_bus_value, 0x8200u);
    // Chip RAM reads as itself.
    mem.chip_ram[0x1000] = 0x4E;
    mem.chip_ram[0x1001] = 0x71;
    EXPECT_EQ(peek_word(0x1000), 0x4E71u);
}

TEST_F(Custom, BusValuesRepeatForTheSameSeed)
{
    bus_noise_seed(7);
    uint16_t a[8];
    for (auto &v : a)
        v = bus_noise_next();
    bus_noise_seed(7);
    for (auto v : a)
        EXPECT_EQ(bus_noise_next(), v);
    EXPECT_NE(a[0], a[1]);
}

TEST_F(Custom, NameTableIsAscendingAndNamesTheMap)
{
    std::set<uint32_t> seen;
    uint32_t previous = 0;
    int readable = 0;
    for (int i = 0; i < custom_register_name_count; i++) {
        const custom_register_name &r = custom_register_names[i];
        EXPECT_GT(r.address, previous) << r.name;
        EXPECT_GE(r.address, 0xDFF002u);
        EXPECT_LE(r.address, 0xDFF1FEu);
        EXPECT_EQ(r.address & 1, 0u);
        previous = r.address;
        readable += r.access == 1;
    }
    EXPECT_EQ(readable, 15);
    auto find = [](uint32_t offset) -> const custom_register_name * {
        for (int i = 0; i < custom_register_name_count; i++) {
            if (custom_register_names[i].address == 0xDFF000 + offset)
                return &custom_register_names[i];
        }
        return nullptr;
    };
    const struct {
        uint32_t offset;
        const char *name;
        uint8_t access, flags;
    } cases[] = {
        {0x00C, "JOT1DAT", 1, 0}, {0x054, "BPTDPTH", 2, 1}, {0x07C, "LISAID", 1, 8},
        {0x05C, "BLTSIZV", 2, 4}, {0x0F4, "BPL6PTH", 2, 9}, {0x0FE, "BPL8PTL", 2, 10},
        {0x0A2, "AUD0LCL", 2, 2}, {0x13C, "SPR7PTH", 2, 1}, {0x17E, "SPR7DATB", 2, 0},
        {0x1BE, "COLOR31", 2, 0}, {0x1DC, "BEAMCON0", 2, 4}, {0x1FC, "FMODE", 2, 8},
        {0x11E, "BPL8DAT", 2, 8}, {0x10E, "CLXCON2", 2, 8}, {0x09E, "ADKCON", 2, 0},
    };
    for (const auto &c : cases) {
        const custom_register_name *r = find(c.offset);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_STREQ(r->name, c.name);
        EXPECT_EQ(r->access, c.access) << c.name;
        EXPECT_EQ(r->flags, c.flags) << c.name;
    }
    for (uint32_t none : {0x000u, 0x008u, 0x026u, 0x028u, 0x068u, 0x08Cu, 0x0ACu, 0x1D0u, 0x1FEu})
        EXPECT_EQ(find(none), nullptr) << std::hex << none;
}

TEST_F(Custom, DmaAccessorsMaskTheAddressAndKeepGuestOrder)
{
    chip_dma_write(0x80001235, 0xBEEF);   // masked to 512 KB, forced even
    EXPECT_EQ(mem.chip_ram[0x1234], 0xBE);
    EXPECT_EQ(mem.chip_ram[0x1235], 0xEF);
    EXPECT_EQ(chip_dma_read(0x00081235), 0xBEEFu);
}

// ---- Interrupts ---------------------------------------------------------------------------

TEST_F(Custom, ARequestIsTakenFourColourClocksAfterItWasRaised)
{
    m68k.imask = 0;
    const struct {
        uint32_t age;
        int level;
    } cases[] = {{0, -1}, {1000, -1}, {2047, -1}, {2048, 3}};
    for (const auto &c : cases) {
        irq_dma.intreq = 0;
        irq_dma.irq_pending[5] = {0, 0};
        write_intena(0xC020);
        uint32_t start = cycle_clock;
        intreq_write(0x8020);
        cycle_clock = start + c.age;
        m68k.special_flags = SPCFLAG_INT;
        EXPECT_EQ(interrupt_level(), c.level) << c.age;
        EXPECT_TRUE(m68k.special_flags & SPCFLAG_INT) << c.age;
        cycle_clock = start;
    }
}

TEST_F(Custom, AYoungHigherRequestDoesNotHideAnOlderLowerOne)
{
    write_intena(0xC028);
    intreq_write(0x8008);
    cycle_clock += 4096;
    intreq_write(0x8020);
    m68k.imask = 2;
    m68k.special_flags = SPCFLAG_INT;
    EXPECT_EQ(interrupt_level(), 2);
    EXPECT_TRUE(irq_dma.irq_pending[5].set);
    // The mask covers level 2, but the young level-3 request keeps the check going.
    EXPECT_TRUE(m68k.special_flags & SPCFLAG_INT);
    cycle_clock += 2048;
    EXPECT_EQ(interrupt_level(), 3);
}

TEST_F(Custom, InterruptLevelsByRequestBit)
{
    m68k.imask = 0;
    const struct {
        uint16_t bit;
        int level;
    } cases[] = {{0x0001, 1}, {0x0004, 1}, {0x0008, 2}, {0x0010, 3}, {0x0040, 3}, {0x0080, 4},
                 {0x0400, 4}, {0x0800, 5}, {0x1000, 5}, {0x2000, 6}, {0x4000, 6}};
    for (const auto &c : cases) {
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        irq_dma.intena = INTF_INTEN | c.bit;
        irq_dma.intreq = c.bit;
        m68k.special_flags = SPCFLAG_INT;
        EXPECT_EQ(interrupt_level(), c.level) << std::hex << c.bit;
    }
}

TEST_F(Custom, MasterEnableBitAsRequestGivesLevelSixAtOnce)
{
    m68k.imask = 0;
    put_word(0xDFF09A, 0xC000);
    put_word(0xDFF09C, 0xC000);
    m68k.special_flags = SPCFLAG_INT;
    EXPECT_EQ(interrupt_level(), 6);
}

TEST_F(Custom, WithoutTheMasterEnableNothingIsTakenAndTheCheckStops)
{
    write_intena(0xC020);
    irq_dma.intreq = 0x0020;
    cycle_clock += 4096;
    write_intena(0x4000);
    m68k.special_flags = SPCFLAG_INT;
    EXPECT_EQ(interrupt_level(), -1);
    EXPECT_FALSE(m68k.special_flags & SPCFLAG_INT);
}

TEST_F(Custom, ATakenRequestAtOrBelowTheMaskStopsTheCheck)
{
    write_intena(0xC020);
    intreq_write(0x8020);
    cycle_clock += 4096;
    m68k.imask = 3;
    m68k.special_flags = SPCFLAG_INT;
    EXPECT_EQ(interrupt_level(), 3);
    EXPECT_FALSE(m68k.special_flags & SPCFLAG_INT);
}

TEST_F(Custom, ClearingIntenaMarksNothing)
{
    irq_dma.intreq = 0x0020;
    m68k.special_flags = 0;
    write_intena(0x0020);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_INT, 0u);
    EXPECT_FALSE(irq_dma.irq_pending[5].set);
    write_intena(0xC020);
    EXPECT_TRUE(m68k.special_flags & SPCFLAG_INT);
    EXPECT_TRUE(irq_dma.irq_pending[5].set);
    EXPECT_EQ(irq_dma.irq_pending[5].time, cycle_clock);
}

TEST_F(Custom, BlitterPriorityOnlyWhileBlitterDmaIsOn)
{
    LogCapture log;
    blt.blitter_state = 2;
    m68k.special_flags = 0;
    write_dmacon(0, 0x8640);
    EXPECT_TRUE(m68k.special_flags & SPCFLAG_BLTNASTY);
    write_dmacon(0, 0x0040);
    EXPECT_FALSE(m68k.special_flags & SPCFLAG_BLTNASTY);
    write_dmacon(0, 0x0400);
    write_dmacon(0, 0x8440);
    std::string text = log.text();
    const std::string warning = "warning: program is doing blitpri hacks.\n";
    size_t first = text.find(warning);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "warned once per run";
}

TEST_F(Custom, SwitchingCopperDmaOffStopsTheCopperAtOnce)
{
    irq_dma.dmacon = DMAF_COPEN | DMAF_DMAEN;
    cop_state.copper_active = 1;
    event_table[EV_COPPER].active = 1;
    m68k.special_flags = SPCFLAG_COPPER;
    put_word(0xDFF096, 0x0080);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(event_table[EV_COPPER].active, 0u);
    EXPECT_FALSE(m68k.special_flags & SPCFLAG_COPPER);
    // Other channels leave the copper alone.
    irq_dma.dmacon = DMAF_COPEN | DMAF_DMAEN;
    cop_state.copper_active = 1;
    put_word(0xDFF096, 0x8100);
    EXPECT_EQ(cop_state.copper_active, 1u);
    cop_state.copper_active = 0;
}

TEST_F(Custom, BlitterStartedWithoutDmaStartsWorkingWhenDmaComesOn)
{
    blt.blitter_state = 1;
    write_dmacon(0, 0x8040);
    EXPECT_EQ(blt.blitter_state, 1);
    write_dmacon(0, 0x8200);
    EXPECT_NE(blt.blitter_state, 1);
}

}   // namespace
