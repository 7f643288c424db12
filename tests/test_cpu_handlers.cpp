// Case tables for the generic handlers of the 68000 and 68010 tables: what the reference
// data cannot show (privilege, the 68010 forms, table-specific branches, A7 byte steps,
// same-register moves) and the generated figures against the instruction classes' tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "newcpu.h"
#include "readcpu.h"
#include "support.h"
#include "flat_ram.h"
#include "handler_test_support.h"

namespace {

using namespace handler_test;

const char *table_of(int cpu) { return cpu == 0 ? "op_table_000" : "op_table_010"; }

// ---- privilege ----

TEST(Privilege, EveryPrivilegedGroupInUserModeRaisesVector8AndChangesNothing)
{
    for (int cpu : {0, 1}) {
        machine(cpu);
        int checked = 0;
        for (uint32_t op = 0; op < 65536; op++) {
            const instr &rec = instr_table[op];
            if (rec.mnemonic_id == 0 || static_cast<int>(rec.min_cpu_level) > cpu)
                continue;
            auto it = manifest().find({table_of(cpu), leader_of(op)});
            ASSERT_NE(it, manifest().end()) << std::hex << op;
            if (it->second.privileged != 1)
                continue;
            fresh_registers();
            code({static_cast<uint16_t>(op), 0x2700, 0x0000, 0x0000});
            flat_cpu_set_state(&m68k, 0x0015, USP, SSP);
            cpu_regs before = m68k;
            uint32_t figure = flat_cpu_step(&m68k);
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " opcode " << std::hex << op);
            EXPECT_EQ(guest_pc(&m68k), handler_of(8));
            EXPECT_EQ(figure, static_cast<uint32_t>(it->second.figure) * 256);
            for (int i = 0; i < 15; i++)
                EXPECT_EQ(m68k.regs[i], before.regs[i]) << "register " << i;
            EXPECT_EQ(m68k.usp, USP);
            uint32_t frame = cpu == 0 ? SSP - 6 : SSP - 8;
            EXPECT_EQ(areg(&m68k, 7), frame);
            EXPECT_EQ(flat_ram_get_word(frame), 0x0015u);
            EXPECT_EQ(get_long_at(frame + 2), CODE);
            if (cpu == 1) {
                EXPECT_EQ(flat_ram_get_word(frame + 6), 0x0020u);
            }
            checked++;
        }
        // RTE, STOP, RESET 3; MOVE An,USP and MOVE USP,An 16; ORI/ANDI/EORI to SR 3; MOVE to
        // SR 53 (six register modes of 8 opcodes, five of 1). The 68010 adds MOVE from SR 50
        // (six register modes, abs.W, abs.L) and MOVEC 2.
        EXPECT_EQ(checked, cpu == 0 ? 75 : 127);
    }
}

TEST(Privilege, MoveFromSrIsFreeOn68000AndPrivilegedOn68010)
{
    const struct {
        int cpu;
        bool traps;
    } cases[] = {{0, false}, {1, true}};
    for (const auto &c : cases) {
        machine(c.cpu);
        code({0x40C0});   // MOVE SR,D0
        flat_cpu_set_state(&m68k, 0x0013, USP, SSP);
        dreg(&m68k, 0) = 0xABCD0000;
        flat_cpu_step(&m68k);
        if (c.traps) {
            EXPECT_EQ(guest_pc(&m68k), handler_of(8));
            EXPECT_EQ(dreg(&m68k, 0), 0xABCD0000u);
        } else {
            EXPECT_EQ(guest_pc(&m68k), CODE + 2);
            EXPECT_EQ(dreg(&m68k, 0), 0xABCD0013u);
        }
    }
}

TEST(MoveFromCcr, On68010ClearsBits8To15AndKeepsTheUpperWord)
{
    machine(1);
    code({0x42C0});   // MOVE CCR,D0
    flat_cpu_set_state(&m68k, 0x001F, USP, SSP);
    dreg(&m68k, 0) = 0x1234FFFF;
    flat_cpu_step(&m68k);
    EXPECT_EQ(dreg(&m68k, 0), 0x1234001Fu);
}

