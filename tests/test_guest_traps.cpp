// Guest code in chip RAM calls emulator traps through their stubs in the emulated ROM area and
// gets the trap handler's result in D0, on the real memory map and the fast handler tables.
#include <gtest/gtest.h>

#include <cstring>

#include "autoconf.h"
#include "byteorder.h"
#include "cpu_table.h"
#include "emuctl.h"
#include "expansion.h"
#include "handler_test_support.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "picasso96.h"
#include "support.h"
#include "traps.h"

namespace {

uint32_t seen_d1;

uint32_t answer_trap(cpu_regs *r)
{
    seen_d1 = dreg(r, 1);
    return 0x12345678;
}

// Runs handlers from the current PC until it reaches stop_at (at most limit instructions).
void run_until(uint32_t stop_at, int limit)
{
    for (int i = 0; i < limit && guest_pc(&m68k) != stop_at; i++) {
        uint32_t opcode = get_be16(m68k.pc_host);
        handler_table[opcode](opcode, &m68k);
    }
}

// Preferences of a 68000-family machine with 512 KB chip RAM, running the fast handlers.
void fresh_prefs(int cpu_type)
{
    std::memset(&current_prefs, 0, sizeof current_prefs);
    std::memset(&pending_prefs, 0, sizeof pending_prefs);
    current_prefs.chipmem_size = pending_prefs.chipmem_size = 0x80000;
    current_prefs.cpu_type = cpu_type;
    current_prefs.cpu_compatible = 0;
    current_prefs.cpu_24bit_addressing = 1;
}

// The memory map and handler tables, once the ROM area holds its traps.
void start_machine()
{
    register_memory_banks();
    memory_setup();
    memory_rebuild();   // no Kickstart named: the built-in replacement fills the ROM space
    set_overlay(1);
    build_instruction_table();
    build_handler_table();
}

// Supervisor state, interrupts masked, the stack at 0x8000 and the PC at pc.
void fresh_registers_at(uint32_t pc)
{
    std::memset(&m68k, 0, sizeof m68k);
    m68k.address_mask = 0x00FFFFFF;
    m68k.s = 1;
    m68k.imask = 7;
    areg(&m68k, 7) = 0x8000;
    m68k.pc = pc;
    m68k.pc_host = m68k.pc_host_base = get_host_pointer(pc);
}

} // namespace

class GuestTraps : public testing::TestWithParam<int> {};

