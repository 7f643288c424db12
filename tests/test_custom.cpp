// The custom register space on the real memory map and on the whole chipset: reads, writes,
// the bus value and the shadow, the name table, and the copper catch-up before every access.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "bitplanes.h"
#include "blitter.h"
#include "chipset_calls_fixture.h"
#include "copper.h"
#include "custom.h"
#include "disasm.h"
#include "gameports.h"
#include "inputdevice.h"
#include "line_handler.h"
#include "linerec.h"
#include "memory_fixture.h"
#include "serial.h"
#include "sprites.h"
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
        last_bus_value = 0;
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

TEST_F(Custom, ShadowKeepsGuestByteOrder)
{
    put_word(0xDFF180, 0x0ABC);
    EXPECT_EQ(reg_space.custom_reg_shadow[0x180], 0x0A);
    EXPECT_EQ(reg_space.custom_reg_shadow[0x181], 0xBC);
}

TEST_F(Custom, DisassemblingOrDumpingTheRegistersChangesNothing)
{
    last_bus_value = 0x8200;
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
    EXPECT_EQ(last_bus_value, 0x8200u);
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

TEST_F(Custom, DmaAccessorsMaskTheAddressAndKeepGuestOrder)
{
    chip_dma_write(0x80001235, 0xBEEF);   // masked to 512 KB, forced even
    EXPECT_EQ(mem.chip_ram[0x1234], 0xBE);
    EXPECT_EQ(mem.chip_ram[0x1235], 0xEF);
    EXPECT_EQ(chip_dma_read(0x00081235), 0xBEEFu);
}

}   // namespace

// ==== On the whole chipset, its host display calls recorded (chipset_calls_fixture.h) ====

namespace {

using RegisterReads = ChipsetCalls;
using RegisterNames = ChipsetCalls;
using RegisterAccessCatchUp = ChipsetCalls;
using RegisterShadow = ChipsetCalls;

// ---- Reads ------------------------------------------------------------------------------

TEST_F(RegisterReads, ReadingAWriteOnlyRegisterWritesTheBusValueIntoIt)
{
    at_hpos(0x40);
    last_bus_value = 0x8240;
    calls.clear();
    EXPECT_EQ(custom_reg_bank.wget(0xDFF096), 0x8240u);
    EXPECT_EQ(irq_dma.dmacon, 0x0240);
    EXPECT_EQ(custom_shadow_word(0x096), 0x8240);
    // The bus read catches the display up first (the blitter's step that follows does nothing
    // without cycle-exact blits): the display's fetch decision has reached the read.
    EXPECT_EQ(bpl.decision_pos, 0x40);

    // With the fetch running (one lores plane from 0x38, plane 1 read in the last colour
    // clock of every eight) the display catch-up fetches up to the read first, so the bus
    // value read and written back is the last word fetched: at 0x4F, the third.
    drawing.frame_skip_count = 0;
    run_to_line_end();
    for (uint32_t i = 0; i < 8; i++)
        chip_dma_write(0x4000 + 2 * i, static_cast<uint16_t>(0x8001 + i));
    lores_display(1);
    custom_reg_bank.wput(0xDFF0E0, 0x0000);
    custom_reg_bank.wput(0xDFF0E2, 0x4000);
    custom_reg_bank.wput(0xDFF096, 0x8300);
    bpl.display_window_open = 1;
    at_hpos(0x50);
    last_bus_value = 0x1111;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF096), 0x8003u);
    EXPECT_EQ(bpl.fetch_pos, 0x50);
    EXPECT_EQ(bpl.bplpt[0], 0x4006u);
    EXPECT_EQ(irq_dma.dmacon, 0x0343);
    custom_reg_bank.wput(0xDFF096, 0x7FFF);
    bpl.display_window_open = 0;

    // A blitter register read writes the bus value into it: BLTCDAT, BLTAMOD, BLTAPTL.
    clear_blitter();
    last_bus_value = 0x8765;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF070), 0x8765u);
    EXPECT_EQ(blit_info.cdat, 0x8765);
    EXPECT_EQ(custom_shadow_word(0x070), 0x8765);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF064), 0x8765u);
    EXPECT_EQ(blit_info.amod, static_cast<int16_t>(0x8764));
    EXPECT_EQ(custom_reg_bank.wget(0xDFF052), 0x8765u);
    EXPECT_EQ(blt.bltapt, 0x8764u);
    EXPECT_EQ(blit_info.bmod, 0);
    EXPECT_EQ(blit_info.adat, 0);
    EXPECT_EQ(blt.blitter_state, 0);

    // A colour register read without RDRAM answers 0xFFFF and writes nothing.
    bpl.bplcon2 = 0;
    calls.clear();
    last_bus_value = 0x0ABC;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF182), 0xFFFFu);
    EXPECT_EQ(joined(false), "");
    EXPECT_EQ(custom_shadow_word(0x182), 0xFFFF);

    // On ECS Agnus without AGA an unassigned register read drives the bus high afterwards,
    // but returns the value from before.
    current_prefs.chipset = 1;
    last_bus_value = 0x5555;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1FE), 0x5555u);
    EXPECT_EQ(custom_shadow_word(0x1FE), 0x5555);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1FE), 0xFFFFu);
}