TEST(Movec, On68010MovesVbrAndRejectsControlRegistersItLacks)
{
    machine(1);
    code({0x4E7B, 0x0801, 0x4E7A, 0x1801, 0x4E7A, 0x0002});   // D0->VBR, VBR->D1, CACR->D0
    flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
    dreg(&m68k, 0) = 0x00000400;
    EXPECT_EQ(flat_cpu_step(&m68k), 8u * 256);
    EXPECT_EQ(m68k.vbr, 0x400u);
    EXPECT_EQ(flat_cpu_step(&m68k), 8u * 256);
    EXPECT_EQ(dreg(&m68k, 1), 0x400u);
    EXPECT_EQ(guest_pc(&m68k), CODE + 8);
    m68k.vbr = 0;
    EXPECT_EQ(flat_cpu_step(&m68k), 8u * 256);
    // CACR is a 68020 register: illegal instruction stacked at the MOVEC itself.
    EXPECT_EQ(guest_pc(&m68k), handler_of(4));
    EXPECT_EQ(get_long_at(areg(&m68k, 7) + 2), CODE + 8);
    EXPECT_EQ(dreg(&m68k, 0), 0x400u);
}

// ---- RTE of the 68010 ----

TEST(Rte68010, FrameFormats)
{
    const struct {
        uint16_t format;
        uint32_t a7_after;   // relative to the frame start
        int vector;          // -1: returns to the frame's PC
    } cases[] = {
        {0x0, 8, -1}, {0x2, 12, -1}, {0x8, 58, -1}, {0x9, 20, -1}, {0xA, 32, -1},
        {0xB, 92, -1}, {0x3, 0, 14}, {0x7, 0, 14}, {0xF, 0, 14},
    };
    constexpr uint32_t frame = 0x3000;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        machine(1);
        code({0x4E73});
        flat_cpu_set_state(&m68k, 0x2700, USP, frame);
        flat_ram_put_word(frame, 0x2015);
        put_long(frame + 2, 0x4000);
        flat_ram_put_word(frame + 6, static_cast<uint16_t>(c.format << 12));
        uint32_t figure = flat_cpu_step(&m68k);
        EXPECT_EQ(figure, 20u * 256);
        if (c.vector < 0) {
            EXPECT_EQ(guest_pc(&m68k), 0x4000u);
            EXPECT_EQ(areg(&m68k, 7), frame + c.a7_after);
            pack_status_register(&m68k);
            EXPECT_EQ(m68k.sr, 0x2015);
        } else {
            // The format error stacks the RTE's own address on a stack already 8 higher.
            EXPECT_EQ(guest_pc(&m68k), handler_of(c.vector));
            EXPECT_EQ(areg(&m68k, 7), frame + 8 - 8);
            EXPECT_EQ(get_long_at(frame + 2), CODE);
            EXPECT_EQ(flat_ram_get_word(frame + 6), 14u * 4);
        }
    }
}

TEST(Rte68010, ThrowawayFrameThenFormatZeroOnTheSelectedStack)
{
    machine(1);
    code({0x4E73});
    flat_cpu_set_state(&m68k, 0x2700, USP, 0x3000);
    flat_ram_put_word(0x3000, 0x2700);   // throwaway: stays on the supervisor stack
    put_long(0x3002, 0xDEAD0000);
    flat_ram_put_word(0x3006, 0x1000);
    flat_ram_put_word(0x3008, 0x0004);   // user mode, Z
    put_long(0x300A, 0x5000);
    flat_ram_put_word(0x300E, 0x0000);
    flat_cpu_step(&m68k);
    EXPECT_EQ(guest_pc(&m68k), 0x5000u);
    EXPECT_EQ(m68k.s, 0);
    EXPECT_EQ(areg(&m68k, 7), USP);
    EXPECT_EQ(m68k.isp, 0x3010u);
}

