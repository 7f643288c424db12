// The cycle-exact 68000: the route and time of every access by its full 32-bit address, longs
// split by the address of each word, STOP with a trace due in both 68000 queue models, DBcc's
// odd displacement, times that are never negative waits, the order of the accesses of the
// handlers that write words and longs, and the address-error frames of faulting writes in both
// 68000 queue models.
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
#include "custom.h"

using namespace handler_test;

namespace {

// The chip-bus accesses, as "r 1ffffe" / "w 000000" (low 24 bits): the bank calls made in
// the colour clock the bus has just marked as the CPU's (0x40). The mark is taken back once
// seen, so no later access of the same colour clock is mistaken for one.
std::vector<std::string> chip_calls;

void note_chip(char kind, uint32_t addr)
{
    int h = current_hpos();
    if (h >= LINE_DMA_SLOTS || !(chip_bus.line_dma_slots[h] & 0x40))
        return;
    chip_bus.line_dma_slots[h] &= static_cast<uint8_t>(~0x40);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%c %06x", kind, static_cast<unsigned>(addr & 0xFFFFFF));
    chip_calls.push_back(buf);
}
// A fresh trace at the start of a line whose slots are all free.
void chip_calls_clear()
{
    chip_calls.clear();
    event_table[EV_HSYNC].previous = cycle_clock;
    for (auto &slot : chip_bus.line_dma_slots)
        slot = 0;
}

// A bank for one slot above 24 bits: reads answer 0xBEEF, so a test sees which slot served.
uint32_t marker_wget(uint32_t) { return 0xBEEF; }
uint32_t marker_bget(uint32_t) { return 0xEF; }
uint32_t marker_lget(uint32_t) { return 0xBEEFBEEF; }
void marker_put(uint32_t, uint32_t) {}
uint8_t *marker_xlate(uint32_t) { return nullptr; }
int marker_check(uint32_t, uint32_t) { return 0; }
mem_bank marker_bank = {marker_lget, marker_wget, marker_bget, marker_put, marker_put, marker_put,
                        marker_xlate, marker_check, nullptr, nullptr};

// The flat machine with the cycle-exact handler table (1: the prefetch table).
void cycle_exact_machine(int prefetch_model = 2, uint32_t sr = 0x2700)
{
    machine(0, sr);
    current_prefs.cpu_cycle_exact = prefetch_model == 2 ? 1 : 0;
    current_prefs.cpu_compatible = prefetch_model == 1 ? 1 : 0;
    build_handler_table();
    schedule_next_event();
    log_accesses();
    access_observer = note_chip;
    chip_calls_clear();
}

struct hook_off {
    ~hook_off()
    {
        access_observer = nullptr;
        current_prefs.cpu_cycle_exact = 0;
        current_prefs.cpu_compatible = 0;
    }
};

uint32_t run_instruction()
{
    uint32_t opcode = m68k.prefetch_op;
    return handler_table[opcode](opcode, &m68k);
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
    map_bank_slot(0x0100, &marker_bank);
    map_bank_slot(0x12C0, &marker_bank);
    EXPECT_EQ(ce_read_word(0x01000010), 0xBEEFu);
    EXPECT_EQ(ce_read_byte(0x12C00001), 0xEFu);
    EXPECT_TRUE(chip_calls.empty());
}

// The route is the slot's, as the map registered it, not a decoding of the address: a slot of
// fast RAM given the chip bus's route waits for a slot, chip RAM given the other route spends
// 4 cycles and calls no wait, and a slot given the CIAs' route spends nothing.
TEST(CycleExactRouting, TheSlotsRegisteredRouteDecides)
{
    hook_off off;
    const struct {
        uint32_t addr;
        bus_route route;
        bool chip;
        uint32_t time;
    } cases[] = {
        {0x300000, bus_route::chip_bus, true, 0x400},
        {0x010000, bus_route::other, false, 0x400},
        {0xE80000, bus_route::cia, false, 0},
    };
    for (const auto &c : cases) {
        cycle_exact_machine();
        map_bus_route(static_cast<int>(c.addr >> 16), 1, c.route);
        uint32_t start = cycle_clock;
        ce_read_word(c.addr);
        EXPECT_EQ(chip_calls.size(), c.chip ? 1u : 0u) << std::hex << c.addr;
        EXPECT_EQ(cycle_clock - start, c.time) << std::hex << c.addr;
    }
    flat_ram_routes();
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
    set_pc(&m68k, 0x01001000);
    uint32_t start = cycle_clock;
    load_prefetch_words(&m68k);
    EXPECT_TRUE(chip_calls.empty());
    EXPECT_EQ(cycle_clock - start, 0x800u);
    set_pc(&m68k, 0x001000);
    load_prefetch_words(&m68k);
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"r 001000", "r 001002"}));

    // A TRAP with the stack and the vectors in chip RAM and the handler above 24 bits.
    put_long(4 * 32, 0x01002000);
    areg(&m68k, 7) = 0x100000;
    code({0x4E40});
    load_prefetch_words(&m68k);
    chip_calls_clear();
    run_instruction();
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"w 0ffffe", "w 0ffffa", "w 0ffffc", "r 000080",
                                                    "r 000082"}));
    EXPECT_EQ(guest_pc(&m68k), 0x01002000u);
}