TEST_F(RegisterReads, AgaColourReadsNeedRdram)
{
    current_prefs.chipset = 7;
    bpl.bplcon2 = 0x0100;
    // Colour register 31 of bank 0 reads its high nibbles, with LOCT its low ones.
    line_records.chip_colors.aga_colors[31] = 0x123456;
    calls.clear();
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0x135u);
    bpl.bplcon3 = 0x0E00;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0x246u);
    // Bank 7 (BPLCON3 bits 13-15) holds register 255.
    line_records.chip_colors.aga_colors[255] = 0xABCDEF;
    bpl.bplcon3 = 0xEC00;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0xACEu);
    bpl.bplcon3 = 0x0C00;
    EXPECT_EQ(joined(), "");
    // RDRAM without AGA, and AGA without RDRAM: 0xFFFF.
    current_prefs.chipset = 3;
    calls.clear();
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0xFFFFu);
    current_prefs.chipset = 7;
    bpl.bplcon2 = 0x00FF;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0xFFFFu);
    EXPECT_EQ(joined(false), "");
    bpl.bplcon2 = 0;
}

TEST_F(RegisterReads, ReadableRegistersReturnTheirValues)
{
    // SERDATR of a port with nothing to send and nothing received: TBE and TSRE.
    serial_idle();
    irq_dma.intena = 0x4012;
    irq_dma.intreq = 0x0520;
    irq_dma.adkcon = 0x1100;
    irq_dma.dmacon = 0x0380;
    blt.blitter_state = 2;
    blt.blitter_zero_flag = 1;
    // Mice on both ports: their POTGOR input lines idle high.
    gameports_reset();
    input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = 1;
    const struct {
        uint32_t address;
        uint32_t mask;
        uint32_t expect;
    } cases[] = {
        {0xDFF01C, 7, 0x4012}, {0xDFF01E, 7, 0x0520}, {0xDFF010, 7, 0x1100}, {0xDFF002, 7, 0x6380},
        {0xDFF02E, 7, 0xFFFF}, {0xDFF07C, 0, 0xFFFF}, {0xDFF07C, 1, 0xFFFF}, {0xDFF07C, 2, 0x00FC},
        {0xDFF07C, 3, 0x00FC}, {0xDFF07C, 4, 0x00F8}, {0xDFF07C, 7, 0x00F8}, {0xDFF00E, 7, 0x8000},
        {0xDFF016, 7, 0x5500}, {0xDFF018, 7, 0x3000},
    };
    for (const auto &c : cases) {
        current_prefs.chipset = c.mask;
        EXPECT_EQ(custom_reg_bank.wget(c.address), c.expect) << std::hex << c.address << " mask " << c.mask;
        EXPECT_EQ(custom_shadow_word(c.address & 0x1FE), c.expect) << std::hex << c.address;
    }
    blt.blitter_state = 0;
    blt.blitter_zero_flag = 0;
    input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = 0;
    // The identification values read the same in every 512-byte block.
    EXPECT_EQ(custom_reg_bank.wget(0xDFE07C), custom_reg_bank.wget(0xDFF07C));
    EXPECT_EQ(custom_reg_bank.wget(0xC0101C), 0x4012u);
}

