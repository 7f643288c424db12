// The cycle-exact 68000: the route and time of every access by its full 32-bit address, longs
// split by the address of each word, STOP with a trace due in both 68000 queue models, DBcc's
// odd displacement, and times that are never negative waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chipbus.h"
#include "cpu-handlers/cpu_cycle_exact.h"
#include "cpu_ea.h"
#include "cpu_muldiv.h"
#include "cpu_table.h"
#include "events.h"
#include "handler_test_support.h"
#include "options.h"
#include "standins.h"

using namespace handler_test;

namespace {

// The chip-bus waits the accesses made, as "r 1fffffe" / "w 000000" (low 24 bits).
std::vector<std::string> chip_calls;

void note_chip(const char *name, int, int addr)
{
    std::string n = name;
    if (n != "cpu_chip_read_wait" && n != "cpu_chip_write_wait")
        return;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%c %06x", n == "cpu_chip_read_wait" ? 'r' : 'w', static_cast<unsigned>(addr));
    chip_calls.push_back(buf);
}

// A bank for one slot above 24 bits: reads answer 0xBEEF, so a test sees which slot served.
uint32_t marker_wget(uint32_t) { return 0xBEEF; }
uint32_t marker_bget(uint32_t) { return 0xEF; }
uint32_t marker_lget(uint32_t) { return 0xBEEFBEEF; }
void marker_put(uint32_t, uint32_t) {}
uint8_t *marker_xlate(uint32_t) { return nullptr; }
int marker_check(uint32_t, uint32_t) { return 0; }
mem_bank marker_bank = {marker_lget, marker_wget, marker_bget, marker_put, marker_put, marker_put,
                        marker_xlate, marker_check, nullptr};

// The flat machine with the cycle-exact handler table.
void cycle_exact_machine(int prefetch_model = 2)
{
    machine(0);
    current_prefs.cpu_cycle_exact = prefetch_model == 2 ? 1 : 0;
    current_prefs.cpu_compatible = prefetch_model == 1 ? 1 : 0;
    build_handler_table();
    schedule_next_event();
    chip_calls.clear();
    standin_call_hook = note_chip;
}

struct hook_off {
    ~hook_off()
    {
        standin_call_hook = nullptr;
        current_prefs.cpu_cycle_exact = 0;
        current_prefs.cpu_compatible = 0;
    }
};

uint32_t run_instruction()
{
    uint32_t opcode = regs.prefetch_op;
    return handler_table[opcode](opcode, &regs);
}

TEST(CycleExactRouting, EachWordByItsFullAddress)
{
    hook_off off;
    const struct {
        uint32_t addr;
        bool chip;       // through the chip-bus wait
        uint32_t time;   // units the access spends with every slot granted at once
    } cases[] = {
        {0x000000, true, 0x400},     {0x1FFFFE, true, 0x400},    {0x1FFFFF, true, 0x400},
        {0x200000, false, 0x400},    {0x9FFFFE, false, 0x400},   {0xA00000, false, 0},
        {0xBFFFFE, false, 0},        {0xBFFFFF, false, 0},       {0xC00000, true, 0x400},
        {0xDFFFFE, true, 0x400},     {0xE00000, false, 0x400},   {0xF80000, false, 0x400},
        {0xFFFFFE, false, 0x400},    {0x01000000, false, 0x400}, {0x01C00000, false, 0x400},
        {0x12A00000, false, 0x400},  {0xFFFF8000, false, 0x400}, {0x80000000, false, 0x400},
    };
    for (const auto &c : cases) {
        for (int kind = 0; kind < 4; kind++) {
            cycle_exact_machine();
            uint32_t start = cycle_clock;
            switch (kind) {
            case 0: ce_read_word(c.addr & ~1u); break;
            case 1: ce_read_byte(c.addr); break;
            case 2: ce_write_word(c.addr & ~1u, 0x1234); break;
            default: ce_write_byte(c.addr, 0x12); break;
            }
            EXPECT_EQ(chip_calls.size(), c.chip ? 1u : 0u) << std::hex << c.addr << " kind " << kind;
            EXPECT_EQ(cycle_clock - start, c.time) << std::hex << c.addr << " kind " << kind;
        }
    }
}

TEST(CycleExactRouting, BankSlotOfTheWholeUpperHalf)
{
    hook_off off;
    cycle_exact_machine();
    bank_table[0x0100] = &marker_bank;
    bank_table[0x12C0] = &marker_bank;
    EXPECT_EQ(ce_read_word(0x01000010), 0xBEEFu);
    EXPECT_EQ(ce_read_byte(0x12C00001), 0xEFu);
    EXPECT_TRUE(chip_calls.empty());
}

TEST(CycleExactRouting, LongsRouteEachWord)
{
    hook_off off;
    const struct {
        uint32_t addr;
        std::vector<std::string> chip;
        uint32_t time;
    } cases[] = {
        {0x1FFFFE, {"r 1ffffe"}, 0x800},       // second word at 0x200000: 4 cycles
        {0xBFFFFE, {"r c00000"}, 0x400},       // first word CIA, second on the chip bus
        {0x9FFFFE, {}, 0x400},                 // second word at 0xA00000: the CIA bank
        {0xFFFFFFFE, {"r 000000"}, 0x800},     // the second word wraps to 0
        {0x00DFFFFE, {"r dffffe"}, 0x800},
    };
    for (const auto &c : cases) {
        cycle_exact_machine();
        uint32_t start = cycle_clock;
        ce_read_long(c.addr);
        EXPECT_EQ(chip_calls, c.chip) << std::hex << c.addr;
        EXPECT_EQ(cycle_clock - start, c.time) << std::hex << c.addr;
        cycle_exact_machine();
        ce_write_long(c.addr, 0x12345678);
        ASSERT_EQ(chip_calls.size(), c.chip.size()) << std::hex << c.addr;
        for (size_t i = 0; i < c.chip.size(); i++)
            EXPECT_EQ(chip_calls[i].substr(1), c.chip[i].substr(1)) << std::hex << c.addr;
    }
}

TEST(CycleExactRouting, PrefetchLoadsAndExceptionsShareTheRule)
{
    hook_off off;
    cycle_exact_machine();
    // The PC above 24 bits: the prefetch loads take the 4-cycle path.
    set_pc(&regs, 0x01001000);
    uint32_t start = cycle_clock;
    load_prefetch_words(&regs);
    EXPECT_TRUE(chip_calls.empty());
    EXPECT_EQ(cycle_clock - start, 0x800u);
    set_pc(&regs, 0x001000);
    load_prefetch_words(&regs);
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"r 001000", "r 001002"}));

    // A TRAP with the stack and the vectors in chip RAM and the handler above 24 bits.
    put_long(4 * 32, 0x01002000);
    areg(&regs, 7) = 0x100000;
    code({0x4E40});
    load_prefetch_words(&regs);
    chip_calls.clear();
    run_instruction();
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"w 0ffffe", "w 0ffffa", "w 0ffffc", "r 000080",
                                                    "r 000082"}));
    EXPECT_EQ(guest_pc(&regs), 0x01002000u);
}