TEST(CycleExactHandlers, MoveWordPostincrementToRegister)
{
    hook_off off;
    cycle_exact_machine();
    areg(&m68k, 7) = 0x4000;   // MOVE.W (A7)+,D7, a member of the group of 0x3018
    put_word(0x4000, 0x8001);
    code({0x3E1F, 0x4E71, 0x4E75});
    load_prefetch_words(&m68k);
    chip_calls_clear();
    uint32_t start = cycle_clock;
    EXPECT_EQ(run_instruction(), 0u);
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"r 004000", "r 001004"}));
    EXPECT_EQ(cycle_clock - start, 8u * 256);
    EXPECT_EQ(dreg(&m68k, 7) & 0xFFFF, 0x8001u);
    EXPECT_EQ(areg(&m68k, 7), 0x4002u);
    EXPECT_EQ(m68k.prefetch_op, 0x4E71);
    EXPECT_EQ(m68k.prefetch_ext, 0x4E75);
    EXPECT_EQ(guest_pc(&m68k), CODE + 2);
    EXPECT_NE(m68k.cc_flags & N, 0u);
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
        dreg(&m68k, 0) = 0;
        dreg(&m68k, 1) = c.d1;
        areg(&m68k, 0) = 0;
        code_at(c.at, c.words);
        load_prefetch_words(&m68k);
        chip_calls_clear();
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
            load_prefetch_words(&m68k);
            m68k.special_flags = trace_due ? TRACE_EXCEPTION_DUE : 0;
            run_instruction();
            bool stopped = m68k.is_stopped != 0;
            bool flag = (m68k.special_flags & CPU_STOPPED) != 0;
            EXPECT_EQ(stopped, !trace_due) << "model " << model;
            EXPECT_EQ(flag, !trace_due) << "model " << model;
            EXPECT_EQ(guest_pc(&m68k), CODE + 4) << "model " << model;
            EXPECT_EQ(m68k.prefetch_op, 0x4E71) << "model " << model;
        }
    }
}

TEST(CycleExactHandlers, DbccOddDisplacementFaultsAtTheTarget)
{
    hook_off off;
    cycle_exact_machine();
    dreg(&m68k, 0) = 0x12340005;
    code({0x51C8, 0x0011});   // DBF D0 to PC + 2 + 0x11
    load_prefetch_words(&m68k);
    {
        LogCapture quiet;
        run_instruction();
    }
    uint32_t target = CODE + 2 + 0x11;
    uint32_t sp = areg(&m68k, 7);
    EXPECT_EQ(sp, SSP - 14);
    EXPECT_EQ(get_long(sp + 2), target);        // the fault address
    EXPECT_EQ(get_long(sp + 10), target + 2);   // the PC of the frame
    EXPECT_EQ(dreg(&m68k, 0), 0x12340004u);
    EXPECT_EQ(guest_pc(&m68k), handler_of(3));

    // With the counter run out there is no fault: the loop falls through.
    cycle_exact_machine();
    dreg(&m68k, 0) = 0x12340000;
    code({0x51C8, 0x0011, 0x4E71, 0x4E75});
    load_prefetch_words(&m68k);
    run_instruction();
    EXPECT_EQ(dreg(&m68k, 0), 0x1234FFFFu);
    EXPECT_EQ(guest_pc(&m68k), CODE + 4);
    EXPECT_EQ(m68k.prefetch_op, 0x4E71);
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

TEST(CycleExactTime, ChipBusGrantsAFreeSlotAtOnceAndMovesBytes)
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
    EXPECT_EQ(chip_calls, (std::vector<std::string>{"r 002001", "w 002000"}));
    // A negative size takes a slot and its time but accesses nothing.
    EXPECT_EQ(cpu_chip_read_wait(0x2000, -1), 0u);
    cpu_chip_write_wait(0x2000, -1, 0x5555);
    EXPECT_EQ(get_word(0x2000), 0x77ABu);
    EXPECT_EQ(cycle_clock - start, 0x1000u);
    EXPECT_EQ(chip_calls.size(), 2u);
    EXPECT_EQ(chip_bus.line_dma_slots[5] & 0x40, 0x40);
    EXPECT_EQ(chip_bus.line_dma_slots[7] & 0x40, 0x40);
}

// ---- the handlers that write words and longs ----

struct register_setup {
    int reg;   // 0-7 D0-D7, 8-15 A0-A7
    uint32_t value;
};

struct write_case {
    const char *name;
    std::vector<uint16_t> words;             // at CODE
    std::vector<register_setup> setup;
    std::vector<std::pair<uint32_t, uint16_t>> memory;   // words put before the run
    std::vector<std::string> bus;            // every chip-bus access, in order
    uint32_t cycles;                         // with every slot granted at once
    std::vector<std::pair<uint32_t, uint16_t>> after;    // words expected afterwards
    std::vector<register_setup> result;      // registers expected afterwards
    uint32_t next_pc;                        // the PC afterwards
};