// Reads that are not whole words at a register read the whole words they touch: an odd word
// joins two registers, a byte is the high half at even addresses and the low half at odd ones,
// a long is the word at the address and the one after it. A long write is the high half to
// the address and the low half to the next register.
TEST_F(RegisterReads, OddByteAndLongReadsJoinWholeWordReads)
{
    const struct {
        uint16_t intena, intreq;
    } cases[] = {{0x4012, 0x0520}, {0x1234, 0x5678}};
    current_prefs.cpu_type = 0;
    for (const auto &c : cases) {
        irq_dma.intena = c.intena;
        irq_dma.intreq = c.intreq;
        const uint32_t both = static_cast<uint32_t>(c.intena) << 16 | c.intreq;
        EXPECT_EQ(get_word(0xDFF01D) & 0xFFFF, (both >> 8) & 0xFFFF) << std::hex << both;
        // Both words were read in full: their values are in the shadow.
        EXPECT_EQ(custom_shadow_word(0x01C), c.intena) << std::hex << both;
        EXPECT_EQ(custom_shadow_word(0x01E), c.intreq) << std::hex << both;
        EXPECT_EQ(get_byte(0xDFF01C), static_cast<uint32_t>(c.intena >> 8)) << std::hex << both;
        EXPECT_EQ(get_byte(0xDFF01D), static_cast<uint32_t>(c.intena & 0xFF)) << std::hex << both;
        EXPECT_EQ(get_long(0xDFF01C), both) << std::hex << both;
    }
    put_long(0xDFF09A, 0x80218022);   // INTENA then INTREQ
    EXPECT_EQ(irq_dma.intena, 0x1235u);
    EXPECT_EQ(irq_dma.intreq, 0x567Au);
}

TEST_F(RegisterReads, The68020SeesFixedValuesInTwoRegions)
{
    irq_dma.intena = 0x4012;
    const struct {
        int cpu_type;
        uint32_t address;
        int size;   // 1 byte, 2 word, 4 long
        uint32_t expect;
    } cases[] = {
        {2, 0xDE1000, 2, 0x7F7F},     {2, 0xDD0000, 2, 0xFFFF},     {2, 0xDEFFFE, 2, 0x7F7F},
        {2, 0xDE1001, 1, 0x7F},       {2, 0xDD0000, 1, 0xFF},       {2, 0xDE0000, 4, 0x7F7F7F7F},
        {2, 0xDD001C, 4, 0xFFFFFFFF}, {4, 0xDE101C, 2, 0x7F7F},     {2, 0xDD001D, 2, 0xFFFF},
        {0, 0xDE101C, 2, 0x4012},     {0, 0xDD001C, 2, 0x4012},     {2, 0xDC001C, 2, 0x4012},
        {2, 0xDF001C, 2, 0x4012},     {4, 0xDE0002, 2, 0x7F7F},     {4, 0xDE0002, 1, 0x7F},
        {2, 0xDE1000, 1, 0x7F},       {0, 0xDE1000, 2, 0x4E71},     {0, 0xDE1000, 1, 0x4E},
        {0, 0xDD0000, 2, 0x4E71},     {0, 0xDD0000, 1, 0x4E},
    };
    for (const auto &c : cases) {
        current_prefs.cpu_type = c.cpu_type;
        last_bus_value = 0x4E71;   // what register 0x000 reads on the 68000
        uint32_t got = c.size == 1 ? custom_reg_bank.bget(c.address)
                                   : c.size == 2 ? custom_reg_bank.wget(c.address) & 0xFFFF : custom_reg_bank.lget(c.address);
        EXPECT_EQ(got, c.expect) << std::hex << c.address << " cpu " << c.cpu_type << " size " << c.size;
        // The memory map takes both regions to the register bank.
        if (c.address >> 16 == 0xDD || c.address >> 16 == 0xDE) {
            got = c.size == 1 ? get_byte(c.address) : c.size == 2 ? get_word(c.address) & 0xFFFF : get_long(c.address);
            EXPECT_EQ(got, c.expect) << std::hex << c.address << " cpu " << c.cpu_type << " size " << c.size << " (map)";
        }
    }
    // An odd word read from the last word of 0xDE into 0xDF: 0x7F then the register's high byte.
    current_prefs.cpu_type = 2;
    EXPECT_EQ(custom_reg_bank.wget(0xDEFFFF) & 0xFFFF, 0x7F00u | (custom_reg_bank.wget(0xDF0000) >> 8));
}