TEST_P(GuestTraps, StubCalledFromRamReturnsTheHandlersResultInD0)
{
    LogCapture log;
    fresh_prefs(GetParam());
    rtarea_build();
    int n = trap_add(answer_trap, 0, "answer");
    uint32_t stub = rtarea_emit_trap(n);
    start_machine();

    uint8_t *prog = mem.chip_ram + 0x1000;
    put_be16(prog + 0, 0x4EB9);   // JSR stub
    put_be32(prog + 2, stub);
    put_be16(prog + 6, 0x4E71);   // NOP
    fresh_registers_at(0x1000);
    dreg(&m68k, 0) = 0xFFFFFFFF;
    dreg(&m68k, 1) = 77;

    run_until(0x1006, 10);
    EXPECT_EQ(guest_pc(&m68k), 0x1006u);
    EXPECT_EQ(dreg(&m68k, 0), 0x12345678u);
    EXPECT_EQ(seen_d1, 77u);
    EXPECT_EQ(areg(&m68k, 7), 0x8000u);
    EXPECT_NE(log.text().find("TRAP: answer"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("Exception"), std::string::npos) << log.text();
    memory_release();
}

// 68000, 68010, 68020, 68020 with 68881, 68040.
INSTANTIATE_TEST_SUITE_P(CpuTypes, GuestTraps, testing::Values(0, 1, 2, 3, 4));

// The emulator service as an Amiga-side driver calls it: the service number pushed on the
// stack, a JSR to the service's stub, the answer in D0.
class EmulatorService : public ::testing::Test {
protected:
    void SetUp() override
    {
        fresh_prefs(0);
        rtarea_build();
        emuctl_install();
        start_machine();
    }
    void TearDown() override
    {
        expansion.gfxcard_allocated = 0;
        memory_release();
    }

    // MOVE.L #n,-(SP); JSR stub; ADDQ.L #4,SP; then answers D0.
    uint32_t call(uint32_t n)
    {
        uint8_t *prog = mem.chip_ram + 0x1000;
        put_be16(prog + 0, 0x2F3C);
        put_be32(prog + 2, n);
        put_be16(prog + 6, 0x4EB9);
        put_be32(prog + 8, emuctl_trap_address);
        put_be16(prog + 12, 0x588F);
        fresh_registers_at(0x1000);
        dreg(&m68k, 0) = 0xDEADBEEF;
        run_until(0x100E, 10);
        EXPECT_EQ(guest_pc(&m68k), 0x100Eu);
        EXPECT_EQ(areg(&m68k, 7), 0x8000u);
        return dreg(&m68k, 0);
    }
};

TEST_F(EmulatorService, AnswersByServiceNumber)
{
    ASSERT_NE(emuctl_trap_address, 0u);
    struct Case {
        uint32_t service;
        uint32_t card_size;
        uint32_t answer;
    } cases[] = {
        {35, 0, 0},          // no card memory
        {35, 0x400000, 1},   // card memory present
        {33, 0x400000, 0},
        {16, 0x400000, 0xFFFFFFFF},   // the card's memory is reported once
        {16, 0x400000, 0},
        {20, 0x400000, 1},
        {34, 0x400000, 1},
        {18, 0x400000, 0},   // D0.w 0xBEEF asks for the card display
        {26, 0x400000, 0},   // D0 is not 0
        {23, 0x400000, 0},   // format 0 in D7 has no bytes per pixel
        {0, 0, 0},
        {15, 0, 0},
        {36, 0x400000, 0},
        {0x80000023, 0x400000, 0},
        {0xFFFFFFFF, 0, 0},
    };
    LogCapture log;
    for (const Case &c : cases) {
        expansion.gfxcard_allocated = c.card_size;
        EXPECT_EQ(call(c.service), c.answer) << "service " << c.service;
    }
    EXPECT_EQ(log.text(), "") << "the service trap is not logged";
}

// A guest program in chip RAM drives the graphics card through the service stub: the card's
// memory mapped where its variables say, a RenderInfo in chip RAM.
TEST(CardServices, AGuestProgramFillsAndInvertsCardMemory)
{
    fresh_prefs(2);
    current_prefs.cpu_24bit_addressing = 0;
    rtarea_build();
    emuctl_install();
    start_machine();
    uint8_t *card = static_cast<uint8_t *>(host_alloc(0x100000, "card"));
    ASSERT_NE(card, nullptr);
    expansion.gfxcard_memory = card;
    expansion.gfxcard_start = 0x40000000;
    expansion.gfxcard_allocated = 0x100000;
    expansion.gfxcard_mask = 0xFFFFF;
    gfxcard_map_bank();
    picasso_init();
    const handler_test::guest_image g = handler_test::load_guest_image("card_services");
    ASSERT_FALSE(g.bytes.empty());
    handler_test::copy_to_guest(g, 0x1000);
    put_long(g.labels.at("stub"), emuctl_trap_address);
    fresh_registers_at(0x1000);
    m68k.address_mask = 0xFFFFFFFF;
    run_until(g.labels.at("done"), 200);
    EXPECT_EQ(guest_pc(&m68k), g.labels.at("done"));
    EXPECT_EQ(get_long(g.labels.at("present")), 1u);
    EXPECT_EQ(get_long(g.labels.at("row_bytes")), 2560u);
    EXPECT_EQ(get_long(g.labels.at("filled")), 1u);
    EXPECT_EQ(get_long(g.labels.at("refused")), 0u);
    EXPECT_EQ(get_long(g.labels.at("inverted")), 1u);
    for (uint32_t row = 1; row <= 2; row++)
        for (uint32_t x = 2; x < 5; x++)
            EXPECT_EQ(get_be32(card + row * 64 + x * 4), 0x11223344u) << row << "," << x;
    EXPECT_EQ(get_be32(card + 64 + 5 * 4), 0u);
    EXPECT_EQ(get_be32(card + 3 * 64 + 2 * 4), 0u) << "the refused fill wrote nothing";
    EXPECT_EQ(get_be32(card), 0xFFFFFFFFu);
    EXPECT_EQ(get_be32(card + 4), 0xFFFFFFFFu);
    EXPECT_EQ(get_be32(card + 8), 0u);
    expansion.gfxcard_start = expansion.gfxcard_allocated = expansion.gfxcard_mask = 0;
    expansion.gfxcard_memory = nullptr;
    host_free(card);
    memory_release();
}

TEST(ExpansionBoards, TheGraphicsCardIsAbsent)
{
    EXPECT_EQ(expansion.gfxcard_start, 0u);
    EXPECT_EQ(expansion.gfxcard_allocated, 0u);
    EXPECT_EQ(expansion.gfxcard_mask, 0u);
    EXPECT_EQ(expansion.gfxcard_memory, nullptr);
}