void run_write_case(const write_case &c)
{
    cycle_exact_machine();
    std::vector<uint16_t> words = c.words;
    for (uint16_t w : {0x4E71, 0x4E75, 0x4E71, 0x4E75, 0x4E71, 0x4E75})
        words.push_back(w);
    code(words);
    for (const register_setup &r : c.setup)
        m68k.regs[r.reg] = r.value;
    for (const auto &m : c.memory)
        put_word(m.first, m.second);
    load_prefetch_words(&m68k);
    chip_calls_clear();
    uint32_t start = cycle_clock;
    EXPECT_EQ(run_instruction(), 0u) << c.name;
    EXPECT_EQ(chip_calls, c.bus) << c.name;
    EXPECT_EQ(cycle_clock - start, c.cycles * 256) << c.name;
    for (const auto &m : c.after)
        EXPECT_EQ(get_word(m.first), m.second) << c.name << std::hex << " at " << m.first;
    for (const register_setup &r : c.result)
        EXPECT_EQ(m68k.regs[r.reg], r.value) << c.name << " register " << r.reg;
    EXPECT_EQ(guest_pc(&m68k), c.next_pc) << c.name;
    uint32_t len = c.next_pc - CODE;
    if (c.next_pc >= CODE && len <= 10) {
        // Not a jump: the words after the instruction are in the queue.
        EXPECT_EQ(m68k.prefetch_op, words[len / 2]) << c.name;
        EXPECT_EQ(m68k.prefetch_ext, words[len / 2 + 1]) << c.name;
    }
}