// ---- The name table ---------------------------------------------------------------------

TEST_F(RegisterNames, TableRecordsAndFlags)
{
    ASSERT_EQ(custom_register_name_count, 219);
    uint32_t previous = 0;
    std::set<std::string> seen;
    for (int i = 0; i < custom_register_name_count; i++) {
        const auto &r = custom_register_names[i];
        ASSERT_NE(r.name, nullptr);
        EXPECT_GT(r.address, previous) << r.name;
        EXPECT_EQ(r.address & ~0x1FEu, 0xDFF000u) << r.name;
        previous = r.address;
        EXPECT_TRUE(seen.insert(r.name).second) << r.name;
    }
    auto find = [](const char *name) -> const custom_register_name * {
        for (int i = 0; i < custom_register_name_count; i++)
            if (std::strcmp(custom_register_names[i].name, name) == 0)
                return &custom_register_names[i];
        return nullptr;
    };
    const struct {
        const char *name;
        uint32_t offset;
        int access;
        int flags;
    } rows[] = {
        {"DMACONR", 0x002, 1, 0},   {"VPOSR", 0x004, 1, 0},     {"JOT1DAT", 0x00C, 1, 0},   {"INTREQR", 0x01E, 1, 0},
        {"DSKPTH", 0x020, 2, 1},    {"DSKPTL", 0x022, 2, 2},    {"VPOSW", 0x02A, 2, 0},     {"STRLONG", 0x03E, 2, 0},
        {"BLTCPTH", 0x048, 2, 1},   {"BPTDPTH", 0x054, 2, 1},   {"BLTDPTL", 0x056, 2, 2},   {"BLTCON0L", 0x05A, 2, 4},
        {"BLTSIZV", 0x05C, 2, 4},   {"BLTSIZH", 0x05E, 2, 4},   {"BLTADAT", 0x074, 2, 0},   {"LISAID", 0x07C, 1, 8},
        {"DSKSYNC", 0x07E, 2, 0},   {"COP1LCH", 0x080, 2, 1},   {"COP2LCL", 0x086, 2, 2},   {"COPJMP2", 0x08A, 2, 0},
        {"DMACON", 0x096, 2, 0},    {"ADKCON", 0x09E, 2, 0},    {"AUD0LCH", 0x0A0, 2, 1},   {"AUD3LCL", 0x0D2, 2, 2},
        {"AUD3DAT", 0x0DA, 2, 0},   {"BPL1PTH", 0x0E0, 2, 1},   {"BPL5PTL", 0x0F2, 2, 2},   {"BPL6PTH", 0x0F4, 2, 9},
        {"BPL6PTL", 0x0F6, 2, 10},  {"BPL7PTH", 0x0F8, 2, 9},   {"BPL8PTL", 0x0FE, 2, 10},  {"BPLCON0", 0x100, 2, 0},
        {"BPLCON3", 0x106, 2, 8},   {"BPL2MOD", 0x10A, 2, 0},   {"BPLCON4", 0x10C, 2, 8},   {"CLXCON2", 0x10E, 2, 8},
        {"BPL1DAT", 0x110, 2, 0},   {"BPL6DAT", 0x11A, 2, 0},   {"BPL7DAT", 0x11C, 2, 8},   {"BPL8DAT", 0x11E, 2, 8},
        {"SPR0PTH", 0x120, 2, 1},   {"SPR7PTL", 0x13E, 2, 2},   {"SPR0POS", 0x140, 2, 0},   {"SPR7DATB", 0x17E, 2, 0},
        {"COLOR00", 0x180, 2, 0},   {"COLOR31", 0x1BE, 2, 0},   {"HTOTAL", 0x1C0, 2, 4},    {"VBSTOP", 0x1CE, 2, 4},
        {"BEAMCON0", 0x1DC, 2, 4},  {"HSSTRT", 0x1DE, 2, 4},    {"HCENTER", 0x1E2, 2, 4},   {"DIWHIGH", 0x1E4, 2, 4},
        {"FMODE", 0x1FC, 2, 8},     {"AUD0LCL", 0x0A2, 2, 2},   {"SPR7PTH", 0x13C, 2, 1},
    };
    for (const auto &row : rows) {
        const custom_register_name *r = find(row.name);
        ASSERT_NE(r, nullptr) << row.name;
        EXPECT_EQ(r->address, 0xDFF000 + row.offset) << row.name;
        EXPECT_EQ(r->access, row.access) << row.name;
        EXPECT_EQ(r->flags, row.flags) << row.name;
    }
    int readable = 0;
    for (int i = 0; i < custom_register_name_count; i++)
        readable += custom_register_names[i].access == 1;
    EXPECT_EQ(readable, 15);
    // Offsets without a name.
    for (uint32_t none : {0x000u, 0x008u, 0x026u, 0x028u, 0x068u, 0x08Cu, 0x0ACu, 0x1D0u, 0x1FEu})
        for (int i = 0; i < custom_register_name_count; i++)
            EXPECT_NE(custom_register_names[i].address, 0xDFF000 + none) << custom_register_names[i].name;
}

