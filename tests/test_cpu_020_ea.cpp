// The 68020-and-up tables: their record counts and forms, operands in the 68020 extension
// formats (brief with scale, full with displacements, suppression and memory indirection),
// control transfers through them, and the figures of every indexed and 68020-only handler
// against the figures of the brief forms and the instruction classes.
#include <gtest/gtest.h>

#include <functional>

#include "handler_test_support.h"
#include "cpu_ea.h"
#include "exceptions.h"

using namespace handler_test;

namespace {

using accesses_t = std::vector<bank_access>;

// ---- the tables ----

TEST(Tables020, RecordCountsOrderAndClosingRecord)
{
    const struct {
        const char *name;
        const op_table_entry *table;
        int records;
    } cases[] = {
        {"op_table_020", op_table_020, 1800},
        {"op_table_020_fpu", op_table_020_fpu, 1840},
        {"op_table_040", op_table_040, 1866},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int n = record_count(c.table);
        EXPECT_EQ(n, c.records);
        for (int i = 0; i < n; i++) {
            EXPECT_NE(c.table[i].handler, nullptr) << i;
            EXPECT_EQ(c.table[i].extra, 0) << i;
            if (i > 0) {
                EXPECT_LT(c.table[i - 1].opcode, c.table[i].opcode) << i;
            }
        }
    }
}

TEST(Tables020, LargerTablesHoldTheSmallerOnesRecords)
{
    auto records = [](const op_table_entry *t) {
        std::map<uint16_t, cpuop_func> m;
        for (int i = 0; t[i].handler != nullptr; i++)
            m[t[i].opcode] = t[i].handler;
        return m;
    };
    auto t020 = records(op_table_020), fpu = records(op_table_020_fpu), t040 = records(op_table_040);
    for (const auto &[op, h] : t020) {
        ASSERT_TRUE(fpu.count(op)) << std::hex << op;
        EXPECT_EQ(fpu[op], h) << std::hex << op;
        ASSERT_TRUE(t040.count(op)) << std::hex << op;
        EXPECT_EQ(t040[op], h) << std::hex << op;
    }
    int fpu_only = 0, only_040 = 0;
    for (const auto &[op, h] : fpu)
        if (!t020.count(op)) {
            EXPECT_EQ(op >> 12, 0xF) << std::hex << op;
            EXPECT_EQ(t040[op], h) << std::hex << op;
            fpu_only++;
        }
    for (const auto &[op, h] : t040)
        if (!fpu.count(op)) {
            EXPECT_TRUE((op & 0xFF00) == 0xF400 || op == 0xF500 || (op & 0xFFC0) == 0xF600) << std::hex << op;
            only_040++;
        }
    EXPECT_EQ(fpu_only, 40);
    EXPECT_EQ(only_040, 26);
}

// Forms that belong to some tables only: each case runs on every CPU level it names.
TEST(Tables020, PerTableForms)
{
    const struct {
        const char *what;
        std::initializer_list<uint16_t> words;
        int cpu;
        int vector;          // -1: runs without an exception
        uint32_t pc_after;   // when it runs
    } cases[] = {
        // 0x60FF: an odd byte branch on the 68000 and 68010, BRA.L from the 68020 on.
        {"BRA byte 0xFF, 68000", {0x60FF, 0x0000, 0x0100}, 0, 3, 0},
        {"BRA byte 0xFF, 68010", {0x60FF, 0x0000, 0x0100}, 1, 3, 0},
        {"BRA.L, 68020", {0x60FF, 0x0000, 0x0100}, 2, -1, CODE + 2 + 0x100},
        {"BRA.L, 68020+FPU", {0x60FF, 0x0000, 0x0100}, 3, -1, CODE + 2 + 0x100},
        {"BRA.L, 68040", {0x60FF, 0x0000, 0x0100}, 4, -1, CODE + 2 + 0x100},
        {"BRA.L backwards, 68020", {0x60FF, 0xFFFF, 0xFF00}, 2, -1, CODE + 2 - 0x100},
        // CAS.W D0,D0,(A0): no record on the 68010.
        {"CAS, 68010", {0x0CD0, 0x0000}, 1, 4, 0},
        {"CAS, 68020", {0x0CD0, 0x0000}, 2, -1, CODE + 4},
        // PACK D0,D0,#0 and a bit field: illegal below the 68020.
        {"PACK, 68010", {0x8140, 0x0000}, 1, 4, 0},
        {"PACK, 68020", {0x8140, 0x0000}, 2, -1, CODE + 4},
        {"BFTST D0{0:8}, 68000", {0xE8C0, 0x0008}, 0, 4, 0},
        {"BFTST D0{0:8}, 68020", {0xE8C0, 0x0008}, 2, -1, CODE + 4},
        // MOVES on the 68010 takes the illegal-instruction entry.
        {"MOVES.W (A0),D0, 68010", {0x0E50, 0x0000}, 1, 4, 0},
        // Line F: every opcode raises the line-F exception without FPU groups.
        {"FPU command word, 68020", {0xF200, 0x0000}, 2, 11, 0},
        {"MOVE16, 68020", {0xF620, 0x9000}, 2, 11, 0},
        {"MOVE16, 68020+FPU", {0xF620, 0x9000}, 3, 11, 0},
        {"MOVE16, 68040", {0xF620, 0x9000}, 4, -1, CODE + 4},
        {"CINVA both caches, 68020+FPU", {0xF4D8}, 3, 11, 0},
        {"CINVA both caches, 68040", {0xF4D8}, 4, -1, CODE + 2},
        {"CPUSHL, 68040", {0xF4E8}, 4, -1, CODE + 2},
        {"PFLUSHA, 68020", {0xF518}, 2, 11, 0},
        {"PFLUSHA, 68040", {0xF518}, 4, -1, CODE + 2},
        // BKPT, CALLM and RTM are illegal instructions on the 68020-and-up tables too.
        {"BKPT #3, 68020", {0x484B}, 2, 4, 0},
        {"CALLM #0,(A0), 68020", {0x06D0, 0x0000}, 2, 4, 0},
        {"RTM D0, 68040", {0x06C0}, 4, 4, 0},
        // The 68020's other additions are illegal on the 68000 and 68010 tables.
        {"TST.W A0, 68010", {0x4A48}, 1, 4, 0},
        {"TST.B #imm, 68000", {0x4A3C, 0x0001}, 0, 4, 0},
        {"CMPI.W #imm,(d16,PC), 68010", {0x0C7A, 0x0001, 0x0010}, 1, 4, 0},
        {"LINK.L A0, 68010", {0x4808, 0x0000, 0x0000}, 1, 4, 0},
        {"MULU.L D1,D0, 68010", {0x4C01, 0x0000}, 1, 4, 0},
        {"DIVU.L D1,D0, 68000", {0x4C41, 0x0000}, 0, 4, 0},
        {"TRAPT, 68010", {0x50FC}, 1, 4, 0},
        {"CMP2.B (A0),D0, 68010", {0x00D0, 0x0000}, 1, 4, 0},
        {"CAS2.W, 68010", {0x0CFC, 0x8000, 0x9000}, 1, 4, 0},
        {"UNPK D0,D0,#0, 68000", {0x8180, 0x0000}, 0, 4, 0},
        {"BKPT #0, 68010", {0x4848}, 1, 4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(c.cpu);
        code(c.words);
        areg(&m68k, 0) = 0x4000;
        areg(&m68k, 1) = 0x5000;
        step();
        if (c.vector < 0) {
            EXPECT_EQ(guest_pc(&m68k), c.pc_after);
            EXPECT_EQ(areg(&m68k, 7), SSP);
        } else {
            EXPECT_EQ(guest_pc(&m68k), handler_of(c.vector));
            if (c.vector != 3 && c.cpu > 0) {
                // Illegal instruction and line F stack the opcode's own address, format 0.
                EXPECT_EQ(areg(&m68k, 7), SSP - 8);
                EXPECT_EQ(stacked().pc, CODE);
                EXPECT_EQ(stacked().format, 4u * static_cast<uint32_t>(c.vector));
            }
        }
    }
}

TEST(Tables020, EveryPrivilegedGroupInUserModeRaisesVector8AndChangesNothing)
{
    machine(4);
    int checked = 0, added = 0;
    for (const auto &[key, entry] : manifest()) {
        if (key.first != "op_table_040")
            continue;
        const instr &r = instr_table[key.second];
        bool cache = r.mnemonic_id >= M_CINVL && r.mnemonic_id <= M_CPUSHA;
        bool state_frame = r.mnemonic_id == M_FSAVE || r.mnemonic_id == M_FRESTORE;
        const manifest_entry *on_010 = manifest_find("op_table_010", key.second);
        bool was_privileged = on_010 != nullptr && on_010->privileged == 1;
        // Privileged: what the 68010 has privileged, plus MOVES, the cache instructions and
        // the FPU's FSAVE and FRESTORE.
        EXPECT_EQ(entry.privileged == 1, was_privileged || r.mnemonic_id == M_MOVES || cache || state_frame)
            << std::hex << key.second << " " << mnemonic_text(r.mnemonic_id);
        if (entry.privileged != 1)
            continue;
        if (!was_privileged)
            added++;
        SCOPED_TRACE(testing::Message() << std::hex << key.second << " " << mnemonic_text(r.mnemonic_id));
        fresh_registers();
        code({static_cast<uint16_t>(key.second), 0x2700, 0x0000, 0x0000, 0x0000});
        flat_cpu_set_state(&m68k, 0x0015, USP, SSP);
        cpu_regs before = m68k;
        EXPECT_EQ(step(), static_cast<uint32_t>(entry.figure) * 256);
        EXPECT_EQ(guest_pc(&m68k), handler_of(8));
        for (int i = 0; i < 15; i++)
            EXPECT_EQ(m68k.regs[i], before.regs[i]) << "register " << i;
        EXPECT_EQ(m68k.usp, USP);
        EXPECT_EQ(areg(&m68k, 7), SSP - 8);
        frame f = stacked();
        EXPECT_EQ(f.sr, 0x0015u);
        EXPECT_EQ(f.pc, CODE);
        EXPECT_EQ(f.format, 8u * 4);
        checked++;
    }
    // MOVES (21 groups), CINV/CPUSH (20), FSAVE (6) and FRESTORE (8) come on top of the
    // 68010's.
    EXPECT_EQ(added, 21 + 20 + 6 + 8);
    EXPECT_GT(checked, added);
}

TEST(Tables020, BranchesWithDisplacementByte0xFF)
{
    // Bcc.L on the 68020: taken 10, not taken 12 (continuing after the six bytes); the 68000
    // odd byte branch is 12 on both paths.
    const struct {
        int cpu;
        uint16_t opcode;
        uint32_t sr;
        uint32_t pc_after, figure;
    } cases[] = {
        {2, 0x67FF, 0x2704, CODE + 2 + 0x20, 10},
        {2, 0x67FF, 0x2700, CODE + 6, 12},
        {4, 0x66FF, 0x2700, CODE + 2 + 0x20, 10},
        {3, 0x66FF, 0x2704, CODE + 6, 12},
        {0, 0x67FF, 0x2700, CODE + 2, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "cpu " << c.cpu << " " << std::hex << c.opcode << " sr " << c.sr);
        machine(c.cpu, c.sr);
        code({c.opcode, 0x0000, 0x0020});
        EXPECT_EQ(step(), c.figure * 256);
        EXPECT_EQ(guest_pc(&m68k), c.pc_after);
    }
    // An odd 32-bit displacement: address error with the fault address PC + 2 + displacement.
    machine(2);
    code({0x60FF, 0x0000, 0x0021});
    EXPECT_EQ(step(), 12u * 256);
    EXPECT_EQ(guest_pc(&m68k), handler_of(3));
    EXPECT_EQ(exceptions.address_error_info.info_address, CODE + 2 + 0x21);
    EXPECT_EQ(exceptions.address_error_info.info_pc, CODE + 2);
    // BSR.L pushes PC + 6 on every table.
    for (int cpu : {0, 2, 4}) {
        machine(cpu);
        code({0x61FF, 0x0000, 0x0100});
        EXPECT_EQ(step(), 12u * 256);
        EXPECT_EQ(guest_pc(&m68k), CODE + 2 + 0x100);
        EXPECT_EQ(get_long_at(SSP - 4), CODE + 6);
    }
}

// ---- operands in the 68020 extension formats ----

// Registers of the operand cases: A0 the base, D1, D2 and A3 indexes.
constexpr uint32_t A0_VALUE = 0x00102000;
void operand_registers()
{
    areg(&m68k, 0) = A0_VALUE;
    dreg(&m68k, 1) = 0x00000003;
    dreg(&m68k, 2) = 0xFFFFFFFE;
    areg(&m68k, 3) = 0x00000010;
}
// Pointer cells that the memory-indirect cases read.
void operand_pointers()
{
    put_long(A0_VALUE + 0x40 + 12, 0x00150000);   // pre-indexed: at base + bd + index
    put_long(A0_VALUE + 0x40, 0x00170000);        // post-indexed: at base + bd
    put_long(0x2FFE, 0x00190000);                 // base suppressed: at bd + index
    put_long(A0_VALUE + 0x100, 0x001A0010);       // index suppressed
}

struct operand_case {
    const char *what;
    uint16_t ext;
    std::vector<uint16_t> displacements;   // the words after the extension word
    bool pc_form;                          // (d8/bd,PC,Xn) rather than (d8/bd,A0,Xn)
    bool pc_relative;                      // the address is relative to the extension word
    uint32_t address;
};

const std::vector<operand_case> &operand_cases()
{
    static const std::vector<operand_case> cases = {
        // Brief format: D1.W scaled by 4, displacement 0x10.
        {"brief, scale 4", 0x1410, {}, false, false, A0_VALUE + 0x10 + 12},
        // Brief format: A3.L scaled by 8, displacement -16.
        {"brief, long index, scale 8, negative d8", 0xBEF0, {}, false, false, A0_VALUE - 16 + 0x80},
        // Full format: word base displacement -128, D1.W scaled by 2, no indirection.
        {"full, word bd", 0x1320, {0xFF80}, false, false, A0_VALUE - 128 + 6},
        // Word bd 0x40, long od 0x12345, pre-indexed (D1.W*4) memory indirect.
        {"full, pre-indexed, word bd, long od", 0x1523, {0x0040, 0x0001, 0x2345}, false, false, 0x00150000 + 0x12345},
        // The same post-indexed: the index is added after the pointer is read.
        {"full, post-indexed, word bd, long od", 0x1527, {0x0040, 0x0001, 0x2345}, false, false,
         0x00170000 + 12 + 0x12345},
        // Base and index suppressed, long bd, no indirection: exactly the long.
        {"full, base and index suppressed, long bd", 0x01F0, {0x00AB, 0xCDEF}, false, false, 0x00ABCDEF},
        // Base suppressed, D2.L index, word bd, memory indirect without outer displacement.
        {"full, base suppressed, indirect, null od", 0x29A1, {0x3000}, false, false, 0x00190000},
        // Index suppressed, long bd, word od -4, memory indirect.
        {"full, index suppressed, long bd, word od", 0x0172, {0x0000, 0x0100, 0xFFFC}, false, false, 0x001A0010 - 4},
        // Null base displacement (size 1), D1.W unscaled.
        {"full, null bd", 0x1110, {}, false, false, A0_VALUE + 3},
        // PC-relative brief: D1.W*2 + 4 from the extension word.
        {"PC brief, scale 2", 0x1204, {}, true, true, 4 + 6},
        // PC-relative full with a word bd.
        {"PC full, word bd", 0x1120, {0x0100}, true, true, 0x100 + 3},
        // PC-relative with the base suppressed: the PC takes no part.
        {"PC full, base suppressed, long bd", 0x11B0, {0x0012, 0x0000}, true, false, 0x00120003},
    };
    return cases;
}

// Instructions that carry the operand: the words before the extension word, and what the
// operand's address does.
enum carrier_kind { LEA_A2, MOVE_TO_D7, CMPI_W, ADDI_L, MOVE_FROM_D6, BTST_IMM };
struct carrier {
    const char *what;
    carrier_kind kind;
    uint16_t opcode_an, opcode_pc;   // 0: no such form
    std::vector<uint16_t> before;
    uint32_t figure;
};

const std::vector<carrier> &carriers()
{
    static const std::vector<carrier> c = {
        {"LEA <ea>,A2", LEA_A2, 0x45F0, 0x45FB, {}, 8},
        {"MOVE.L <ea>,D7", MOVE_TO_D7, 0x2E30, 0x2E3B, {}, 18},
        {"CMPI.W #0x5A5A,<ea>", CMPI_W, 0x0C70, 0x0C7B, {0x5A5A}, 18},
        {"ADDI.L #0x10001,<ea>", ADDI_L, 0x06B0, 0, {0x0001, 0x0001}, 34},
        {"MOVE.L D6,<ea>", MOVE_FROM_D6, 0x2186, 0, {}, 18},
        {"BTST #12,<ea>", BTST_IMM, 0x0830, 0x083B, {0x000C}, 18},
    };
    return c;
}

TEST(FullExtension, OperandTableAgainstTheDecoder)
{
    // The table itself, through the decoder alone: address and words consumed.
    machine(2);
    operand_registers();
    operand_pointers();
    for (const auto &oc : operand_cases()) {
        SCOPED_TRACE(oc.what);
        std::vector<uint16_t> words = oc.displacements;
        words.push_back(0x4E71);
        code(words);
        uint32_t base = oc.pc_relative ? CODE - 2 : A0_VALUE;
        uint32_t ea = ea_full_extension(&m68k, base, oc.ext);
        EXPECT_EQ(ea, oc.pc_relative ? CODE - 2 + oc.address : oc.address);
        EXPECT_EQ(guest_pc(&m68k), CODE + 2 * static_cast<uint32_t>(oc.displacements.size()));
    }
}

TEST(FullExtension, OperandTableThroughHandlers)
{
    for (int cpu : {2, 3, 4}) {
        machine(cpu);
        for (const auto &ca : carriers())
            for (const auto &oc : operand_cases()) {
                uint16_t opcode = oc.pc_form ? ca.opcode_pc : ca.opcode_an;
                if (opcode == 0)
                    continue;
                SCOPED_TRACE(testing::Message() << "cpu " << cpu << ", " << ca.what << ", " << oc.what);
                fresh_registers();
                flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
                operand_registers();
                operand_pointers();
                std::vector<uint16_t> words = {opcode};
                words.insert(words.end(), ca.before.begin(), ca.before.end());
                uint32_t ext_address = CODE + 2 * static_cast<uint32_t>(words.size());
                words.push_back(oc.ext);
                words.insert(words.end(), oc.displacements.begin(), oc.displacements.end());
                uint32_t next = CODE + 2 * static_cast<uint32_t>(words.size());
                words.push_back(0x4E71);
                code(words);
                uint32_t ea = oc.pc_relative ? ext_address + oc.address : oc.address;
                put_long(ea, 0x5A5A1234);
                dreg(&m68k, 6) = 0xC0FFEE11;
                dreg(&m68k, 7) = 0;
                log_accesses();
                EXPECT_EQ(step(), ca.figure * 256);
                const accesses_t got = accesses;
                EXPECT_EQ(guest_pc(&m68k), next);
                switch (ca.kind) {
                case LEA_A2: EXPECT_EQ(areg(&m68k, 2), ea); break;
                case MOVE_TO_D7: EXPECT_EQ(dreg(&m68k, 7), 0x5A5A1234u); break;
                case CMPI_W: EXPECT_EQ(flags(), Z); break;
                case ADDI_L: EXPECT_EQ(get_long_at(ea), 0x5A5B1235u); break;
                case MOVE_FROM_D6: EXPECT_EQ(get_long_at(ea), 0xC0FFEE11u); break;
                case BTST_IMM: EXPECT_EQ(flags(), 0u); break;   // bit 4 of 0x5A is set
                }
                // The pointer cells are read, never written.
                EXPECT_EQ(get_long_at(A0_VALUE + 0x40), 0x00170000u);
                // The memory-indirect pointer first, then the operand: one read, one write
                // or both in that order at the operand's size.
                bool indirect = (oc.ext & 0x100) != 0 && (oc.ext & 3) != 0;
                accesses_t want;
                if (indirect)
                    want.push_back({'r', 4, 0, 0});
                switch (ca.kind) {
                case LEA_A2: break;
                case MOVE_TO_D7: want.push_back({'r', 4, ea, 0x5A5A1234}); break;
                case CMPI_W: want.push_back({'r', 2, ea, 0x5A5A}); break;
                case ADDI_L:
                    want.push_back({'r', 4, ea, 0x5A5A1234});
                    want.push_back({'w', 4, ea, 0x5A5B1235});
                    break;
                case MOVE_FROM_D6: want.push_back({'w', 4, ea, 0xC0FFEE11}); break;
                case BTST_IMM: want.push_back({'r', 1, ea, 0x5A}); break;
                }
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = indirect ? 1 : 0; i < want.size(); i++)
                    EXPECT_EQ(got[i], want[i]) << i;
            }
    }
}

TEST(FullExtension, PcRelativeBehindAnImmediateTakesTheExtensionWordsAddress)
{
    // CMPI.W #0x1234,(d8,PC,D1.W): the extension word is at CODE + 4; with d8 = 0x10 and D1 = 0
    // the operand is at CODE + 4 + 0x10, not CODE + 2 + 0x10 or CODE + 0x10.
    machine(2);
    code({0x0C7B, 0x1234, 0x1010, 0x4E71});
    dreg(&m68k, 1) = 0;
    flat_ram_put_word(CODE + 0x10, 0x1111);
    flat_ram_put_word(CODE + 0x12, 0x2222);
    flat_ram_put_word(CODE + 0x14, 0x1234);
    EXPECT_EQ(step(), 18u * 256);
    EXPECT_EQ(flags(), Z);
    EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    // BTST #n,(bd,PC,Xn) full format, word bd: the base is again the extension word's address.
    machine(2);
    code({0x083B, 0x0000, 0x1120, 0x0020, 0x4E71});
    dreg(&m68k, 1) = 0;
    put_byte(CODE + 4 + 0x20, 0x01);
    EXPECT_EQ(step(), 18u * 256);
    EXPECT_EQ(flags(), 0u);
    EXPECT_EQ(guest_pc(&m68k), CODE + 8);
}

TEST(FullExtension, PostIndexedWordBaseLongOuterEndsTenBytesOn)
{
    // TST.L ([0x40,A0],D1.W*4,0x12345): opcode, extension, bd, od.L = 10 bytes.
    machine(2);
    operand_registers();
    operand_pointers();
    code({0x4AB0, 0x1527, 0x0040, 0x0001, 0x2345, 0x4E71});
    put_long(0x00170000 + 12 + 0x12345, 0x80000000);
    EXPECT_EQ(step(), 18u * 256);
    EXPECT_EQ(flags(), N);
    EXPECT_EQ(guest_pc(&m68k), CODE + 10);
}

// A bank that maps a second bank in its place on the first read: the write of a
// read-modify-write instruction must look the bank up again and go to the new one.
mem_bank remap_bank, sink_bank;
accesses_t remap_writes, sink_writes;
constexpr int REMAP_SLOT = 0x50;
uint32_t remap_read(uint32_t)
{
    map_bank_slot(REMAP_SLOT, &sink_bank);
    return 0x11111111;
}
uint32_t remap_read16(uint32_t a) { return remap_read(a) & 0xFFFF; }
uint32_t remap_read8(uint32_t a) { return remap_read(a) & 0xFF; }
void remap_lput(uint32_t a, uint32_t v) { remap_writes.push_back({'w', 4, a, v}); }
void remap_wput(uint32_t a, uint32_t v) { remap_writes.push_back({'w', 2, a, v & 0xFFFF}); }
void remap_bput(uint32_t a, uint32_t v) { remap_writes.push_back({'w', 1, a, v & 0xFF}); }
uint32_t sink_read(uint32_t) { return 0; }
void sink_lput(uint32_t a, uint32_t v) { sink_writes.push_back({'w', 4, a, v}); }
void sink_wput(uint32_t a, uint32_t v) { sink_writes.push_back({'w', 2, a, v & 0xFFFF}); }
void sink_bput(uint32_t a, uint32_t v) { sink_writes.push_back({'w', 1, a, v & 0xFF}); }

TEST(FullExtension, ReadModifyWriteLooksTheBankUpAgainForTheWrite)
{
    constexpr uint32_t R = REMAP_SLOT << 16;
    const struct {
        const char *what;
        std::vector<uint16_t> words;
        bank_access write;
    } cases[] = {
        {"ADDI.L #1,(0,A0,D1.W)", {0x06B0, 0x0000, 0x0001, 0x1000}, {'w', 4, R, 0x11111112}},
        {"NOT.W (0x10,A0,D1.W) full format", {0x4670, 0x1120, 0x0010}, {'w', 2, R + 0x10, 0xEEEE}},
        {"TAS (0,A0,D1.W)", {0x4AF0, 0x1000}, {'w', 1, R, 0x91}},
        {"BCHG #0,(0,A0,D1.W)", {0x0870, 0x0000, 0x1000}, {'w', 1, R, 0x10}},
        {"CAS.L D1,D2,(A0) match", {0x0ED0, 0x0081}, {'w', 4, R, 0x22222222}},
        {"CAS.W D1,D2,(0,A0,D3.W) match", {0x0CF0, 0x0081, 0x3000}, {'w', 2, R, 0x2222}},
        {"BFSET (A0){4:8}", {0xEED0, 0x0108}, {'w', 4, R, 0x1FF11111}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        remap_bank = *bank_table[0];
        remap_bank.lget = remap_read;
        remap_bank.wget = remap_read16;
        remap_bank.bget = remap_read8;
        remap_bank.lput = remap_lput;
        remap_bank.wput = remap_wput;
        remap_bank.bput = remap_bput;
        sink_bank = remap_bank;
        sink_bank.lget = sink_bank.wget = sink_bank.bget = sink_read;
        sink_bank.lput = sink_lput;
        sink_bank.wput = sink_wput;
        sink_bank.bput = sink_bput;
        map_bank_slot(REMAP_SLOT, &remap_bank);
        remap_writes.clear();
        sink_writes.clear();
        code(c.words);
        areg(&m68k, 0) = R;
        bool cas = c.words[0] == 0x0ED0 || c.words[0] == 0x0CF0;
        dreg(&m68k, 1) = cas ? 0x11111111 : 0x11110000;   // Dc of CAS, else an index D1.W of 0
        dreg(&m68k, 2) = 0x22222222;
        dreg(&m68k, 3) = 0;
        step();
        EXPECT_EQ(remap_writes, accesses_t{});
        EXPECT_EQ(sink_writes, accesses_t{c.write});
    }
}

// Instructions of the 68000 with an operand in the full format: what each reads and
// writes, the registers it leaves, the PC after the displacement words and its figure.
// A0 = 0x4000, A1 = 0x5000, D2 = 2; the long at 0x4010 points at 0x6000.
struct indexed_case {
    const char *what;
    std::vector<uint16_t> words;
    std::function<void()> setup;
    accesses_t want;
    std::function<void()> check;
    uint32_t figure, length;   // length 0: an exception was taken
};

TEST(IndexedForms, InstructionsOfThe68000ThroughTheFullFormat)
{
    // ([0x10,A0]) with a word bd and no index: extension 0x0161, bd 0x0010.
    const std::vector<indexed_case> cases = {
        {"MOVEM.L ([0x10,A0]),D0/D1: address computed once", {0x4CF0, 0x0003, 0x0161, 0x0010},
         [] { put_long(0x6000, 0x11111111); put_long(0x6004, 0x22222222); },
         {{'r', 4, 0x4010, 0x6000}, {'r', 4, 0x6000, 0x11111111}, {'r', 4, 0x6004, 0x22222222}},
         [] {
             EXPECT_EQ(dreg(&m68k, 0), 0x11111111u);
             EXPECT_EQ(dreg(&m68k, 1), 0x22222222u);
         },
         14, 8},
        {"MOVEM.W (4,A0,D2.W*4),D0/A3 sign-extends both", {0x4CB0, 0x0801, 0x2404},
         [] { put_word(0x400C, 0x8001); put_word(0x400E, 0x7FFF); },
         {{'r', 2, 0x400C, 0x8001}, {'r', 2, 0x400E, 0x7FFF}},
         [] {
             EXPECT_EQ(dreg(&m68k, 0), 0xFFFF8001u);
             EXPECT_EQ(areg(&m68k, 3), 0x00007FFFu);
         },
         14, 6},
        {"MOVEM.W with an empty mask reads nothing", {0x4CB0, 0x0000, 0x2404}, [] {}, {}, [] {}, 14, 6},
        {"MOVEM.L D0/A1,([0x10,A0]) writes ascending", {0x48F0, 0x0201, 0x0161, 0x0010}, [] {},
         {{'r', 4, 0x4010, 0x6000}, {'w', 4, 0x6000, 0x01010101}, {'w', 4, 0x6004, 0x5000}}, [] {}, 14, 8},
        {"ST ([0x10,A0]) writes without reading", {0x50F0, 0x0161, 0x0010}, [] {},
         {{'r', 4, 0x4010, 0x6000}, {'w', 1, 0x6000, 0xFF}}, [] {}, 14, 6},
        {"CLR.L (0x100,A0,D2.L) full, word bd", {0x42B0, 0x2920, 0x0100}, [] {}, {{'w', 4, 0x4102, 0}},
         [] { EXPECT_EQ(m68k.cc_flags & NZVC, Z); }, 18, 6},
        {"PEA ([0x10,A0],D2.W*8,-2)", {0x4870, 0x2726, 0x0010, 0xFFFE}, [] {},
         {{'r', 4, 0x4010, 0x6000}, {'w', 4, SSP - 4, 0x6000 + 16 - 2}},
         [] { EXPECT_EQ(areg(&m68k, 7), SSP - 4); }, 16, 8},
        {"BTST D3,(0,A0,D2.W) with D3 = 15 tests bit 7", {0x0730, 0x2000}, [] { put_byte(0x4002, 0x80); },
         {{'r', 1, 0x4002, 0x80}}, [] { EXPECT_EQ(m68k.cc_flags & Z, 0u); }, 14, 4},
        {"BCLR #9,([0x10,A0]) clears bit 1", {0x08B0, 0x0009, 0x0161, 0x0010}, [] { put_byte(0x6000, 0xFF); },
         {{'r', 4, 0x4010, 0x6000}, {'r', 1, 0x6000, 0xFF}, {'w', 1, 0x6000, 0xFD}}, [] {}, 22, 8},
        {"MOVE.W (0,A0,D2.W),D0 keeps the high word", {0x3030, 0x2000}, [] { put_word(0x4002, 0x8000); },
         {{'r', 2, 0x4002, 0x8000}}, [] { EXPECT_EQ(dreg(&m68k, 0), 0x01018000u); }, 14, 4},
        {"MOVEA.W (0,A0,D2.W),A2 sign-extends", {0x3470, 0x2000}, [] { put_word(0x4002, 0x8000); },
         {{'r', 2, 0x4002, 0x8000}}, [] { EXPECT_EQ(areg(&m68k, 2), 0xFFFF8000u); }, 14, 4},
        {"MOVE.W (A0)+,(0,A1,A0.L): the index sees the stepped A0", {0x3398, 0x8800},
         [] { put_word(0x4000, 0x1234); }, {{'r', 2, 0x4000, 0x1234}, {'w', 2, 0x5000 + 0x4002, 0x1234}},
         [] { EXPECT_EQ(areg(&m68k, 0), 0x4002u); }, 18, 4},
        {"MOVE.L -(A0),([A0]): the pointer is read at the new A0", {0x21A0, 0x0151},
         [] { put_long(0x3FFC, 0x7000); }, {{'r', 4, 0x3FFC, 0x7000}, {'r', 4, 0x3FFC, 0x7000}, {'w', 4, 0x7000, 0x7000}},
         [] { EXPECT_EQ(areg(&m68k, 0), 0x3FFCu); }, 28, 4},
        {"DIVS.W (0,A0,D2.W),D4 of 0x80000000 by -1 overflows", {0x89F0, 0x2000}, [] { put_word(0x4002, 0xFFFF); },
         {{'r', 2, 0x4002, 0xFFFF}},
         [] {
             EXPECT_EQ(dreg(&m68k, 4), 0x80000000u);
             EXPECT_EQ(m68k.cc_flags & NZVC, N | V);
         },
         152, 4},
        {"DIVU.W ([0x10,A0]),D4 by zero", {0x88F0, 0x0161, 0x0010}, [] { put_word(0x6000, 0); },
         {{'r', 4, 0x4010, 0x6000}, {'r', 2, 0x6000, 0}},
         [] {
             ASSERT_EQ(guest_pc(&m68k), handler_of(5));
             EXPECT_EQ(stacked().pc, CODE + 6);
             EXPECT_EQ(stacked().third, CODE);
             EXPECT_EQ(stacked().sr & 0x0F, 0x0Au);   // N and V
             EXPECT_EQ(dreg(&m68k, 4), 0x80000000u);
         },
         120, 0},
        {"CHK.W (0,A0,D2.W),D5 negative against a negative bound", {0x4BB0, 0x2000}, [] { put_word(0x4002, 0xFFF0); },
         {{'r', 2, 0x4002, 0xFFF0}},
         [] {
             ASSERT_EQ(guest_pc(&m68k), handler_of(6));
             EXPECT_EQ(stacked().pc, CODE + 4);
             EXPECT_EQ(stacked().third, CODE);
             EXPECT_EQ(stacked().sr & 0x08, 0x08u);
         },
         14, 0},
        {"MOVE.W (4,PC,D2.W),(0,A1,D2.W): the source's base is its extension word", {0x33BB, 0x2004, 0x2000},
         [] { put_word(CODE + 2 + 4 + 2, 0xABCD); }, {{'r', 2, CODE + 8, 0xABCD}, {'w', 2, 0x5002, 0xABCD}},
         [] {}, 24, 6},
        {"MOVE.L #imm,(0x100,A1,D2.W): the extension word follows the immediate",
         {0x23BC, 0x1234, 0x5678, 0x2120, 0x0100}, [] {}, {{'w', 4, 0x5102, 0x12345678}}, [] {}, 26, 10},
        {"MOVE.B #imm,(1,A1,D2.W)", {0x13BC, 0xFF80, 0x2001}, [] {}, {{'w', 1, 0x5003, 0x80}},
         [] { EXPECT_EQ(m68k.cc_flags & NZVC, N); }, 22, 6},
        {"MOVE SR,(0,A0,D2.W) in supervisor mode", {0x40F0, 0x2000}, [] {}, {{'w', 2, 0x4002, 0x2700}}, [] {}, 14, 4},
        {"MOVE (0,A0,D2.W),CCR", {0x44F0, 0x2000}, [] { put_word(0x4002, 0xFF1F); }, {{'r', 2, 0x4002, 0xFF1F}},
         [] {
             pack_status_register(&m68k);
             EXPECT_EQ(m68k.sr, 0x271Fu);
         },
         14, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code(c.words);
        areg(&m68k, 0) = 0x4000;
        areg(&m68k, 1) = 0x5000;
        dreg(&m68k, 2) = 2;
        dreg(&m68k, 3) = 15;
        dreg(&m68k, 4) = 0x80000000;
        dreg(&m68k, 5) = 0xFFFF;
        put_long(0x4010, 0x6000);
        c.setup();
        log_accesses();
        EXPECT_EQ(step(), c.figure * 256);
        const accesses_t got = accesses;
        if (c.length != 0) {
            EXPECT_EQ(got, c.want);
            EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
        } else {
            // The frame's writes follow the instruction's own accesses.
            ASSERT_GE(got.size(), c.want.size());
            EXPECT_EQ(accesses_t(got.begin(), got.begin() + static_cast<long>(c.want.size())), c.want);
        }
        c.check();
    }
}

// ---- sequences of the assembled guest program ----

class Sequences : public testing::Test {
protected:
    void SetUp() override
    {
        image_ = load_guest_image("cpu020_sequences");
        ASSERT_FALSE(image_.bytes.empty());
        machine(2);
        copy_to_guest(image_, CODE);
        flat_cpu_set_pc(&m68k, label("move_both"));
    }
    uint32_t label(const char *name)
    {
        auto it = image_.labels.find(name);
        EXPECT_NE(it, image_.labels.end()) << name;
        return it == image_.labels.end() ? 0 : it->second;
    }
    guest_image image_;
};

TEST_F(Sequences, MoveWithBothOperandsInTheFullFormat)
{
    // Source: the pointer at A0 + 0x10, plus D1.L*4, plus 0x12340.
    areg(&m68k, 0) = 0x102000;
    put_long(0x102010, 0x150000);
    dreg(&m68k, 1) = 3;
    put_long(0x150000 + 12 + 0x12340, 0xCAFEF00D);
    // Destination: the pointer at A1 + 0x40000 + D2.W*2 (D2.W = -2), plus 0x44.
    areg(&m68k, 1) = 0x101000;
    dreg(&m68k, 2) = 0x0003FFFE;
    put_long(0x141000 - 4, 0x180000);
    log_accesses();
    EXPECT_EQ(step(), 32u * 256);
    // The source is finished before the destination's pointer is read.
    const accesses_t want = {{'r', 4, 0x102010, 0x150000},
                             {'r', 4, 0x150000 + 12 + 0x12340, 0xCAFEF00D},
                             {'r', 4, 0x141000 - 4, 0x180000},
                             {'w', 4, 0x180044, 0xCAFEF00D}};
    EXPECT_EQ(accesses, want);
    EXPECT_EQ(get_long_at(0x180044), 0xCAFEF00Du);
    EXPECT_EQ(flags(), N);
    EXPECT_EQ(guest_pc(&m68k), label("move_a7"));
}

TEST_F(Sequences, PredecrementedA7IsTheDestinationsBase)
{
    flat_cpu_set_pc(&m68k, label("move_a7"));
    put_byte(SSP - 2, 0x5A);
    put_byte(SSP - 1, 0x77);
    dreg(&m68k, 3) = 0x10;
    EXPECT_EQ(step(), 20u * 256);
    EXPECT_EQ(areg(&m68k, 7), SSP - 2);
    EXPECT_EQ(get_byte(SSP - 2 + 2 + 0x20), 0x5Au);
    EXPECT_EQ(guest_pc(&m68k), label("call"));
}

TEST_F(Sequences, JsrThroughATableReturnsAfterTheWholeInstruction)
{
    flat_cpu_set_pc(&m68k, label("call"));
    dreg(&m68k, 0) = 1;
    dreg(&m68k, 7) = 0;
    EXPECT_EQ(step(), 8u * 256);
    EXPECT_EQ(guest_pc(&m68k), label("routine1"));
    EXPECT_EQ(areg(&m68k, 7), SSP - 4);
    EXPECT_EQ(get_long_at(SSP - 4), label("returned"));
    step();   // MOVEQ
    step();   // RTS
    EXPECT_EQ(dreg(&m68k, 7), 1u);
    EXPECT_EQ(guest_pc(&m68k), label("returned"));
    EXPECT_EQ(areg(&m68k, 7), SSP);
    EXPECT_EQ(step(), 10u * 256);   // BRA.L
    EXPECT_EQ(guest_pc(&m68k), label("far"));
    // JMP (0x100000,A2,D4.L*8) to after_far, the sum wrapping at 32 bits.
    dreg(&m68k, 4) = 2;
    areg(&m68k, 2) = label("after_far") - 0x100000 - 16;
    EXPECT_EQ(step(), 8u * 256);
    EXPECT_EQ(guest_pc(&m68k), label("after_far"));
    EXPECT_EQ(m68k.pc, label("after_far"));
}

// ---- odd targets of the indexed JMP and JSR ----

TEST(IndexedJumps, OddTargetsRaiseTheAddressErrorWithoutPushing)
{
    // A0 = 0x4000, A1 = 0x6000 (holding the pointer 0x4002), D1.W = 1.
    const struct {
        const char *what;
        std::initializer_list<uint16_t> words;
        uint32_t length, target;
        bool jsr;
    } cases[] = {
        {"JSR (2,A0,D1.W)", {0x4EB0, 0x1002}, 4, 0x4003, true},
        {"JSR (0x10,A0,D1.W) full, long bd", {0x4EB0, 0x1130, 0x0000, 0x0010}, 8, 0x4011, true},
        {"JSR ([A1],D1.W) post-indexed, null bd", {0x4EB1, 0x1115}, 4, 0x4003, true},
        {"JMP (2,A0,D1.W)", {0x4EF0, 0x1002}, 4, 0x4003, false},
        {"JMP (0x10,A0,D1.W) full, long bd", {0x4EF0, 0x1130, 0x0000, 0x0010}, 8, 0x4011, false},
        {"JMP (2,PC,D1.W)", {0x4EFB, 0x1002}, 4, CODE + 2 + 2 + 1, false},
    };
    for (int cpu : {2, 4})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << ", " << c.what);
            machine(cpu);
            code(c.words);
            areg(&m68k, 0) = 0x4000;
            areg(&m68k, 1) = 0x6000;
            put_long(0x6000, 0x4002);
            dreg(&m68k, 1) = 0xFFFF0001;
            EXPECT_EQ(step(), 8u * 256);
            EXPECT_EQ(guest_pc(&m68k), handler_of(3));
            EXPECT_EQ(exceptions.address_error_info.info_address, c.target);
            EXPECT_EQ(exceptions.address_error_info.info_instruction, 1u);
            // JSR passes its return address; JMP the address after the whole instruction
            // plus 6.
            EXPECT_EQ(exceptions.address_error_info.info_pc, c.jsr ? CODE + c.length : CODE + c.length + 6);
            // Nothing pushed before the address error frame: the 68020 frame is format B
            // (92 bytes), the 68040 frame format 2 (12 bytes).
            EXPECT_EQ(areg(&m68k, 7), SSP - (cpu == 4 ? 12 : 92));
            // pc_host stays past the whole instruction, so the frame stacks that address.
            EXPECT_EQ(stacked().pc, CODE + c.length);
        }
}

TEST(IndexedJumps, JsrEvenTargetPushesTheAddressAfterTheDisplacements)
{
    // JSR ([0x100,A0],D1.W*2,0x20): pointer at A0 + 0x100, then + 2 + 0x20. 8 bytes long.
    machine(2);
    code({0x4EB0, 0x1326, 0x0100, 0x0020});
    areg(&m68k, 0) = 0x4000;
    put_long(0x4100, 0x8000);
    dreg(&m68k, 1) = 1;
    EXPECT_EQ(step(), 8u * 256);
    EXPECT_EQ(guest_pc(&m68k), 0x8022u);
    EXPECT_EQ(m68k.pc, 0x8022u);
    EXPECT_EQ(areg(&m68k, 7), SSP - 4);
    EXPECT_EQ(get_long_at(SSP - 4), CODE + 8);
}

// ---- figures ----

bool indexed_mode(int mode) { return mode == Ad8r || mode == PC8r; }

// Part of the 68020-only indexed figures: (d16,An) form + 2, MOVES + 4.
int indexed_020_figure(const instr &r)
{
    switch (r.mnemonic_id) {
    case M_CHK2: return 14;
    case M_CAS: return r.size == 2 ? 30 : 22;
    case M_MOVES: return r.size == 2 ? 36 : 28;
    case M_MULL: case M_DIVL: return 22;
    case M_BFTST: case M_BFEXTU: case M_BFCHG: case M_BFEXTS: case M_BFCLR: case M_BFFFO:
    case M_BFSET: case M_BFINS: return 14;
    default: return -1;
    }
}

// The same instruction's leader with the indexed operand replaced by (d16,An) or (d16,PC).
uint32_t d16_form(uint32_t leader)
{
    return (leader & 0x38) == 0x30 ? (leader & ~0x38u) | 0x28 : (leader & ~0x3Fu) | 0x3A;
}

TEST(Figures020, IndexedHandlersMatchTheBriefForms)
{
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(2);
    }
    int indexed = 0, from_brief = 0;
    for (const auto &[key, entry] : manifest()) {
        if (key.first != "op_table_020")
            continue;
        const instr &r = instr_table[key.second];
        if (r.mnemonic_id == M_CALLM || !(indexed_mode(r.source_mode) || indexed_mode(r.dest_mode)))
            continue;
        indexed++;
        SCOPED_TRACE(testing::Message() << std::hex << key.second << " " << mnemonic_text(r.mnemonic_id));
        EXPECT_NE(entry.handler, "insn_placeholder");
        // The three 68020-and-up tables share the handler.
        for (const char *t : {"op_table_020_fpu", "op_table_040"}) {
            const manifest_entry *e = manifest_find(t, key.second);
            ASSERT_NE(e, nullptr) << t;
            EXPECT_EQ(e->handler, entry.handler) << t;
        }
        const manifest_entry *brief = manifest_find("op_table_010", key.second);
        if (brief == nullptr)
            brief = manifest_find("op_table_000", key.second);
        if (brief != nullptr) {
            // A different handler from the brief form's, with the same figure.
            EXPECT_NE(brief->handler, entry.handler);
            EXPECT_EQ(entry.figure, brief->figure);
            from_brief++;
            continue;
        }
        int want = indexed_020_figure(r);
        if (want < 0) {
            // TST and CMPI (d8,PC,Xn): the figure of the (d8,An,Xn) form.
            const manifest_entry *an = manifest_find("op_table_000", (key.second & ~0x3Fu) | 0x30);
            ASSERT_NE(an, nullptr);
            want = an->figure;
        }
        EXPECT_EQ(entry.figure, want);
        const manifest_entry *d16 = manifest_find("op_table_020", d16_form(key.second));
        ASSERT_NE(d16, nullptr) << std::hex << d16_form(key.second);
        EXPECT_EQ(entry.figure, d16->figure + (r.mnemonic_id == M_MOVES ? 4 : 2));
    }
    // The 284 handlers of the indexed family and BFINS's own (d8,An,Xn) handler; besides
    // the 27 68020-only ones and six of TST and CMPI, they replace brief forms.
    EXPECT_EQ(indexed, 285);
    EXPECT_EQ(from_brief, 285 - 28 - 6);
}