TEST(CycleExactWrites, AccessOrderOfEachFamily)
{
    hook_off off;
    const write_case cases[] = {
        // MOVE to (An) and (An)+: the write before the promote and the closing read.
        {"MOVE.L d16(A1),(A0)+", {0x20E9, 0x0010}, {{8, 0x3000}, {9, 0x4000}},
         {{0x4010, 0x1234}, {0x4012, 0x5678}},
         {"r 001004", "r 004010", "r 004012", "w 003000", "w 003002", "r 001006"}, 24,
         {{0x3000, 0x1234}, {0x3002, 0x5678}}, {{8, 0x3004}}, CODE + 4},
        {"MOVE.W (A3)+,(A3)+", {0x36DB}, {{11, 0x3000}}, {{0x3000, 0x8001}},
         {"r 003000", "w 003002", "r 001004"}, 12, {{0x3002, 0x8001}}, {{11, 0x3004}}, CODE + 2},
        {"MOVE.L A3,(A3)+", {0x26CB}, {{11, 0x3000}}, {},
         {"w 003000", "w 003002", "r 001004"}, 12, {{0x3000, 0x0000}, {0x3002, 0x3000}}, {{11, 0x3004}},
         CODE + 2},
        // MOVE to -(An): the promote and the closing read before the write, high word first.
        {"MOVE.L D0,-(A7)", {0x2F00}, {{0, 0x12345678}, {15, 0x3000}}, {},
         {"r 001004", "w 002ffc", "w 002ffe"}, 12, {{0x2FFC, 0x1234}, {0x2FFE, 0x5678}}, {{15, 0x2FFC}},
         CODE + 2},
        {"MOVE.L -(A3),-(A3)", {0x2723}, {{11, 0x3000}}, {{0x2FFC, 0xAAAA}, {0x2FFE, 0xBBBB}},
         {"r 002ffc", "r 002ffe", "r 001004", "w 002ff8", "w 002ffa"}, 22,
         {{0x2FF8, 0xAAAA}, {0x2FFA, 0xBBBB}}, {{11, 0x2FF8}}, CODE + 2},
        {"MOVE.L #imm,-(A0)", {0x213C, 0xCAFE, 0xBABE}, {{8, 0x3000}}, {},
         {"r 001004", "r 001006", "r 001008", "w 002ffc", "w 002ffe"}, 20,
         {{0x2FFC, 0xCAFE}, {0x2FFE, 0xBABE}}, {{8, 0x2FFC}}, CODE + 6},
        // MOVE to d8(An,Xn): the next opcode word, the index time, the write.
        {"MOVE.L abs.L,d8(A0,D0.W)", {0x21B9, 0x0000, 0x4000, 0x0004}, {{0, 0x10}, {8, 0x3000}},
         {{0x4000, 0x0102}, {0x4002, 0x0304}},
         {"r 001004", "r 001006", "r 004000", "r 004002", "r 001008", "w 003014", "w 003016", "r 00100a"},
         34, {{0x3014, 0x0102}, {0x3016, 0x0304}}, {}, CODE + 8},
        // MOVE to abs.L: from a register after the next opcode word, from memory before it.
        {"MOVE.W D1,abs.L", {0x33C1, 0x0000, 0x3000}, {{1, 0x5555}}, {},
         {"r 001004", "r 001006", "w 003000", "r 001008"}, 16, {{0x3000, 0x5555}}, {}, CODE + 6},
        {"MOVE.W (A0),abs.L", {0x33D0, 0x0000, 0x3000}, {{8, 0x4000}}, {{0x4000, 0x7777}},
         {"r 004000", "r 001004", "w 003000", "r 001006", "r 001008"}, 20, {{0x3000, 0x7777}}, {},
         CODE + 6},
        {"MOVE.W D0,abs.W", {0x31C0, 0x3000}, {{0, 0x00018000}}, {},
         {"r 001004", "w 003000", "r 001006"}, 12, {{0x3000, 0x8000}}, {}, CODE + 4},
        // The immediates: all fetches, the read, the closing read, then the write.
        {"ORI.L #imm,abs.L", {0x00B9, 0x8000, 0x0000, 0x0000, 0x3000}, {}, {{0x3000, 0x0000}, {0x3002, 0x0001}},
         {"r 001004", "r 001006", "r 001008", "r 00100a", "r 003000", "r 003002", "r 00100c", "w 003000",
          "w 003002"},
         36, {{0x3000, 0x8000}, {0x3002, 0x0001}}, {}, CODE + 10},
        {"SUBI.L #imm,-(A7)", {0x04A7, 0x0001, 0x0000}, {{15, 0x3000}}, {{0x2FFC, 0x0000}, {0x2FFE, 0x8000}},
         {"r 001004", "r 001006", "r 002ffc", "r 002ffe", "r 001008", "w 002ffc", "w 002ffe"}, 30,
         {{0x2FFC, 0xFFFF}, {0x2FFE, 0x8000}}, {{15, 0x2FFC}}, CODE + 6},
        {"ANDI.W #imm,d8(A2,D1.W)", {0x0272, 0x00FF, 0x1002}, {{1, 0xFFFE}, {10, 0x3000}},
         {{0x3000, 0x1234}},
         {"r 001004", "r 001006", "r 003000", "r 001008", "w 003000"}, 22, {{0x3000, 0x0034}}, {}, CODE + 6},
        // NEGX, NEG, NOT and CLR: the long result low word first; CLR reads too.
        {"NEG.L -(A7)", {0x44A7}, {{15, 0x3006}}, {{0x3002, 0x1234}, {0x3004, 0x5678}},
         {"r 003002", "r 003004", "r 001004", "w 003004", "w 003002"}, 22,
         {{0x3002, 0xEDCB}, {0x3004, 0xA988}}, {{15, 0x3002}}, CODE + 2},
        {"CLR.L (A0)", {0x4290}, {{8, 0x3000}}, {{0x3000, 0xFFFF}, {0x3002, 0xFFFF}},
         {"r 003000", "r 003002", "r 001004", "w 003002", "w 003000"}, 20,
         {{0x3000, 0x0000}, {0x3002, 0x0000}}, {}, CODE + 2},
        {"NOT.W abs.L", {0x4679, 0x0000, 0x3000}, {}, {{0x3000, 0x00FF}},
         {"r 001004", "r 001006", "r 003000", "r 001008", "w 003000"}, 20, {{0x3000, 0xFF00}}, {}, CODE + 6},
        // MOVE from SR: written only, after the closing read.
        {"MOVE SR,-(A7)", {0x40E7}, {{15, 0x3000}}, {}, {"r 001004", "w 002ffe"}, 10, {{0x2FFE, 0x2700}},
         {{15, 0x2FFE}}, CODE + 2},
        // MOVEM to memory: -(An) in descending order, each long high word first.
        {"MOVEM.L A0/D1/D0,-(A7)", {0x48E7, 0xC080}, {{0, 0x00000D00}, {1, 0x00000D01}, {8, 0x0000A000}, {15, 0x3000}},
         {},
         {"r 001004", "w 002ffc", "w 002ffe", "w 002ff8", "w 002ffa", "w 002ff4", "w 002ff6", "r 001006"}, 32,
         {{0x2FFE, 0xA000}, {0x2FFA, 0x0D01}, {0x2FF6, 0x0D00}}, {{15, 0x2FF4}}, CODE + 4},
        {"MOVEM.W D0/A7,(A0)", {0x4890, 0x8001}, {{0, 0x12345678}, {8, 0x3000}, {15, 0x2222}}, {},
         {"r 001004", "w 003000", "w 003002", "r 001006"}, 16, {{0x3000, 0x5678}, {0x3002, 0x2222}}, {{8, 0x3000}},
         CODE + 4},
        // PEA, JSR and LINK.
        {"PEA (A7)", {0x4857}, {{15, 0x3000}}, {}, {"r 001004", "w 002ffc", "w 002ffe"}, 12,
         {{0x2FFC, 0x0000}, {0x2FFE, 0x3000}}, {{15, 0x2FFC}}, CODE + 2},
        {"PEA abs.W", {0x4878, 0x8000}, {{15, 0x3000}}, {}, {"r 001004", "w 002ffc", "w 002ffe", "r 001006"}, 16,
         {{0x2FFC, 0xFFFF}, {0x2FFE, 0x8000}}, {{15, 0x2FFC}}, CODE + 4},
        {"JSR (A0)", {0x4E90}, {{8, 0x4000}, {15, 0x3000}}, {{0x4000, 0x4E71}, {0x4002, 0x4E75}},
         {"r 004000", "w 002ffc", "w 002ffe", "r 004002"}, 16, {{0x2FFC, 0x0000}, {0x2FFE, CODE + 2}},
         {{15, 0x2FFC}}, 0x4000},
        {"LINK A6,#-8", {0x4E56, 0xFFF8}, {{14, 0x3000}, {15, 0x2000}}, {},
         {"w 001ffc", "w 001ffe", "r 001004", "r 001006"}, 16, {{0x1FFC, 0x0000}, {0x1FFE, 0x3000}},
         {{14, 0x1FFC}, {15, 0x1FF4}}, CODE + 4},
        {"LINK A7,#0", {0x4E57, 0x0000}, {{15, 0x2000}}, {}, {"w 001ffc", "w 001ffe", "r 001004", "r 001006"}, 16,
         {{0x1FFC, 0x0000}, {0x1FFE, 0x1FFC}}, {{15, 0x1FFC}}, CODE + 4},
        // The read-modify-write forms: read, closing read, write; -(An) after 2 cycles, a byte
        // in A7 stepped by 2, a long written high word first.
        {"ADDQ.W #1,(A0)", {0x5250}, {{8, 0x3000}}, {{0x3000, 0xFFFF}}, {"r 003000", "r 001004", "w 003000"}, 12,
         {{0x3000, 0x0000}}, {}, CODE + 2},
        {"ADD.B D1,-(A7)", {0xD327}, {{1, 0x34}, {15, 0x3000}}, {{0x2FFE, 0x1200}},
         {"r 002ffe", "r 001004", "w 002ffe"}, 14, {{0x2FFE, 0x4600}}, {{15, 0x2FFE}}, CODE + 2},
        {"SUB.L D0,d16(A1)", {0x91A9, 0x0010}, {{0, 1}, {9, 0x3000}}, {{0x3010, 0x0000}, {0x3012, 0x0000}},
         {"r 001004", "r 003010", "r 003012", "r 001006", "w 003010", "w 003012"}, 24,
         {{0x3010, 0xFFFF}, {0x3012, 0xFFFF}}, {}, CODE + 4},
        {"ORI.B #0x81,(A0)", {0x0010, 0x0081}, {{8, 0x3000}}, {{0x3000, 0x0200}},
         {"r 001004", "r 003000", "r 001006", "w 003000"}, 16, {{0x3000, 0x8300}}, {}, CODE + 4},
        {"CLR.B (A0)+", {0x4218}, {{8, 0x3001}}, {{0x3000, 0x1234}}, {"r 003001", "r 001004", "w 003001"}, 12,
         {{0x3000, 0x1200}}, {{8, 0x3002}}, CODE + 2},
        // TAS: 2 cycles between the read and the closing read, then an ordinary byte write.
        {"TAS (A0)", {0x4AD0}, {{8, 0x3000}}, {{0x3000, 0x0100}}, {"r 003000", "r 001004", "w 003000"}, 14,
         {{0x3000, 0x8100}}, {}, CODE + 2},
        // Scc reads its byte too, ST and SF included.
        {"ST -(A7)", {0x50E7}, {{15, 0x3000}}, {{0x2FFE, 0x0000}}, {"r 002ffe", "r 001004", "w 002ffe"}, 14,
         {{0x2FFE, 0xFF00}}, {{15, 0x2FFE}}, CODE + 2},
        {"SF abs.L", {0x51F9, 0x0000, 0x3000}, {}, {{0x3000, 0xFFFF}},
         {"r 001004", "r 001006", "r 003000", "r 001008", "w 003000"}, 20, {{0x3000, 0x00FF}}, {}, CODE + 6},
        {"BSET #3,(A0)", {0x08D0, 0x0003}, {{8, 0x3000}}, {{0x3000, 0x0000}},
         {"r 001004", "r 003000", "r 001006", "w 003000"}, 16, {{0x3000, 0x0800}}, {}, CODE + 4},
        {"ASL.W (A0)", {0xE1D0}, {{8, 0x3000}}, {{0x3000, 0x4001}}, {"r 003000", "r 001004", "w 003000"}, 12,
         {{0x3000, 0x8002}}, {}, CODE + 2},
        {"LSR.W -(A0)", {0xE2E0}, {{8, 0x3002}}, {{0x3000, 0x8001}}, {"r 003000", "r 001004", "w 003000"}, 14,
         {{0x3000, 0x4000}}, {{8, 0x3000}}, CODE + 2},
        // MOVE.B: the write before the closing read; to -(An) after it; to abs.L from memory
        // both prefetch words after the write.
        {"MOVE.B D1,(A0)", {0x1081}, {{1, 0x55}, {8, 0x3000}}, {{0x3000, 0x1234}}, {"w 003000", "r 001004"}, 8,
         {{0x3000, 0x5534}}, {}, CODE + 2},
        {"MOVE.B D1,-(A7)", {0x1F01}, {{1, 0x55}, {15, 0x3000}}, {{0x2FFE, 0x0000}}, {"r 001004", "w 002ffe"}, 8,
         {{0x2FFE, 0x5500}}, {{15, 0x2FFE}}, CODE + 2},
        {"MOVE.B (A0),abs.L", {0x13D0, 0x0000, 0x3000}, {{8, 0x4000}}, {{0x4000, 0x7700}, {0x3000, 0x0000}},
         {"r 004000", "r 001004", "w 003000", "r 001006", "r 001008"}, 20, {{0x3000, 0x7700}}, {}, CODE + 6},
        // MOVEP: the bytes, most significant first, before the closing read.
        {"MOVEP.L D0,0(A0)", {0x01C8, 0x0000}, {{0, 0x11223344}, {8, 0x3000}}, {},
         {"r 001004", "w 003000", "w 003002", "w 003004", "w 003006", "r 001006"}, 24,
         {{0x3000, 0x1100}, {0x3002, 0x2200}, {0x3004, 0x3300}, {0x3006, 0x4400}}, {}, CODE + 4},
        // BSR: 2 cycles, the return address pushed high word first, both prefetch words from
        // the target; a word displacement of 0 branches to the extension word itself.
        {"BSR.W *+2", {0x6100, 0x0000}, {{15, 0x3000}}, {},
         {"w 002ffc", "w 002ffe", "r 001002", "r 001004"}, 18, {{0x2FFC, 0x0000}, {0x2FFE, CODE + 4}},
         {{15, 0x2FFC}}, CODE + 2},
        {"BSR.B *+16", {0x610E}, {{15, 0x3000}}, {}, {"w 002ffc", "w 002ffe", "r 001010", "r 001012"}, 18,
         {{0x2FFC, 0x0000}, {0x2FFE, CODE + 2}}, {{15, 0x2FFC}}, CODE + 0x10},
    };
    for (const write_case &c : cases)
        run_write_case(c);
}