// ---- Catch-ups, long writes, bus-read indexing, the shadow ------------------------------

TEST_F(RegisterAccessCatchUp, EveryAccessCatchesTheCopperUpFirst)
{
    // Each copper cycle first makes the display's fetch decision, which brings the sprite DMA
    // up to it (reported once per position). The probe notes the copper's pending jump at
    // that moment: the copper decides before it takes the jump, so the first run after
    // start_copper sees 2. The long accesses are to COPJMP1/COPJMP2: the first half restarts
    // the copper at the current position (a read writes the bus value back), so the second
    // half's catch-up runs that cycle again and takes the first list.
    const struct {
        const char *what;
        uint32_t address;
        int runs;   // copper catch-ups the access performs
    } cases[] = {{"wget", 0xDFF01C, 1}, {"bget", 0xDFF01C, 1}, {"lget", 0xDFF088, 2},
                 {"wput", 0xDFF034, 1}, {"bput", 0xDFF034, 1}, {"lput", 0xDFF088, 2}};
    load_list(0x2000, {0xFFFF, 0xFFFE});
    load_list(0x3000, {0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    set_list(1, 0x3000);
    at_hpos(0x30);
    for (const auto &c : cases) {
        start_copper();   // restarted at colour clock 0x30, not yet run
        event_table[EV_COPPER].active = 1;
        m68k.special_flags &= ~COPPER_CATCH_UP_DUE;
        bpl.decision_pos = bpl.sprite_decision_pos = -1;   // the decisions start again
        calls.clear();
        const std::string w = c.what;
        if (w == "wget")
            custom_reg_bank.wget(c.address);
        else if (w == "bget")
            custom_reg_bank.bget(c.address);
        else if (w == "lget")
            custom_reg_bank.lget(c.address);
        else if (w == "wput")
            custom_reg_bank.wput(c.address, 1);
        else if (w == "bput") {
            set_pc(&m68k, 0xF80000);   // from the ROM: leaves the byte-put messages alone
            custom_reg_bank.bput(c.address, 1);
            set_pc(&m68k, 0x1000);
        }
        else
            custom_reg_bank.lput(c.address, 0x00010002);
        EXPECT_EQ(event_table[EV_COPPER].active, 0u) << w;
        EXPECT_NE(m68k.special_flags & COPPER_CATCH_UP_DUE, 0u) << w;
        // The copper's cycle made the display's fetch decision, which brought the sprite DMA
        // decision up to the copper's position.
        EXPECT_EQ(bpl.sprite_decision_pos, 0x30) << w;
        // A second run, after the first half's restart, took the first list.
        const int runs = 1 + (cop_state.ip == 0x2002u);
        EXPECT_EQ(runs, c.runs) << w << ": " << joined(false);
        // The copper took its jump and fetched the first word of a list in that cycle.
        EXPECT_EQ(cop_state.fetched_first, 0xFFFF) << w;
        EXPECT_EQ(cop_state.hpos, c.runs == 2 ? 0x30 : 0x32) << w;
        if (c.runs == 2) {
            EXPECT_EQ(cop_state.ip, 0x2002u) << w;
            EXPECT_EQ(cop_state.pending_jump, 2) << w;
        } else {
            EXPECT_EQ(cop_state.ip, 0x3002u) << w;
            EXPECT_EQ(cop_state.pending_jump, 0) << w;
        }
    }
    copper_reset();
    // A long write is the high half to the address, then the low half to the next register.
    custom_reg_bank.lput(0xDFF180, 0x01230456);
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0x112233u);
    EXPECT_EQ(line_records.chip_colors.aga_colors[1], 0x445566u);
}

TEST_F(RegisterReads, TheBusReadWritesBackToTheRegisterOfTheOffset)
{
    // A read of DMACON writes the bus value into it, also through 0xDFFE96, DMACON in the
    // last block: the write-back reaches DMACON, not 0xE96.
    const struct {
        uint32_t address;
        uint16_t bus, dmacon;
    } reads[] = {{0xDFF096, 0x8010, 0x0010}, {0xDFFE96, 0x8200, 0x0210}};
    for (const auto &r : reads) {
        last_bus_value = r.bus;
        EXPECT_EQ(custom_reg_bank.wget(r.address), r.bus) << std::hex << r.address;
        EXPECT_EQ(irq_dma.dmacon, r.dmacon) << std::hex << r.address;
        EXPECT_EQ(custom_shadow_word(0x096), r.bus) << std::hex << r.address;
    }
    custom_reg_bank.wput(0xDFF096, 0x0010);
    ASSERT_EQ(irq_dma.dmacon, DMAF_DMAEN);
    // DMACONR shows the blitter's busy and zero flags (the step before it does nothing without
    // cycle-exact blits); CLXDAT reads the collision bits. The blit waits for blitter DMA.
    custom_reg_bank.wput(0xDFF058, 0x0041);
    ASSERT_EQ(blt.blitter_state, 1);
    EXPECT_EQ(custom_reg_bank.wget(0xDFFE02), DMAF_DMAEN | DMAF_BBUSY | DMAF_BZERO);
    blitter_reset();
    EXPECT_EQ(custom_reg_bank.wget(0xDFFE02), DMAF_DMAEN | DMAF_BZERO);
    spr.clxdat = 0x0204;
    custom_reg_bank.wget(0xDFF002);
    EXPECT_EQ(spr.clxdat, 0x0204);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF00E), 0x8204u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF00E), 0x8000u) << "the read cleared the bits";
}