TEST(CycleExactHandlers, MoveWordPostincrementToRegister)
{
    hook_off off;
    cycle_exact_machine();
    areg(&regs, 7) = 0x4000;   // MOVE.W (A7)+,D7, a member of the group of 0x3018
    put_word(0x4000, 0x8001);
    code({0x3E1F, 0x4E71, 0x4E75});
    load_prefetch_words(&regs);
    chip_calls.clear();
    uint32_t start = cycle_clock;
    EXPECT_EQ(run_instruction(), 0u);
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"r 004000", "r 001004"}));
    EXPECT_EQ(cycle_clock - start, 8u * 256);
    EXPECT_EQ(dreg(&regs, 7) & 0xFFFF, 0x8001u);
    EXPECT_EQ(areg(&regs, 7), 0x4002u);
    EXPECT_EQ(regs.prefetch_op, 0x4E71);
    EXPECT_EQ(regs.prefetch_ext, 0x4E75);
    EXPECT_EQ(guest_pc(&regs), CODE + 2);
    EXPECT_NE(regs.cc_flags & N, 0u);
}

TEST(CycleExactHandlers, TimeAndRouteOfWholeInstructions)
{
    hook_off off;
    const struct {
        const char *what;
        uint32_t at;                     // the instruction's address
        std::vector<uint16_t> words;
        uint32_t d1;
        uint32_t cycles;                 // with every chip-bus slot granted at once
        std::vector<std::string> chip;   // the chip-bus accesses, in order
        uint32_t byte_at = 0, byte = 0;  // a byte the instruction wrote
    } cases[] = {
        {"BRA.S into the CIA range", 0xBF0000, {0x6002, 0x4E71, 0x4E71, 0x4E71}, 0, 2, {}},
        {"NOP outside the chip bus", 0x200000, {0x4E71, 0x4E71, 0x4E71}, 0, 4, {}},
        {"ADD.B D1,(0xE00000).L", CODE, {0xD339, 0x00E0, 0x0000, 0x4E71, 0x4E71}, 1, 20,
         {"r 001004", "r 001006", "r 001008"}, 0xE00000, 0x01},
        {"ROL.W (0xA00000).L", CODE, {0xE7F9, 0x00A0, 0x0000, 0x4E71, 0x4E71}, 0, 12,
         {"r 001004", "r 001006", "r 001008"}},
        {"ADD.B D1,(0x100001).L", CODE, {0xD339, 0x0010, 0x0001, 0x4E71, 0x4E71}, 1, 20,
         {"r 001004", "r 001006", "r 100001", "r 001008", "w 100001"}, 0x100001, 0x01},
        {"MULU.W #0,D0", CODE, {0xC0FC, 0x0000, 0x4E71, 0x4E71}, 0, 44, {"r 001004", "r 001006"}},
        {"MULU.W #0xFFFF,D0", CODE, {0xC0FC, 0xFFFF, 0x4E71, 0x4E71}, 0, 76, {"r 001004", "r 001006"}},
        {"LSL.L D1,D0 by 63", CODE, {0xE3A8, 0x4E71, 0x4E71}, 63, 138, {"r 001004"}},
        {"ROXR.B D1,D0 by 9", CODE, {0xE230, 0x4E71, 0x4E71}, 9, 28, {"r 001004"}},
        {"DIVU.W #1,D0 of 0", CODE, {0x80FC, 0x0001, 0x4E71, 0x4E71}, 0, 140, {"r 001004", "r 001006"}},
        {"SUBA.L (d8,A0,D1.W),A1", CODE, {0x93F0, 0x1000, 0x4E71, 0x4E71}, 0x2000, 22,
         {"r 001004", "r 002000", "r 002002", "r 001006"}},
    };
    for (const auto &c : cases) {
        cycle_exact_machine();
        dreg(&regs, 0) = 0;
        dreg(&regs, 1) = c.d1;
        areg(&regs, 0) = 0;
        code_at(c.at, c.words);
        load_prefetch_words(&regs);
        chip_calls.clear();
        uint32_t start = cycle_clock;
        run_instruction();
        EXPECT_EQ(cycle_clock - start, c.cycles * 256) << c.what;
        EXPECT_EQ(chip_calls, c.chip) << c.what;
        if (c.byte_at != 0) {
            EXPECT_EQ(get_byte(c.byte_at), c.byte) << c.what;
        }
    }
}