TEST(CycleExactWrites, FlagsOfTheWritingFamilies)
{
    hook_off off;
    const struct {
        const char *name;
        std::vector<uint16_t> words;
        uint16_t operand;      // the word at 0x3000 (A0)
        uint32_t x_before, flags_before;
        uint16_t result;
        uint32_t flags, x;     // cc_flags & NZVC, x_flag & C
    } cases[] = {
        {"MOVE.W D0,(A0) 0x0000", {0x3080}, 0, C, V | C, 0, Z, C},
        {"SUBI.W #1,(A0) from 0x8000", {0x0450, 0x0001}, 0x8000, 0, 0, 0x7FFF, V, 0},
        {"SUBI.W #1,(A0) from 0", {0x0450, 0x0001}, 0, 0, 0, 0xFFFF, N | C, C},
        {"ADDI.W #1,(A0) to 0xFFFF", {0x0650, 0x0001}, 0xFFFF, 0, 0, 0, Z | C, C},
        {"ADDI.W #1,(A0) clears X", {0x0650, 0x0001}, 0x0001, C, 0, 0x0002, 0, 0},
        {"EORI.W #0xFFFF,(A0)", {0x0A50, 0xFFFF}, 0xFFFF, C, V | C, 0, Z, C},
        {"NEGX.W (A0) 0 with X clear keeps Z", {0x4050}, 0, 0, Z, 0, Z, 0},
        {"NEGX.W (A0) 0 with X set", {0x4050}, 0, C, Z, 0xFFFF, N | C, C},
        {"NEG.W (A0) 0x8000", {0x4450}, 0x8000, 0, 0, 0x8000, N | V | C, C},
        {"NOT.W (A0) keeps X", {0x4650}, 0xFFFF, C, 0, 0, Z, C},
        {"CLR.W (A0) keeps X", {0x4250}, 0x1234, C, N | C, 0, Z, C},
        // The other writers; a byte operand is the high byte of the word at 0x3000.
        {"ADDQ.W #8,(A0) from quick field 0", {0x5050}, 0x0001, 0, Z, 0x0009, 0, 0},
        {"ADDQ.B #1,(A0) 0x7F", {0x5210}, 0x7F00, C, 0, 0x8000, N | V, 0},
        {"SUBQ.B #1,(A0) 0x80", {0x5310}, 0x8000, C, 0, 0x7F00, V, 0},
        {"SUBI.B #1,(A0) from 0", {0x0410, 0x0001}, 0x0000, 0, 0, 0xFF00, N | C, C},
        {"NEGX.B (A0) 0 with X clear keeps Z", {0x4010}, 0x0000, 0, Z, 0x0000, Z, 0},
        {"NBCD (A0) 0x0A", {0x4810}, 0x0A00, 0, Z, 0x9000, N | C, C},
        {"NBCD (A0) 0xFF", {0x4810}, 0xFF00, 0, 0, 0x9B00, N | C, C},
        {"NBCD (A0) 0 with X clear keeps Z and V", {0x4810}, 0x0000, 0, Z | V, 0x0000, Z | V, 0},
        {"TAS (A0) 0x80 keeps X", {0x4AD0}, 0x8000, C, Z | C, 0x8000, N, C},
        {"TAS (A0) 0", {0x4AD0}, 0x0012, 0, N, 0x8012, Z, 0},
        {"SHI (A0) with C set", {0x52D0}, 0xFF00, 0, C, 0x0000, C, 0},
        {"SGE (A0) with N and V", {0x5CD0}, 0x0000, 0, N | V, 0xFF00, N | V, 0},
        {"SGT (A0) tests the four bits alone", {0x5ED0}, 0x0000, 0, 0x5F9FFFFF & ~NZVC, 0xFF00, 0, 0},
        {"BCHG #0,(A0) on a set bit", {0x0850, 0x0000}, 0x0100, C, N | C | Z, 0x0000, N | C, C},
        {"BCLR #1,(A0) on a clear bit", {0x0890, 0x0001}, 0x0100, 0, 0, 0x0100, Z, 0},
        {"ROL.W (A0) keeps X", {0xE7D0}, 0x8000, 0, Z, 0x0001, C, 0},
        {"ASL.W (A0) sign change", {0xE1D0}, 0x4000, C, 0, 0x8000, N | V, 0},
        {"ROXL.W (A0) takes X in", {0xE5D0}, 0x0000, C, 0, 0x0001, 0, 0},
        {"MOVE.B D0,(A0) keeps X", {0x1080}, 0x1234, C, N | V | C, 0x0034, Z, C},
    };
    for (const auto &c : cases) {
        cycle_exact_machine();
        std::vector<uint16_t> words = c.words;
        words.push_back(0x4E71);
        words.push_back(0x4E71);
        code(words);
        areg(&m68k, 0) = 0x3000;
        dreg(&m68k, 0) = 0x00010000;   // MOVE.W D0 moves its low word, 0
        put_word(0x3000, c.operand);
        m68k.x_flag = c.x_before;
        m68k.cc_flags = c.flags_before;
        load_prefetch_words(&m68k);
        run_instruction();
        EXPECT_EQ(get_word(0x3000), c.result) << c.name;
        EXPECT_EQ(m68k.cc_flags & NZVC, c.flags) << c.name;
        EXPECT_EQ(m68k.x_flag & C, c.x) << c.name;
    }
}