TEST_F(RegisterShadow, ResetsKeepTheShadowAndTheBusValue)
{
    custom_reg_bank.wput(0xDFF180, 0x0F0F);
    custom_reg_bank.wput(0xDFF1FE, 0x1357);
    const uint16_t bus = last_bus_value;
    chipset_reset();
    EXPECT_EQ(custom_shadow_word(0x180), 0x0F0F);
    EXPECT_EQ(custom_shadow_word(0x1FE), 0x1357);
    EXPECT_EQ(last_bus_value, bus);
}

// A peek shows the bus value for a write-only register and what a readable register reads, and
// changes nothing: no write-back, no bus value, no shadow.
TEST_F(RegisterReads, APeekChangesNothing)
{
    last_bus_value = 0x8200;
    const uint16_t before = irq_dma.dmacon;
    const uint16_t shadow = custom_shadow_word(0x096);
    EXPECT_EQ(custom_register_peek(0xDFF096), 0x8200);
    EXPECT_EQ(irq_dma.dmacon, before);
    EXPECT_EQ(last_bus_value, 0x8200);
    EXPECT_EQ(custom_shadow_word(0x096), shadow) << "a peek stores nothing";
    irq_dma.intreq = 0x0020;
    beam.vpos = 0x12;
    at_hpos(0x34);
    const struct {
        uint32_t mask;
        uint32_t address;
        uint16_t expect;
    } reads[] = {{7, 0xDFF01E, 0x0020}, {7, 0xDFF006, 0x1234}, {0, 0xDFF07C, 0xFFFF}, {7, 0xDFF07C, 0x00F8}};
    for (const auto &r : reads) {
        current_prefs.chipset = r.mask;
        EXPECT_EQ(custom_register_peek(r.address), r.expect) << std::hex << r.address << " mask " << r.mask;
        EXPECT_EQ(last_bus_value, 0x8200) << std::hex << r.address;
    }
    current_prefs.chipset = 7;
}

}   // namespace