// Figures of the groups that only the 68020-and-up tables hold (FPU groups aside).
int ea_cost(int mode, int size)   // extension words and one read
{
    int data = size == 2 ? 8 : 4;
    switch (mode) {
    case Dreg: case Areg: return 0;
    case Aind: case Aipi: return data;
    case Apdi: return data + 2;
    case Ad16: case absw: case PC16: return 4 + data;
    case absl: return 8 + data;
    case Immd: return size == 0 ? 8 : size == 1 ? 4 : 8;
    default: return -1000;
    }
}
int ea_words(int mode)   // extension-word cycles only
{
    switch (mode) {
    case Ad16: case absw: case PC16: return 4;
    case absl: return 8;
    default: return 0;
    }
}

// The addressing mode of an opcode's effective-address field (bits 5-0).
int mode_of(uint32_t op)
{
    static const int mode7[] = {absw, absl, PC16, PC8r, Immd};
    int m = (op >> 3) & 7, r = op & 7;
    return m < 7 ? m : r < 5 ? mode7[r] : -1;
}

int only_020_figure(uint32_t leader)
{
    const instr &r = instr_table[leader];
    int mode = mode_of(leader), sz = r.size;
    switch (r.mnemonic_id) {
    case M_CALLM: case M_RTM: case M_BKPT: return 4;
    case M_CAS2: return 12;
    case M_CAS: return 8 + ea_cost(mode, sz) + (sz == 2 ? 8 : 4);
    case M_CHK2: return 8 + ea_words(mode);
    case M_MOVES: return 8 + 2 * ((mode == Apdi ? 2 : ea_words(mode)) + (sz == 2 ? 8 : 4));
    case M_BFTST: case M_BFEXTU: case M_BFCHG: case M_BFEXTS: case M_BFCLR: case M_BFFFO:
    case M_BFSET: case M_BFINS: return mode == Ad8r ? 14 : 8 + ea_words(mode);
    case M_MULL: case M_DIVL: return 8 + ea_cost(mode, 2);
    case M_TRAPCC: return (leader & 7) == 2 ? 8 : (leader & 7) == 3 ? 12 : 4;
    case M_PACK: case M_UNPK: return 8;
    case M_LINK: return 20;
    case M_TST: return 4 + ea_cost(mode, (leader >> 6) & 3);
    case M_CMP:   // CMPI with a PC-relative destination
        return (leader & 0xFF00) == 0x0C00 ? 4 + ea_cost(Immd, (leader >> 6) & 3) + ea_cost(mode, (leader >> 6) & 3)
                                           : -1;
    case M_CINVL: case M_CINVP: case M_CINVA: case M_CPUSHL: case M_CPUSHP: case M_CPUSHA: return 4;
    case M_MMUOP: return 4;
    case M_MOVE16: return (leader & 0xFFF8) == 0xF620 ? 8 : 12;
    default: return -1;
    }
}