// A faulting access's frame: its access word says read (bit 4) or write; the frame's PC and
// fault address; nothing written where the write would have gone.
TEST(CycleExactWrites, AddressErrorFramesOfWritesInBothQueueModels)
{
    hook_off off;
    const struct {
        const char *name;
        std::vector<uint16_t> words;
        uint32_t sr;
        std::vector<register_setup> setup;
        bool write;            // the fault is a write's
        uint32_t address, pc;  // of the frame
        std::vector<register_setup> result;
    } cases[] = {
        {"MOVE.W (A1)+,(A0) to an odd A0", {0x3099}, 0x2700, {{8, 0x3001}, {9, 0x4000}}, true, 0x3001, CODE + 2,
         {{9, 0x4002}}},
        {"MOVE.L #imm,(A0) to an odd A0", {0x20BC, 0x1111, 0x2222}, 0x2700, {{8, 0x3001}}, true, 0x3001, CODE + 6, {}},
        {"MOVE.W D1,-(A2) to an odd A2", {0x3501}, 0x2700, {{10, 0x3001}}, true, 0x2FFF, CODE + 2, {{10, 0x3001}}},
        {"MOVE.W (A1),(A0) from an odd A1", {0x3091}, 0x2700, {{8, 0x3000}, {9, 0x4001}}, false, 0x4001, CODE + 2, {}},
        {"MOVEM.L D0,(A0) to an odd A0", {0x48D0, 0x0001}, 0x2700, {{8, 0x3001}}, true, 0x3001, CODE + 4, {}},
        {"PEA (A0) with an odd A7", {0x4850}, 0x0700, {{8, 0x3000}, {15, 0x3001}}, true, 0x2FFD, CODE + 2,
         {}},
        {"LINK A6 with an odd A7", {0x4E56, 0x0000}, 0x0700, {{15, 0x3001}}, true, 0x2FFD, CODE + 2, {}},
        {"NEG.W (A0) at an odd A0", {0x4450}, 0x2700, {{8, 0x3001}}, false, 0x3001, CODE + 2, {}},
        {"ADDI.W #1,-(A3) at an odd A3", {0x0663, 0x0001}, 0x2700, {{11, 0x3001}}, false, 0x2FFF, CODE + 4,
         {{11, 0x3001}}},
        {"MOVE SR,(A0) at an odd A0", {0x40D0}, 0x2700, {{8, 0x3001}}, false, 0x3001, CODE + 2, {}},
    };
    for (int model : {1, 2}) {
        for (const auto &c : cases) {
            cycle_exact_machine(model, c.sr);
            std::vector<uint16_t> words = c.words;
            for (int i = 0; i < 4; i++)
                words.push_back(0x4E71);
            code(words);
            for (const register_setup &r : c.setup)
                m68k.regs[r.reg] = r.value;
            put_word(0x3000, 0xAAAA);
            put_word(0x3002, 0xAAAA);
            load_prefetch_words(&m68k);
            {
                LogCapture quiet;
                run_instruction();
            }
            std::string what = std::string(c.name) + (model == 1 ? " (prefetch)" : " (cycle-exact)");
            uint32_t sp = areg(&m68k, 7);
            EXPECT_EQ(sp, SSP - 14) << what;
            uint32_t access = get_word(sp);
            EXPECT_EQ((access & 0x10) == 0, c.write) << what;
            EXPECT_EQ(access & 0x08, 0u) << what;   // not an instruction fetch
            EXPECT_EQ(get_long(sp + 2), c.address) << what;
            EXPECT_EQ(get_word(sp + 6), c.words[0]) << what;
            EXPECT_EQ(get_long(sp + 10), c.pc) << what;
            EXPECT_EQ(guest_pc(&m68k), handler_of(3)) << what;
            EXPECT_EQ(get_word(0x3000), 0xAAAAu) << what;
            EXPECT_EQ(get_word(0x3002), 0xAAAAu) << what;
            for (const register_setup &r : c.result)
                EXPECT_EQ(m68k.regs[r.reg], r.value) << what << " register " << r.reg;
        }
    }
}

