// Case tables for the 68000 prefetch model (op_table_000_pf): what the reference data cannot
// show. The order of the bus accesses of worked examples, unmapped reads answering from the
// queue, the privilege test ahead of any extension word, odd (An)+ operands, and a guest
// program that must end the same on the prefetch and the fast model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cpu_test_support.h"
#include "cpu_ea.h"
#include "flat_ram.h"
#include "support.h"

namespace {

constexpr uint32_t CODE = 0x1000;
constexpr uint32_t SSP = 0x30000;
constexpr uint32_t USP = 0x20000;

uint32_t handler_of(int vector) { return 0x8000 + 16 * static_cast<uint32_t>(vector); }

// A bank over the test RAM that writes down every access: "r.w 001004", "w.l 002ffc", ...
std::string bus_log;
bool logging;

void note(char dir, char size, uint32_t a)
{
    if (!logging)
        return;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s%c.%c %06x", bus_log.empty() ? "" : " ", dir, size, a & 0xFFFFFF);
    bus_log += buf;
}
uint32_t log_lget(uint32_t a) { note('r', 'l', a); return test_ram_lget(a); }
uint32_t log_wget(uint32_t a) { note('r', 'w', a); return test_ram_wget(a); }
uint32_t log_bget(uint32_t a) { note('r', 'b', a); return test_ram_bget(a); }
void log_lput(uint32_t a, uint32_t v) { note('w', 'l', a); test_ram_lput(a, v); }
void log_wput(uint32_t a, uint32_t v) { note('w', 'w', a); test_ram_wput(a, v); }
void log_bput(uint32_t a, uint32_t v) { note('w', 'b', a); test_ram_bput(a, v); }
mem_bank logging_bank = {log_lget, log_wget, log_bget, log_lput, log_wput,
                         log_bput, test_ram_xlate, test_ram_check, nullptr, nullptr};

// The prefetch model in supervisor mode at code, every vector pointing at its own handler,
// whose first words are NOPs.
void setup(uint32_t code = CODE)
{
    reset_test_cpu(0, code, true);
    current_prefs.cpu_24bit_addressing = 1;
    cpu_init();
    logging_bank.base = test_ram;
    fill_bank_table(&logging_bank);
    for (int v = 2; v < 48; v++) {
        poke32(4u * static_cast<uint32_t>(v), handler_of(v));
        poke16(handler_of(v), 0x4E71);
        poke16(handler_of(v) + 2, 0x4E71);
    }
    m68k.s = 1;
    m68k.usp = USP;
    areg(&m68k, 7) = SSP;
    m68k.cc_flags = m68k.x_flag = 0;
}

void enter_user_mode()
{
    m68k.s = 0;
    m68k.isp = SSP;
    areg(&m68k, 7) = USP;
}

// Places the words at the PC and loads the queue from them.
void place(const std::vector<uint16_t> &words)
{
    uint32_t pc = guest_pc(&m68k);
    for (size_t i = 0; i < words.size(); i++)
        poke16(pc + 2 * static_cast<uint32_t>(i), words[i]);
    load_prefetch_words(&m68k);
}

// Runs the instruction in prefetch_op, logging its accesses; answers its time in cycles.
uint32_t step()
{
    bus_log.clear();
    logging = true;
    uint32_t op = m68k.prefetch_op;
    uint32_t t = handler_table[op](op, &m68k);
    logging = false;
    return t / 256;
}

// The 68000 address error frame at A7: fault address at +2, PC value at +10.
uint32_t frame_fault_address() { return peek32(areg(&m68k, 7) + 2); }
uint32_t frame_pc() { return peek32(areg(&m68k, 7) + 10); }

struct order_case {
    const char *name;
    uint32_t code;
    std::vector<uint16_t> words;
    void (*prepare)();
    const char *accesses;
    uint32_t cycles;
};

TEST(PrefetchAccessOrder, WorkedExamplesMoveTheirWordsInOrder)
{
    const order_case cases[] = {
        {"CLR.W (A0) reads before it writes", CODE, {0x4250}, [] { areg(&m68k, 0) = 0x2000; },
         "r.w 002000 r.w 001004 w.w 002000", 12},
        {"JSR abs.W reads the target, pushes, then reads the next", 0x400, {0x4EB8, 0x1000}, nullptr,
         "r.w 001000 w.l 02fffc r.w 001002", 8},
        {"MOVE.L abs.L,abs.L reads both queue words after its write", CODE,
         {0x23F9, 0x0000, 0x2000, 0x0000, 0x3000}, nullptr,
         "r.w 001004 r.w 001006 r.l 002000 r.w 001008 w.l 003000 r.w 00100a r.w 00100c", 36},
        {"MOVE.L #imm,abs.L reads the address's low word before its write", CODE,
         {0x23FC, 0x1234, 0x5678, 0x0000, 0x3000}, nullptr,
         "r.w 001004 r.w 001006 r.w 001008 r.w 00100a w.l 003000 r.w 00100c", 28},
        {"NEGX.W d16(A0): refill, read, closing refill, write", CODE, {0x4068, 0x0010},
         [] { areg(&m68k, 0) = 0x2000; }, "r.w 001004 r.w 002010 r.w 001006 w.w 002010", 16},
        {"ORI.B #imm,abs.L: byte immediate plus 4", CODE, {0x0039, 0x12F0, 0x0000, 0x2000}, nullptr,
         "r.w 001004 r.w 001006 r.w 001008 r.b 002000 r.w 00100a w.b 002000", 28},
        {"MOVE.W D0,-(A1): closing refill, then the write", CODE, {0x3300},
         [] { areg(&m68k, 1) = 0x2002; }, "r.w 001004 w.w 002000", 8},
        {"PEA (A0): closing refill, then the push", CODE, {0x4850}, [] { areg(&m68k, 0) = 0x1234; },
         "r.w 001004 w.l 02fffc", 12},
        {"PEA abs.W: the push, then the closing refill", CODE, {0x4878, 0x1234}, nullptr,
         "r.w 001004 w.l 02fffc r.w 001006", 16},
        {"MOVEM.L D0/A1,d16(A2): writes before the closing refill", CODE, {0x48EA, 0x0201, 0x0010},
         [] { areg(&m68k, 2) = 0x2000; }, "r.w 001004 r.w 001006 w.l 002010 w.l 002014 r.w 001008", 12},
        {"LINK A6,#-8: push, then both queue words", CODE, {0x4E56, 0xFFF8}, nullptr,
         "w.l 02fffc r.w 001004 r.w 001006", 16},
        {"TAS (A0): read, closing refill, write", CODE, {0x4AD0}, [] { areg(&m68k, 0) = 0x2001; },
         "r.b 002001 r.w 001004 w.b 002001", 12},
        {"STOP reads the next word twice", CODE, {0x4E72, 0x2700}, nullptr,
         "r.w 001004 r.w 001004 r.w 001006", 12},
        {"ORI to SR, like STOP, reads the next word twice", CODE, {0x007C, 0x0700}, nullptr,
         "r.w 001004 r.w 001004 r.w 001006", 12},
        {"BEQ.B taken refills at the target", CODE, {0x6710}, [] { m68k.cc_flags = FLAG_Z; },
         "r.w 001012 r.w 001014", 10},
        {"BEQ.B not taken makes one refill", CODE, {0x6710}, nullptr, "r.w 001004", 8},
        {"BNE.W not taken reads both words", CODE, {0x6600, 0x0010}, [] { m68k.cc_flags = FLAG_Z; },
         "r.w 001004 r.w 001006", 12},
        {"BSR.L reads the low half at PC + 4, pushes, then refills at the target", CODE,
         {0x61FF, 0x0001, 0x0010}, nullptr, "r.w 001004 w.l 02fffc r.w 011012 r.w 011014", 12},
        {"DBF to itself reads the target twice over", CODE, {0x51C8, 0xFFFE}, [] { dreg(&m68k, 0) = 1; },
         "r.w 001000 r.w 001002", 12},
        {"DBF with an expired counter reads the target, then goes on", CODE, {0x51C8, 0x0010},
         [] { dreg(&m68k, 0) = 0; }, "r.w 001012 r.w 001004 r.w 001006", 12},
        {"RTS pops, then refills at the return address", CODE, {0x4E75},
         [] { poke32(SSP, 0x4000); }, "r.l 030000 r.w 004000 r.w 004002", 8},
        {"ADDX.W -(A0),-(A1): source, destination, refill, write", CODE, {0xD348},
         [] { areg(&m68k, 0) = 0x2002; areg(&m68k, 1) = 0x3002; },
         "r.w 002000 r.w 003000 r.w 001004 w.w 003000", 16},
    };
    for (const order_case &c : cases) {
        setup(c.code);
        if (c.prepare != nullptr)
            c.prepare();
        place(c.words);
        uint32_t t = step();
        EXPECT_EQ(bus_log, c.accesses) << c.name;
        EXPECT_EQ(t, c.cycles) << c.name;
    }
}

TEST(PrefetchAccessOrder, JsrPushesTheReturnAddressAndLeavesTheQueueAtTheTarget)
{
    setup(0x400);
    poke16(0x1000, 0x7001);
    poke16(0x1002, 0x7002);
    place({0x4EB8, 0x1000});
    step();
    EXPECT_EQ(peek32(SSP - 4), 0x404u);
    EXPECT_EQ(areg(&m68k, 7), SSP - 4);
    EXPECT_EQ(guest_pc(&m68k), 0x1000u);
    EXPECT_EQ(m68k.prefetch_op, 0x7001);
    EXPECT_EQ(m68k.prefetch_ext, 0x7002);
}

// ---- unmapped memory answers from the queue ----

struct unmapped_case {
    const char *name;
    std::vector<uint16_t> words;
    uint32_t a0;
    uint32_t d1;   // expected D1 (starts as 0xAAAAAAAA)
};

TEST(PrefetchUnmapped, ReadsAnswerTheWordOfTheLatestRefill)
{
    const unmapped_case cases[] = {
        // (A0): the queue still holds the word at PC + 2.
        {"MOVE.W (A0),D1 answers the word at PC+2", {0x3210, 0x1357}, 0x500000, 0xAAAA1357},
        // One extension word: its refill brought the word at PC + 4.
        {"MOVE.W d16(A0),D1 answers the word at PC+4", {0x3228, 0x0010, 0x2468}, 0x500000, 0xAAAA2468},
        // abs.L source: the word at PC + 6, in both halves of a long.
        {"MOVE.L abs.L,D1 answers the word at PC+6 twice", {0x2239, 0x0050, 0x0000, 0x9ABC}, 0, 0x9ABC9ABC},
        {"MOVE.B (A0),D1 at an even address takes the high byte", {0x1210, 0x12F0}, 0x500000, 0xAAAAAA12},
        {"MOVE.B (A0),D1 at an odd address takes the low byte", {0x1210, 0x12F0}, 0x500001, 0xAAAAAAF0},
        {"ADD.W abs.W,D1 adds the word at PC+4", {0xD278, 0x8000, 0x0001}, 0, 0xAAAAAAAB},
    };
    for (const unmapped_case &c : cases) {
        setup();
        map_bank_slot(0x50, &unmapped_bank);
        map_bank_slot(0xFFFF, &unmapped_bank);
        dreg(&m68k, 1) = 0xAAAAAAAA;
        areg(&m68k, 0) = c.a0;
        place(c.words);
        step();
        EXPECT_EQ(dreg(&m68k, 1), c.d1) << c.name;
    }
}

TEST(PrefetchUnmapped, NegxOfAnUnmappedOperandNegatesTheWordAtPcPlus4)
{
    setup();
    map_bank_slot(0x50, &unmapped_bank);
    areg(&m68k, 0) = 0x500000;
    place({0x4068, 0x0010, 0x0001});
    step();
    // 0 - 1 - 0 = 0xFFFF: N, C and X set, V clear.
    EXPECT_TRUE(m68k.cc_flags & FLAG_N);
    EXPECT_TRUE(m68k.cc_flags & FLAG_C);
    EXPECT_TRUE(m68k.x_flag & FLAG_X);
    EXPECT_FALSE(m68k.cc_flags & FLAG_V);
}

// ---- privilege before any extension word ----

struct privileged_case {
    const char *name;
    std::vector<uint16_t> words;
    uint32_t cycles;
};

TEST(PrefetchPrivilege, UserModeTrapsBeforeAnyExtensionWordOrOperand)
{
    const privileged_case cases[] = {
        {"MOVE #imm,SR", {0x46FC, 0x2700}, 8},
        {"MOVE (A0),SR with an odd A0", {0x46D0}, 8},
        {"MOVE abs.L,SR", {0x46F9, 0x0000, 0x2000}, 16},
        {"ORI #imm,SR", {0x007C, 0x0700}, 12},
        {"ANDI #imm,SR", {0x027C, 0x0700}, 12},
        {"EORI #imm,SR", {0x0A7C, 0x0700}, 12},
        {"STOP #imm", {0x4E72, 0x2000}, 12},
        {"MOVE A0,USP", {0x4E60}, 4},
        {"MOVE USP,A0", {0x4E68}, 4},
        {"RESET", {0x4E70}, 4},
        {"RTE", {0x4E73}, 20},
    };
    for (const privileged_case &c : cases) {
        setup();
        enter_user_mode();
        areg(&m68k, 0) = 0x2001;
        place(c.words);
        uint32_t t = step();
        EXPECT_EQ(t, c.cycles) << c.name;
        // Nothing of the instruction stream beyond the queue, nor the operand, was read:
        // the first access is the exception frame's.
        EXPECT_EQ(bus_log.rfind("w.", 0), 0u) << c.name << ": " << bus_log;
        EXPECT_EQ(bus_log.find(" 001004"), std::string::npos) << c.name << ": " << bus_log;
        EXPECT_EQ(bus_log.find(" 002000"), std::string::npos) << c.name << ": " << bus_log;
        // The frame records the instruction's own address.
        EXPECT_EQ(peek32(SSP - 4), CODE) << c.name;
        EXPECT_EQ(guest_pc(&m68k), handler_of(8)) << c.name;
        EXPECT_EQ(m68k.prefetch_op, 0x4E71) << c.name;
    }
}

// ---- odd (An)+ operands leave An as it was ----

struct odd_case {
    const char *name;
    std::vector<uint16_t> words;
    uint32_t cycles;
};

TEST(PrefetchOddAddress, PostincrementOperandLeavesAnUnchanged)
{
    const odd_case cases[] = {
        {"TST.W (A0)+", {0x4A58}, 8},
        {"ADD.W (A0)+,D0", {0xD058}, 8},
        {"MOVE.L (A0)+,D0", {0x2018}, 12},
        {"ADDQ.W #1,(A0)+", {0x5258}, 12},
        {"NEG.L (A0)+", {0x4498}, 20},
        {"MOVE.W D0,(A0)+", {0x30C0}, 8},
        {"ASL.W (A0)+", {0xE1D8}, 12},
        {"CMPM.W (A0)+,(A1)+", {0xB348}, 12},
        {"MOVEM.W (A0)+,D0-D1", {0x4C98, 0x0003}, 8},
    };
    for (const odd_case &c : cases) {
        setup();
        areg(&m68k, 0) = 0x2001;
        areg(&m68k, 1) = 0x3000;
        m68k.cc_flags = FLAG_Z | FLAG_V;
        place(c.words);
        uint32_t t = step();
        EXPECT_EQ(t, c.cycles) << c.name;
        EXPECT_EQ(areg(&m68k, 0), 0x2001u) << c.name;
        EXPECT_EQ(areg(&m68k, 1), 0x3000u) << c.name;
        EXPECT_EQ(guest_pc(&m68k), handler_of(3)) << c.name;
        EXPECT_EQ(frame_fault_address(), 0x2001u) << c.name;
        // The PC value is where the operand's extension words begin (after the MOVEM mask).
        EXPECT_EQ(frame_pc(), CODE + (c.words.size() > 1 ? 4u : 2u)) << c.name;
        // The flags stacked are those from before the instruction.
        EXPECT_EQ(peek16(areg(&m68k, 7) + 8) & 0x1F, 0x06u) << c.name;
        // No operand access was made.
        EXPECT_EQ(bus_log.find(" 002001"), std::string::npos) << c.name << ": " << bus_log;
    }
}

TEST(PrefetchOddAddress, ByteOperandsAreNeverTested)
{
    setup();
    areg(&m68k, 0) = 0x2001;
    poke16(0x2000, 0x0080);
    place({0x1018});   // MOVE.B (A0)+,D0
    step();
    EXPECT_EQ(dreg(&m68k, 0) & 0xFF, 0x80u);
    EXPECT_EQ(areg(&m68k, 0), 0x2002u);
    EXPECT_EQ(guest_pc(&m68k), CODE + 2);
}

// ---- the same guest program on both models ----

struct machine_end {
    uint32_t regs[16];
    uint32_t sr;
    uint32_t pc;
    std::vector<uint8_t> ram;
};

constexpr uint32_t LOAD = 0x1000;
constexpr uint32_t RAM_COMPARED = 0x10000;

machine_end run_workload(bool prefetch)
{
    flat_ram_install();
    flat_cpu_setup(0, prefetch);
    machine_end end{};
    size_t n = flat_ram_load_guest("model_equivalence.bin", LOAD, 0x8000);
    EXPECT_GT(n, 0u);
    if (n == 0)
        return end;
    flat_cpu_start(&m68k, 0x2700, 0x8000, LOAD, prefetch);
    // Runs until the branch to itself at the end.
    flat_cpu_run_to_self_branch(&m68k, prefetch, 200000);
    std::copy(m68k.regs, m68k.regs + 16, end.regs);
    pack_status_register(&m68k);
    end.sr = m68k.sr;
    end.pc = guest_pc(&m68k);
    end.ram.assign(flat_ram, flat_ram + RAM_COMPARED);
    return end;
}

TEST(PrefetchModel, GuestProgramEndsAsOnTheFastModel)
{
    machine_end fast = run_workload(false);
    machine_end pf = run_workload(true);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(pf.regs[i], fast.regs[i]) << "register " << i;
    EXPECT_EQ(pf.sr, fast.sr);
    EXPECT_EQ(pf.pc, fast.pc);
    EXPECT_NE(pf.pc, LOAD);
    EXPECT_TRUE(pf.ram == fast.ram);
    // The program did its work: the checksum in D5 is not zero.
    EXPECT_NE(pf.regs[5], 0u);
}

// ---- the instruction stream from plain memory ----

// Instruction words at the remapped addresses come from the bank mapped there now.
uint32_t stream_reads;
uint32_t marker_wget(uint32_t a)
{
    stream_reads++;
    return (a & 0xFFFF) == 0x1006 ? 0x7001 : 0x4E71;   // MOVEQ #1,D0 at 1006, else NOP
}

TEST(PrefetchStream, WordsOfTheRunningBlockFollowARemap)
{
    flat_ram_install();
    flat_cpu_setup(0, true);
    for (uint32_t a = 0x1000; a < 0x1010; a += 2)
        flat_ram_put_word(a, 0x4E71);
    flat_cpu_start(&m68k, 0x2700, 0x8000, 0x1000, true);
    auto step_queue = [] {
        uint32_t op = m68k.prefetch_op;
        handler_table[op](op, &m68k);
    };
    // The first NOP refills from the flat RAM, which is plain memory.
    step_queue();
    EXPECT_EQ(m68k.prefetch_ext, 0x4E71);
    // A bank that is not plain memory replaces it under the running code: the next refill
    // (the word at 1006) is its own.
    mem_bank *flat = bank_table[0];
    mem_bank marker = *flat;
    marker.wget = marker_wget;
    stream_reads = 0;
    map_bank_slot(0, &marker);
    step_queue();
    EXPECT_EQ(m68k.prefetch_ext, 0x7001);
    EXPECT_EQ(stream_reads, 1u);
    // Mapped back, the flat RAM gives its word at 1008 again, without the marker bank; the
    // MOVEQ in the queue still runs.
    map_bank_slot(0, flat);
    step_queue();
    EXPECT_EQ(m68k.prefetch_op, 0x7001);
    EXPECT_EQ(m68k.prefetch_ext, 0x4E71);
    step_queue();
    EXPECT_EQ(dreg(&m68k, 0), 1u);
    EXPECT_EQ(stream_reads, 1u);
}

TEST(PrefetchModel, DefaultConfigurationBuildsThePrefetchTable)
{
    reset_test_cpu(0, CODE, true);
    current_prefs.cpu_24bit_addressing = 1;
    LogCapture log;
    cpu_init();
    EXPECT_NE(log.text().find("Building CPU function table, 44736 opcodes (0 1 1).\n"), std::string::npos)
        << log.text();
    int records = 0;
    for (const op_table_entry *e = op_table_000_pf; e->handler != nullptr; e++)
        records++;
    EXPECT_EQ(records, 1567);
    // NOP's opcode reaches the prefetch table's NOP handler.
    cpuop_func nop = nullptr;
    for (const op_table_entry *e = op_table_000_pf; e->handler != nullptr; e++)
        if (e->opcode == 0x4E71)
            nop = e->handler;
    EXPECT_NE(nop, nullptr);
    EXPECT_EQ(handler_table[0x4E71], nop);
}

} // namespace