TEST(Figures020, GroupsOnlyThe020TablesHold)
{
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(4);
    }
    int checked = 0;
    for (const auto &[key, entry] : manifest()) {
        if (key.first != "op_table_040" || manifest_find("op_table_010", key.second) != nullptr)
            continue;
        const instr &r = instr_table[key.second];
        if (r.mnemonic_id >= M_FPP && r.mnemonic_id <= M_FRESTORE)
            continue;
        if ((indexed_mode(r.source_mode) || indexed_mode(r.dest_mode)) && r.mnemonic_id != M_CALLM &&
            r.mnemonic_id != M_BFINS)
            continue;   // the indexed family: above
        SCOPED_TRACE(testing::Message() << std::hex << key.second << " " << mnemonic_text(r.mnemonic_id));
        int want = only_020_figure(key.second);
        ASSERT_NE(want, -1);
        EXPECT_EQ(entry.figure, want);
        checked++;
    }
    // 223 groups the 68020 adds, less the 33 indexed ones of the family (27 68020-only,
    // three each of TST and CMPI), plus the 26 records of the 68040.
    EXPECT_EQ(checked, 223 - 33 + 26);
}

TEST(Figures020, ExamplesOfTheClassTables)
{
    const struct {
        uint16_t leader;
        int figure;
    } cases[] = {
        {0x0ED0, 24},   // CAS.L Dc,Du,(An)
        {0x0AE0, 18},   // CAS.B -(An)
        {0x0EF9, 32},   // CAS.L abs.L
        {0x0CFC, 12},   // CAS2.W
        {0x00D0, 8},    // CMP2.B (An),Rn
        {0x04F9, 16},   // CMP2.L abs.L
        {0x0E10, 16},   // MOVES.B (An)
        {0x0E60, 20},   // MOVES.W -(An)
        {0x0EA8, 32},   // MOVES.L (d16,An)
        {0x0EB9, 40},   // MOVES.L abs.L
        {0x4C00, 8},    // MULU.L Dn,Dl
        {0x4C7C, 16},   // DIVU.L #imm,Dq
        {0x4C39, 24},   // MULU.L abs.L
        {0x4A3C, 12},   // TST.B #imm
        {0x4A88, 4},    // TST.L An
        {0xE8C0, 8},    // BFTST Dn
        {0xEFF9, 16},   // BFINS abs.L
        {0xEFF0, 14},   // BFINS (d8,An,Xn)
        {0x4808, 20},   // LINK.L
        {0x8148, 8},    // PACK -(Ay),-(Ax)
        {0x50FA, 8},    // TRAPT.W
        {0x51FB, 12},   // TRAPF.L
        {0x5EFC, 4},    // TRAPGT
        {0xF620, 8},    // MOVE16 (Ax)+,(Ay)+
        {0xF600, 12},   // MOVE16 (Ay)+,abs.L
        {0x0CB0, 26},   // CMPI.L #imm,(d8,An,Xn)
        {0xB0BB, 18},   // CMP.L (d8,PC,Xn),Dn
        {0x41B0, 14},   // CHK.W (d8,An,Xn),Dn
    };
    for (const auto &c : cases) {
        const manifest_entry *e = manifest_find("op_table_040", c.leader);
        ASSERT_NE(e, nullptr) << std::hex << c.leader;
        EXPECT_EQ(e->figure, c.figure) << std::hex << c.leader;
    }
}

TEST(Figures020, CommonGroupsKeepTheirFiguresAcrossTables)
{
    // A leader of the 68010 table that the 68020 table holds as well has the same figure,
    // but for the 15 Bcc/BRA opcodes with displacement byte 0xFF (an odd byte branch of 12
    // there, a long branch taking 10 here).
    int differing = 0, common = 0;
    for (const auto &[key, entry] : manifest()) {
        if (key.first != "op_table_010")
            continue;
        const manifest_entry *e = manifest_find("op_table_020", key.second);
        ASSERT_NE(e, nullptr) << std::hex << key.second;
        common++;
        if (e->figure != entry.figure) {
            EXPECT_EQ(key.second & 0xF0FF, 0x60FFu) << std::hex << key.second;
            differing++;
        }
    }
    EXPECT_EQ(common, 1577);
    EXPECT_EQ(differing, 15);
}

} // namespace