// ---- guest programs on the fast and the cycle-exact model ----

struct program_end {
    uint32_t regs[16];
    uint32_t sr, pc, time;
    std::vector<uint16_t> memory;   // the program with its buffer, and the top of the stack
};

enum class cpu_model { fast, prefetch, cycle_exact };

// Runs a guest image at CODE with its stack below `stack` until it branches to itself or has
// run `limit` instructions.
program_end run_guest_program(const char *image, cpu_model model, uint32_t stack = 0x8000,
                              int limit = 100000)
{
    program_end end{};
    bool queue_model = model != cpu_model::fast;
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(0, model == cpu_model::prefetch);
    }
    if (model == cpu_model::cycle_exact) {
        current_prefs.cpu_cycle_exact = 1;
        build_handler_table();
    }
    schedule_next_event();
    size_t n = flat_ram_load_guest(image, CODE, 0x4000);
    EXPECT_GT(n, 0u);
    if (n == 0)
        return end;
    flat_cpu_start(&m68k, 0x2700, stack, CODE, queue_model);
    uint32_t start = cycle_clock;
    flat_cpu_run_to_self_branch(&m68k, queue_model, limit);
    std::copy(m68k.regs, m68k.regs + 16, end.regs);
    pack_status_register(&m68k);
    end.sr = m68k.sr;
    end.pc = guest_pc(&m68k);
    end.time = cycle_clock - start;
    for (uint32_t a = CODE; a < CODE + 0x800; a += 2)
        end.memory.push_back(static_cast<uint16_t>(get_word(a)));
    for (uint32_t a = stack - 0x100; a < stack; a += 2)
        end.memory.push_back(static_cast<uint16_t>(get_word(a)));
    return end;
}