TEST(Rte68010, OddReturnAddressRaisesAnAddressError)
{
    machine(1);
    code({0x4E73});
    flat_cpu_set_state(&m68k, 0x2700, USP, 0x3000);
    flat_ram_put_word(0x3000, 0x2700);
    put_long(0x3002, 0x4001);
    flat_ram_put_word(0x3006, 0x0000);
    flat_cpu_step(&m68k);
    EXPECT_EQ(guest_pc(&m68k), handler_of(3));
}

TEST(Rte68000, TakesNoFormatWord)
{
    machine(0);
    code({0x4E73});
    flat_cpu_set_state(&m68k, 0x2700, USP, 0x3000);
    flat_ram_put_word(0x3000, 0x2015);
    put_long(0x3002, 0x4000);
    flat_ram_put_word(0x3006, 0x3000);   // would be a format error on the 68010
    EXPECT_EQ(flat_cpu_step(&m68k), 16u * 256);
    EXPECT_EQ(guest_pc(&m68k), 0x4000u);
    EXPECT_EQ(areg(&m68k, 7), 0x3006u);
}

// ---- displacement byte 0xFF ----

TEST(BranchFF, OddByteBranchAndLongBsrInThe68000And68010Tables)
{
    const struct {
        uint16_t opcode;
        uint32_t sr;
        uint32_t pc_after;
        uint32_t pushed;     // 0: nothing pushed
        uint32_t figure;
    } cases[] = {
        {0x60FF, 0x2700, handler_of(3), 0, 12},     // BRA: target PC + 1 is odd
        {0x67FF, 0x2700, CODE + 2, 0, 12},          // BEQ not taken: continues at PC + 2
        {0x67FF, 0x2704, handler_of(3), 0, 12},     // BEQ taken: address error
        {0x61FF, 0x2700, CODE + 2 + 0x100, CODE + 6, 12},   // BSR.L
    };
    for (int cpu : {0, 1})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " opcode " << std::hex << c.opcode
                                            << " sr " << c.sr);
            machine(cpu);
            code({c.opcode, 0x0000, 0x0100});
            flat_cpu_set_state(&m68k, c.sr, USP, SSP);
            EXPECT_EQ(flat_cpu_step(&m68k), c.figure * 256);
            EXPECT_EQ(guest_pc(&m68k), c.pc_after);
            if (c.pushed != 0) {
                EXPECT_EQ(areg(&m68k, 7), SSP - 4);
                EXPECT_EQ(get_long_at(SSP - 4), c.pushed);
            }
            if (c.pc_after == handler_of(3) && cpu == 0) {
                EXPECT_EQ(get_long_at(SSP - 14 + 2), CODE + 1);   // the fault address
            }
        }
}

// ---- operand stepping ----

TEST(ByteStep, A7MovesByTwoOtherRegistersByOne)
{
    const struct {
        uint16_t opcode;
        int reg;
        int32_t step;
    } cases[] = {
        {0x101F, 7, 2},    // MOVE.B (A7)+,D0
        {0x101E, 6, 1},    // MOVE.B (A6)+,D0
        {0x1F00, 7, -2},   // MOVE.B D0,-(A7)
        {0x1D00, 6, -1},   // MOVE.B D0,-(A6)
        {0x4227, 7, -2},   // CLR.B -(A7)
        {0x4A1F, 7, 2},    // TST.B (A7)+
        {0xD01F, 7, 2},    // ADD.B (A7)+,D0
        {0x4427, 7, -2},   // NEG.B -(A7)
        {0x0827, 7, -2},   // BTST #n,-(A7)
        {0xC10F, 7, -2},   // ABCD -(A7),-(A0)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        machine(0);
        code({c.opcode, 0x0000});
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        uint32_t before = areg(&m68k, c.reg);
        flat_cpu_step(&m68k);
        EXPECT_EQ(areg(&m68k, c.reg), before + static_cast<uint32_t>(c.step));
    }
}