TEST(CycleExactHandlers, StopWithATraceDueLeavesTheCpuRunning)
{
    hook_off off;
    for (int model : {1, 2}) {
        for (bool trace_due : {false, true}) {
            cycle_exact_machine(model);
            code({0x4E72, 0x2000, 0x4E71, 0x4E71});
            load_prefetch_words(&regs);
            regs.special_flags = trace_due ? SPCFLAG_DOTRACE : 0;
            run_instruction();
            bool stopped = regs.is_stopped != 0;
            bool flag = (regs.special_flags & SPCFLAG_STOP) != 0;
            EXPECT_EQ(stopped, !trace_due) << "model " << model;
            EXPECT_EQ(flag, !trace_due) << "model " << model;
            EXPECT_EQ(guest_pc(&regs), CODE + 4) << "model " << model;
            EXPECT_EQ(regs.prefetch_op, 0x4E71) << "model " << model;
        }
    }
}

TEST(CycleExactHandlers, DbccOddDisplacementFaultsAtTheTarget)
{
    hook_off off;
    cycle_exact_machine();
    dreg(&regs, 0) = 0x12340005;
    code({0x51C8, 0x0011});   // DBF D0 to PC + 2 + 0x11
    load_prefetch_words(&regs);
    {
        LogCapture quiet;
        run_instruction();
    }
    uint32_t target = CODE + 2 + 0x11;
    uint32_t sp = areg(&regs, 7);
    EXPECT_EQ(sp, SSP - 14);
    EXPECT_EQ(get_long(sp + 2), target);        // the fault address
    EXPECT_EQ(get_long(sp + 10), target + 2);   // the PC of the frame
    EXPECT_EQ(dreg(&regs, 0), 0x12340004u);
    EXPECT_EQ(guest_pc(&regs), handler_of(3));

    // With the counter run out there is no fault: the loop falls through.
    cycle_exact_machine();
    dreg(&regs, 0) = 0x12340000;
    code({0x51C8, 0x0011, 0x4E71, 0x4E75});
    load_prefetch_words(&regs);
    run_instruction();
    EXPECT_EQ(dreg(&regs, 0), 0x1234FFFFu);
    EXPECT_EQ(guest_pc(&regs), CODE + 4);
    EXPECT_EQ(regs.prefetch_op, 0x4E71);
}