// Runs the program on the cycle-exact model and on `other` and compares registers, SR, PC and
// memory; answers the cycle-exact model's end.
program_end same_end_on_both_models(const char *image, cpu_model other = cpu_model::fast,
                                    uint32_t stack = 0x8000, int limit = 100000)
{
    program_end ref = run_guest_program(image, other, stack, limit);
    program_end ce = run_guest_program(image, cpu_model::cycle_exact, stack, limit);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(ce.regs[i], ref.regs[i]) << image << " register " << i;
    EXPECT_EQ(ce.sr, ref.sr) << image;
    EXPECT_EQ(ce.pc, ref.pc) << image;
    EXPECT_EQ(ce.memory, ref.memory) << image;
    return ce;
}

TEST(CycleExactHandlers, RegisterProgramEndsAsOnTheFastModel)
{
    hook_off off;
    program_end ce = same_end_on_both_models("ce_registers.bin");
    EXPECT_GT(ce.pc, CODE + 0x100);
    EXPECT_NE(ce.regs[5], 0u);
    // The cycle-exact model spent its time on the chipset clock, 4 cycles at least for each
    // instruction word it read.
    EXPECT_GT(ce.time, 32u * 100 * 0x400);
}

// The memory-writing programs: words and longs of opcode lines 0 to 4, and the byte and other
// writes.
TEST(CycleExactHandlers, MemoryWriteProgramsEndAsOnTheFastModel)
{
    hook_off off;
    for (const char *image : {"ce_memory_writes.bin", "ce_byte_writes.bin"}) {
        program_end ce = same_end_on_both_models(image);
        // Both ended at the program's branch to itself.
        ASSERT_GT(ce.pc, CODE) << image;
        ASSERT_LT(ce.pc, CODE + 0x800) << image;
        EXPECT_EQ(ce.memory[(ce.pc - CODE) / 2], 0x60FE) << image;
        EXPECT_NE(ce.regs[5], 0u) << image;
        EXPECT_GT(ce.time, 24u * 100 * 0x400) << image;
    }
}

// The guest programs of the CPU tests end on the cycle-exact model as on the prefetch model;
// the benchmark's workload, which never ends, after as many instructions on both.
TEST(CycleExactHandlers, CpuTestProgramsEndAsOnThePrefetchModel)
{
    hook_off off;
    const struct {
        const char *image;
        uint32_t stack;
        int limit;
    } programs[] = {
        {"model_equivalence.bin", 0x8000, 100000},
        {"ce_registers.bin", 0x8000, 100000},
        {"ce_memory_writes.bin", 0x8000, 100000},
        {"ce_byte_writes.bin", 0x8000, 100000},
        {"bench_workload.bin", 0x80000, 50000},
    };
    for (const auto &p : programs) {
        program_end ce = same_end_on_both_models(p.image, cpu_model::prefetch, p.stack, p.limit);
        EXPECT_NE(ce.pc, CODE) << p.image;
    }
}

} // namespace