TEST(SameRegister, MoveWordPostincrementToPostincrement)
{
    machine(0);
    code({0x30D8});   // MOVE.W (A0)+,(A0)+
    flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
    areg(&m68k, 0) = 0x2000;
    flat_ram_put_word(0x2000, 0x1234);
    flat_ram_put_word(0x2002, 0x5555);
    EXPECT_EQ(flat_cpu_step(&m68k), 12u * 256);
    EXPECT_EQ(flat_ram_get_word(0x2002), 0x1234u);
    EXPECT_EQ(areg(&m68k, 0), 0x2004u);
    EXPECT_EQ(guest_pc(&m68k), CODE + 2);
}

TEST(SameRegister, MoveLongTableOfOrders)
{
    const struct {
        uint16_t opcode;
        uint32_t read, written, a0_after;   // relative to A0 = 0x2000 (0 read: register source)
    } cases[] = {
        {0x2098, 0x2000, 0x2004, 0x2004},   // MOVE.L (A0)+,(A0)
        {0x2118, 0x2000, 0x2000, 0x2000},   // MOVE.L (A0)+,-(A0)
        {0x2120, 0x1FFC, 0x1FF8, 0x1FF8},   // MOVE.L -(A0),-(A0)
        {0x20E0, 0x1FFC, 0x1FFC, 0x2000},   // MOVE.L -(A0),(A0)+
        {0x2108, 0, 0x1FFC, 0x1FFC},        // MOVE.L A0,-(A0)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        machine(0);
        code({c.opcode});
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        areg(&m68k, 0) = 0x2000;
        for (uint32_t a = 0x1FF0; a < 0x2010; a += 4)
            put_long(a, 0xA0000000u | a);
        uint32_t value = c.read != 0 ? (0xA0000000u | c.read) : 0x2000;
        flat_cpu_step(&m68k);
        EXPECT_EQ(get_long_at(c.written), value);
        EXPECT_EQ(areg(&m68k, 0), c.a0_after);
    }
}

// ---- figures of every path ----