TEST(CycleExactTime, NegativeTimesSpendNothing)
{
    hook_off off;
    cycle_exact_machine();
    uint32_t start = cycle_clock;
    step_cycle_exact(-0x400);
    step_cycle_exact(INT32_MIN);
    step_cycle_exact(0);
    ce_idle(divu_cycles_000(5, 0));
    ce_idle(divs_cycles_000(-5, 0));
    EXPECT_EQ(cycle_clock, start);
    step_cycle_exact(1);   // a remainder counts as a whole colour clock
    EXPECT_EQ(cycle_clock - start, 512u);
    step_cycle_exact(0x600);
    EXPECT_EQ(cycle_clock - start, 512u + 0x600u);
}

TEST(CycleExactTime, ChipBusStandInsGrantAtOnceAndMoveBytes)
{
    hook_off off;
    cycle_exact_machine();
    put_word(0x2000, 0x12AB);
    uint32_t start = cycle_clock;
    EXPECT_EQ(cpu_chip_read_wait(0x2001, 0), 0xABu);
    EXPECT_EQ(cycle_clock - start, 0x400u);
    cpu_chip_write_wait(0x2000, 0, 0x77);
    EXPECT_EQ(get_word(0x2000), 0x77ABu);
    EXPECT_EQ(cycle_clock - start, 0x800u);
    EXPECT_EQ(cpu_chip_read_wait(0x2000, -1), 0u);   // wait only: no access, no time
    EXPECT_EQ(cycle_clock - start, 0x800u);
}

// ---- a guest program of register instructions on the fast and the cycle-exact model ----

struct program_end {
    uint32_t regs[16];
    uint32_t sr, pc, time;
};

program_end run_register_program(bool cycle_exact)
{
    program_end end{};
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(0);
    }
    if (cycle_exact) {
        current_prefs.cpu_cycle_exact = 1;
        build_handler_table();
    }
    schedule_next_event();
    size_t n = flat_ram_load_guest("ce_registers.bin", CODE, 0x4000);
    EXPECT_GT(n, 0u);
    if (n == 0)
        return end;
    flat_cpu_start(&regs, 0x2700, 0x8000, CODE, cycle_exact);
    uint32_t start = cycle_clock;
    flat_cpu_run_to_self_branch(&regs, cycle_exact, 100000);
    std::copy(regs.regs, regs.regs + 16, end.regs);
    pack_status_register(&regs);
    end.sr = regs.sr;
    end.pc = guest_pc(&regs);
    end.time = cycle_clock - start;
    return end;
}

TEST(CycleExactHandlers, RegisterProgramEndsAsOnTheFastModel)
{
    hook_off off;
    program_end fast = run_register_program(false);
    program_end ce = run_register_program(true);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(ce.regs[i], fast.regs[i]) << "register " << i;
    EXPECT_EQ(ce.sr, fast.sr);
    EXPECT_EQ(ce.pc, fast.pc);
    EXPECT_GT(ce.pc, CODE + 0x100);
    EXPECT_NE(ce.regs[5], 0u);
    // The cycle-exact model spent its time on the chipset clock, 4 cycles at least for each
    // instruction word it read.
    EXPECT_GT(ce.time, 32u * 100 * 0x400);
}

} // namespace