TEST(Figures, EveryPathReturnsItsHandlersFigure)
{
    const struct {
        const char *what;
        std::initializer_list<uint16_t> words;
        uint32_t sr;
        uint32_t figure;
    } cases[] = {
        {"BEQ.B taken", {0x6702}, 0x2704, 10},
        {"BEQ.B not taken", {0x6702}, 0x2700, 8},
        {"BEQ.B odd", {0x6703}, 0x2704, 8},
        {"BEQ.W taken", {0x6700, 0x0010}, 0x2704, 10},
        {"BEQ.W not taken", {0x6700, 0x0010}, 0x2700, 12},
        {"BEQ.W odd", {0x6700, 0x0011}, 0x2704, 12},
        {"DBF looping", {0x51C8, 0xFFFE}, 0x2700, 12},
        {"DBT exiting", {0x50C8, 0xFFFE}, 0x2700, 12},
        {"TRAP #3", {0x4E43}, 0x2700, 4},
        {"TRAPV taken", {0x4E76}, 0x2702, 4},
        {"CHK.W trapping", {0x4181}, 0x2700, 4},
        {"DIVU.W by zero", {0x80C2}, 0x2700, 110},
        {"DIVS.W by zero", {0x81C2}, 0x2700, 142},
        {"MOVE to SR in user mode", {0x46C0}, 0x0000, 4},
        {"RTE in user mode", {0x4E73}, 0x0000, 16},
        {"STOP in user mode", {0x4E72, 0x2700}, 0x0000, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(0);
        code(c.words);
        flat_cpu_set_state(&m68k, c.sr, USP, SSP);
        dreg(&m68k, 0) = 0xFFFF;   // CHK: negative
        dreg(&m68k, 1) = 100;
        dreg(&m68k, 2) = 0;        // divisor
        EXPECT_EQ(flat_cpu_step(&m68k), c.figure * 256);
    }
}

// ---- behaviour the reference runner skips or masks ----

// Each case runs one instruction in supervisor mode on the 68000 table and checks what this
// family does where it departs from the chip on purpose.
TEST(Departures, OddTargetsAndUndefinedFlags)
{
    struct result {
        uint32_t pc, a7, d0, sr;
    };
    const struct {
        const char *what;
        std::initializer_list<uint16_t> words;
        uint32_t sr_before, d0, a0;
        result want;
    } cases[] = {
        // JMP (A0) to an odd address: address error; A7 holds the 14-byte frame.
        {"JMP odd", {0x4ED0}, 0x2700, 0, 0x4001, {handler_of(3), SSP - 14, 0, 0x2700}},
        // RTS to an odd address jumps there unchecked (the stack holds 0x4001, see below).
        {"RTS odd", {0x4E75}, 0x2700, 0, 0, {0x4001, SSP + 4, 0, 0x2700}},
        // DBF D0 with an odd displacement: D0 is decremented before the fault.
        {"DBF odd", {0x51C8, 0x0003}, 0x2700, 5, 0, {handler_of(3), SSP - 14, 4, 0x2700}},
        // BSR.W with an odd displacement pushes nothing.
        {"BSR odd", {0x6100, 0x0003}, 0x2700, 0, 0, {handler_of(3), SSP - 14, 0, 0x2700}},
        // MOVE.W (A0),D0 at an odd address reads through the bank without an address error.
        {"MOVE odd", {0x3010}, 0x2700, 0, 0x5001, {CODE + 2, SSP, 0x0000ABCD, 0x2708}},
        // NBCD D0 keeps V (undefined on the chip).
        {"NBCD V", {0x4800}, 0x2702, 0x01, 0, {CODE + 2, SSP, 0x99, 0x271B}},
        // CHK D1,D0 within bounds keeps N, Z, V and C.
        {"CHK in", {0x4181}, 0x270F, 3, 0, {CODE + 2, SSP, 3, 0x270F}},
        // CHK D1,D0 with a negative D0 sets N and keeps Z, V, C.
        {"CHK neg", {0x4181}, 0x2707, 0xFFFF, 0, {handler_of(6), SSP - 6, 0xFFFF, 0x270F}},
        // LINK A7,#-8 pushes A7 after its decrement and leaves A7 12 lower.
        {"LINK A7", {0x4E57, 0xFFF8}, 0x2700, 0, 0, {CODE + 4, SSP - 12, 0, 0x2700}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(0);
        code(c.words);
        flat_cpu_set_state(&m68k, c.sr_before, USP, SSP);
        dreg(&m68k, 0) = c.d0;
        dreg(&m68k, 1) = 10;
        areg(&m68k, 0) = c.a0;
        put_long(SSP, 0x4001);
        flat_ram_put_word(0x5000, 0x00AB);   // bytes AB CD at the odd address 0x5001
        flat_ram_put_word(0x5002, 0xCD00);
        flat_cpu_step(&m68k);
        pack_status_register(&m68k);
        EXPECT_EQ(guest_pc(&m68k), c.want.pc);
        EXPECT_EQ(areg(&m68k, 7), c.want.a7);
        EXPECT_EQ(dreg(&m68k, 0), c.want.d0);
        EXPECT_EQ(m68k.sr, c.want.sr);
    }
}

TEST(Departures, AddressErrorFramesCarryTheFamilysPcValues)
{
    const struct {
        const char *what;
        std::initializer_list<uint16_t> words;
        uint32_t stacked_pc, fault;
    } cases[] = {
        {"JMP (A0): PC + 6 for every form", {0x4ED0}, CODE + 6, 0x4001},
        {"JSR (A0): the return address", {0x4E90}, CODE + 2, 0x4001},
        {"BRA.W: PC + 2", {0x6000, 0x0003}, CODE + 2, CODE + 5},
        {"DBF: PC + 2", {0x51C8, 0x0003}, CODE + 2, CODE + 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(0);
        code(c.words);
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        areg(&m68k, 0) = 0x4001;
        dreg(&m68k, 0) = 5;
        flat_cpu_step(&m68k);
        ASSERT_EQ(guest_pc(&m68k), handler_of(3));
        EXPECT_EQ(get_long_at(SSP - 14 + 2), c.fault);
        EXPECT_EQ(get_long_at(SSP - 14 + 10), c.stacked_pc);
    }
}

TEST(Stop, SetsTheStopFlagUnlessATraceIsDue)
{
    for (bool trace_due : {false, true}) {
        machine(0);
        code({0x4E72, 0x2015});
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        m68k.special_flags = trace_due ? TRACE_EXCEPTION_DUE : 0;
        EXPECT_EQ(flat_cpu_step(&m68k), 8u * 256);
        EXPECT_EQ(m68k.is_stopped, 1);
        EXPECT_EQ((m68k.special_flags & CPU_STOPPED) != 0, !trace_due);
        EXPECT_EQ(guest_pc(&m68k), CODE + 4);
        pack_status_register(&m68k);
        EXPECT_EQ(m68k.sr, 0x2015);
    }
}

// ---- figures ----

// Independent figures from the classes' timing tables, keyed by mnemonic and modes.
int ea_time(int mode, int size, bool destination)
{
    bool l = size == 2;
    switch (mode) {
    case Dreg: case Areg: return 0;
    case Aind: case Aipi: return l ? 8 : 4;
    case Apdi: return destination ? (l ? 8 : 4) : (l ? 10 : 6);
    case Ad16: case absw: case PC16: return l ? 12 : 8;
    case Ad8r: case PC8r: return l ? 14 : 10;
    case absl: return l ? 16 : 12;
    case Immd: return size == 1 ? 4 : 8;
    default: return -1000;
    }
}

int control_time(int mode)   // JMP, JSR, LEA
{
    switch (mode) {
    case Aind: return 4;
    case absl: return 12;
    default: return 8;
    }
}

int movem_ea(int mode)
{
    switch (mode) {
    case Aind: case Aipi: return 0;
    case Apdi: return 2;
    case absl: return 8;
    case Ad8r: case PC8r: return 6;
    default: return 4;
    }
}

int shift_memory_time(int mode)
{
    switch (mode) {
    case Aind: case Aipi: return 12;
    case Apdi: return 14;
    case Ad8r: return 18;
    case absl: return 20;
    default: return 16;
    }
}

int bit_time(int mnemonic, int smode, int dmode)
{
    // Rows of the single-bit table: Dn, #imm, (An), -(An), (d16,An), (d8,An,Xn), abs.L.
    bool test = mnemonic == 21, stat = smode == ImmW;
    int base;
    switch (dmode) {
    case Dreg: return stat ? 8 : 4;
    case Immd: return stat ? 16 : 12;
    case Aind: case Aipi: base = 8; break;
    case Apdi: base = 10; break;
    case Ad8r: case PC8r: base = 14; break;
    case absl: base = 16; break;
    default: base = 12; break;
    }
    return base + (stat ? 4 : 0) + (test ? 0 : 4);
}

int expected_figure(uint32_t op, int cpu)
{
    const instr &r = instr_table[op];
    int sm = r.source_mode, dm = r.dest_mode, sz = r.size;
    bool mem_dst = dm >= Aind && dm <= PC8r;
    switch (r.mnemonic_id) {
    case 30: // MOVE, MOVEQ
        if (sm == ImmQ)
            return 4;
        return 4 + ea_time(sm, sz, false) + ea_time(dm, sz, true);
    case 31: return 4 + ea_time(sm, sz, false);   // MOVEA
    case 11: case 7: case 2: case 1: case 3: case 25: case 12: case 8: case 27: {
        // ADD SUB AND OR EOR CMP ADDA SUBA CMPA
        bool cmp = r.mnemonic_id == 25 || r.mnemonic_id == 27;
        int s = sm == ImmQ ? 0 : ea_time(sm, sz, false);
        if (!mem_dst)
            return 4 + s;
        int rw = cmp ? 0 : (sz == 2 ? 8 : 4);
        return 4 + s + ea_time(dm, sz, false) + rw;
    }
    case 13: case 9: return sm == Dreg ? 4 : (sz == 2 ? 28 : 16);   // ADDX SUBX
    case 14: case 10: return sm == Dreg ? 4 : 16;                  // ABCD SBCD
    case 26: return sz == 2 ? 20 : 12;                              // CMPM
    case 15: case 16: case 19: case 17: case 98:                   // NEG NEGX NOT NBCD TAS
        return sm == Dreg ? 4 : 4 + ea_time(sm, sz, false) + (sz == 2 ? 8 : 4);
    case 18: return sm == Dreg ? 4 : 4 + movem_ea(sm) + (sz == 2 ? 8 : 4);   // CLR
    case 20: return 4 + ea_time(sm, sz, false);                     // TST
    case 59: return sm == Dreg ? 4 : 4 + ea_time(sm, 0, false);     // Scc
    case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 71: return 4;
    case 72: case 73: case 74: case 75: case 76: case 77: case 78: case 79: return shift_memory_time(sm);
    case 21: case 22: case 23: case 24: return bit_time(r.mnemonic_id, sm, dm);
    case 62: case 63: return 58 + ea_time(sm, 1, false);
    case 60: return 110 + ea_time(sm, 1, false);
    case 61: return 142 + ea_time(sm, 1, false);
    case 80: return 4 + ea_time(sm, sz, false);                     // CHK
    case 55: return (op & 0xFF) == 0xFF ? 12 : 10;                  // Bcc, BRA (taken)
    case 54: return sm == ImmQ ? 4 : sm == ImmW ? 8 : 12;           // BSR
    case 58: return 12;
    case 52: case 53: return control_time(sm);
    case 56: return control_time(sm);                               // LEA
    case 57: return control_time(sm) + 8;                           // PEA
    case 49: case 39: case 50: case 43: case 42: return 4;          // RTS TRAP TRAPV NOP RESET
    case 51: case 46: return 16;                                    // RTR RTD
    case 45: return cpu == 0 ? 16 : 20;                             // RTE
    case 32: case 33: return 4 + ea_time(sm, 1, false);             // MOVE from/to SR, CCR
    case 4: case 5: case 6: case 44: case 82: case 83: return 8;    // xxI to SR/CCR, STOP, MOVEC
    case 40: case 41: case 35: case 34: case 36: return 4;          // MOVE USP, EXG, SWAP, EXT
    case 37: case 38: return 8 + movem_ea(dm);
    case 28: case 29: return 8;                                     // MOVEP
    case 47: return 16;
    case 48: return 12;
    default: return -1;
    }
}

TEST(Figures, ManifestMatchesTheClassTables)
{
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(1);
    }
    int checked = 0;
    for (const auto &[key, entry] : manifest()) {
        if (key.first != "op_table_000" && key.first != "op_table_010")
            continue;
        int cpu = key.first == "op_table_000" ? 0 : 1;
        int want = expected_figure(key.second, cpu);
        ASSERT_NE(want, -1) << "no class figure for " << std::hex << key.second;
        EXPECT_EQ(entry.figure, want) << key.first << " " << std::hex << key.second << " "
                                      << mnemonic_text(instr_table[key.second].mnemonic_id);
        checked++;
    }
    EXPECT_EQ(checked, 1567 + 1577);
}

TEST(Figures, ExamplesOfTheBaseRule)
{
    const struct {
        uint16_t leader;
        int figure;
    } cases[] = {
        {0x4E71, 4},    // NOP
        {0x3018, 8},    // MOVE.W (An)+,Dn
        {0xD160, 14},   // ADD.W Dn,-(An)
        {0x0000, 12},   // ORI.B #imm,Dn
        {0x0080, 12},   // ORI.L #imm,Dn
        {0x50E0, 10},   // Scc -(An)
        {0x06B0, 34},   // ADDI.L #imm,(d8,An,Xn)
        {0xD080, 4},    // ADD.L Dn,Dn
        {0x81C0, 142},  // DIVS.W Dn,Dn
        {0x4CB8, 12},   // MOVEM.W abs.W,list
    };
    for (const auto &c : cases) {
        auto it = manifest().find({"op_table_000", c.leader});
        ASSERT_NE(it, manifest().end()) << std::hex << c.leader;
        EXPECT_EQ(it->second.figure, c.figure) << std::hex << c.leader;
    }
}

} // namespace
