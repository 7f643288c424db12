// FPU instructions through the handler table, case by case: every effective-address form of
// the operand-taking instructions, the register orders of FMOVEM, the control registers, the
// condition bits each kind of operation leaves, the conditional instructions, the forms that
// raise line-F, packed decimal through the instructions, FSAVE/FRESTORE and the "FPU " chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "byteorder.h"
#include "flat_ram.h"
#include "fpu.h"
#include "fpu_test_support.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

using namespace fpu_test;

constexpr uint32_t FAR = 0x7040;   // where most operands of the address table land

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using words = std::vector<uint16_t>;

// Lays the words out from address at upward, two bytes apart, so a list starting at CODE reads as
// an instruction stream: opcode at CODE, command word at CODE + 2, first extension word at CODE +
// 4.
void put_words(uint32_t at, const words &w)
{
    for (uint16_t x : w) {
        flat_ram_put_word(at, x);
        at += 2;
    }
}

// The end address is exclusive and the step is one word, so a range that stops at an operand
// leaves that operand alone. A fill other than zero lets a test tell a written zero from memory
// that was not touched.
void clear_ram(uint32_t from, uint32_t to, uint16_t fill = 0)
{
    for (uint32_t a = from; a < to; a += 2)
        flat_ram_put_word(a, fill);
}
// Every place an operand of the address table can be (the PC-relative brief form lands just
// after the code).
void clear_areas(uint16_t fill = 0)
{
    // These bounds must go on covering the addresses in memory_forms. With DATA at 0x6000, which
    // the (d16,A0) entry implies (0x6000 + 0x1040 = FAR), this range is 0x5E00 to 0x7FFF and takes
    // in the targets from DATA - 0x100 up to 0x7120. It also wipes the pointer longs at DATA and
    // DATA + 0x100, so ea_registers has to run after it.
    clear_ram(DATA - 0x200, DATA + 0x2000, fill);
    // Starts 0x20 bytes past CODE to stay clear of the instruction words, and takes in the brief
    // PC-relative operand at ext_base + 0x40.
    clear_ram(CODE + 0x20, CODE + 0x200, fill);
}

// Runs the instruction made of the given words at CODE through handler_table; its figure in
// cycles.
uint32_t run(const words &w)
{
    put_words(CODE, w);
    flat_cpu_set_pc(&m68k, CODE);
    LogCapture quiet;
    // The step counts in 1/256 of a cycle, so the division gives whole cycles and drops a
    // fraction.
    return flat_cpu_step(&m68k) / 256;
}

// Taking an exception leaves the PC at the handler's first instruction without running it, so
// comparing the PC right after one step identifies the vector. The tests here use 7 for FTRAPcc, 8
// for a privilege violation and 11 for line-F.
bool raised(int vector) { return guest_pc(&m68k) == handler_of(vector); }

// Whether the 68881 table holds a handler for the opcode.
bool has_handler(uint16_t op) { return manifest_find("op_table_020_fpu", leader_of(op)) != nullptr; }


// The expected image comes from fpu_to_extended, so comparisons against it test where the three
// longs go and in which order, not the conversion itself.
std::vector<uint32_t> extended_words(double v)
{
    uint32_t w[3];
    fpu_to_extended(v, w);
    return {w[0], w[1], w[2]};
}
// Reads n consecutive longs upward from a, so an expected frame or register image can be compared
// as one vector and a failure prints the whole of it.
std::vector<uint32_t> longs_at(uint32_t a, int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(get_long(a + 4 * static_cast<uint32_t>(i)));
    return out;
}

// ---- the memory operand forms ----
//
// A0 = DATA, D1 = 0xFFFF0010 (its low word 0x10), A2 = 0x20; the long at DATA + 0x100 holds
// 0x7000 and the long at DATA holds 0x7100, for the memory-indirect forms.
struct ea_form {
    const char *name;
    // The two fields of the opcode's low six bits, mode << 3 | reg. For mode 7 the register field
    // selects the form instead: 0 abs.W, 1 abs.L, 2 and 3 PC-relative.
    int mode, reg;
    words ext;         // the words after the instruction's own words
    uint32_t addr;     // where the operand is
};

// Sets up the registers and pointers that the addresses in memory_forms are computed from, so a
// change here means recomputing that table. The upper half of D1 is a trap: a form that used D1 as
// a long index where a word is asked for would land 0xFFF0 bytes below its base instead of 0x10
// above it.
void ea_registers()
{
    areg(&m68k, 0) = DATA;
    dreg(&m68k, 1) = 0xFFFF0010;
    areg(&m68k, 2) = 0x20;
    put_long(DATA + 0x100, 0x7000);
    put_long(DATA, 0x7100);
}

// ext_base: guest address of the first effective-address word (the base of PC-relative forms).
std::vector<ea_form> memory_forms(uint32_t ext_base, bool with_pc_relative = true)
{
    // Keeps the low 16 bits of a displacement, which the processor sign-extends again. The targets
    // must therefore lie within a signed 16-bit reach of the extension word.
    auto w = [](uint32_t v) { return static_cast<uint16_t>(v); };
    // Two traces through the indirect forms. Preindexed 0x1132: 0xF0 + DATA + 0x10 gives DATA +
    // 0x100, which holds 0x7000, and the outer 0x40 makes 0x7040. Postindexed 0x1127: 0x100 + DATA
    // fetches the same 0x7000 first, then D1.W 0x10 and the outer 0x30 are added, giving 0x7040
    // again. Swapping the two index orders would therefore miss FAR.
    std::vector<ea_form> f = {
        {"(A0)", 2, 0, {}, DATA + 0x200},   // A0 is moved there below
        {"(d16,A0)", 5, 0, {0x1040}, FAR},
        {"(-256,A0)", 5, 0, {0xFF00}, DATA - 0x100},
        {"(4,A0,D1.W*2)", 6, 0, {0x1204}, DATA + 0x24},
        {"(4,A0,A2.L)", 6, 0, {0xA804}, DATA + 0x24},
        {"(bd.W,A0,D1.W*2)", 6, 0, {0x1320, 0x0020}, DATA + 0x40},
        {"([bd.L,A0,D1.W],od.W)", 6, 0, {0x1132, 0x0000, 0x00F0, 0x0040}, FAR},
        {"([bd.W,A0],D1.W,od.L)", 6, 0, {0x1127, 0x0100, 0x0000, 0x0030}, FAR},
        {"(bd.L) suppressed", 6, 0, {0x01F0, 0x0000, 0x7080}, 0x7080},
        {"([A0]) index suppressed", 6, 0, {0x0151}, 0x7100},
        {"([A0],od.L) index suppressed", 6, 0, {0x0153, 0x0000, 0x0020}, 0x7120},
        {"abs.W", 7, 0, {0x7060}, 0x7060},
        {"abs.L", 7, 1, {0x0000, 0x70A0}, 0x70A0},
    };
    // PC-relative forms count from the address of their first extension word, so callers pass CODE
    // + 4 when a command word follows the opcode and CODE + 2 when none does.
    if (with_pc_relative) {
        f.push_back({"(d16,PC)", 7, 2, {w(FAR - ext_base)}, FAR});
        // The displacement 0x30 plus the index 0x10 gives ext_base + 0x40, so this operand moves
        // with the code and not with DATA.
        f.push_back({"(d8,PC,D1.W)", 7, 3, {w(0x1000 | 0x30)}, ext_base + 0x40});
        // The index adds 0x10 back, hence the same amount is taken off the displacement to land
        // exactly on FAR.
        f.push_back({"(bd.W,PC,D1.W)", 7, 3, {0x1120, w(FAR - ext_base - 0x10)}, FAR});
        // The displacement reaches the pointer at DATA + 0x100; its content 0x7000 plus index 0x10
        // plus outer 0x30 is FAR.
        f.push_back({"([bd.W,PC],D1.W,od.W)", 7, 3, {0x1126, w(DATA + 0x100 - ext_base), 0x0030}, FAR});
        // The extension word suppresses both base and index, leaving the 32-bit displacement as
        // the address, so the result matches the A0 entry with the same words.
        f.push_back({"(bd.L) PC suppressed", 7, 3, {0x01F0, 0x0000, 0x7080}, 0x7080});
    }
    return f;
}

// Call this after clear_areas, which would erase the pointers written here. Moving A0 for mode 2
// puts that operand at DATA + 0x200, away from the pointer longs at DATA and DATA + 0x100.
void prepare_form(const ea_form &f)
{
    ea_registers();
    if (f.mode == 2)
        areg(&m68k, 0) = f.addr;
}

// Puts the effective-address words after the head, which is the opcode alone for FSAVE and
// FRESTORE and the opcode plus command or condition word otherwise. The head size must match the
// ext_base the form was built with.
words instruction(std::initializer_list<uint16_t> head, const ea_form &f)
{
    words w(head);
    w.insert(w.end(), f.ext.begin(), f.ext.end());
    return w;
}

// Length in bytes, used to predict the next PC. Two head words with (A0) make 4; two head words
// with ([bd.W,A0],D1.W,od.L) make 2 * (2 + 4) = 12.
uint32_t length_of(size_t head_words, const ea_form &f)
{
    return 2 * static_cast<uint32_t>(head_words + f.ext.size());
}

} // namespace

TEST(FpuAddressing, FmoveInReadsEveryMemoryForm)
{
    for (int cpu : {3, 4}) {
        fpu_machine(cpu);
        // The opcode and the command word take four bytes, so the first effective-address word is
        // at CODE + 4.
        for (const ea_form &f : memory_forms(CODE + 4)) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " " << f.name);
            clear_areas();
            prepare_form(f);
            put_long(f.addr, 0x40200000);   // 2.5f
            // The register is zeroed for each form, or the 2.5 left by the previous one would hide
            // a load that did nothing.
            m68k.fp_regs[3] = 0;
            EXPECT_EQ(run(instruction({fpp(f.mode, f.reg), to_reg(FPF_S, 3, 0x00)}, f)), 8u);
            EXPECT_EQ(m68k.fp_regs[3], 2.5);
            EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));
            // Rules out a side effect on the base register. Mode 2 is the one form for which
            // prepare_form moved A0 beforehand.
            EXPECT_EQ(areg(&m68k, 0), f.mode == 2 ? f.addr : DATA);
        }
    }
}

TEST(FpuAddressing, FmoveOutWritesEveryMemoryForm)
{
    fpu_machine(3);
    for (const ea_form &f : memory_forms(CODE + 4)) {
        SCOPED_TRACE(f.name);
        clear_areas();
        prepare_form(f);
        m68k.fp_regs[5] = -1.5;
        // The value 4 has nothing to do with the -1.5 being stored, so finding it again afterwards
        // shows that a move to memory leaves the source of the condition bits alone.
        m68k.fpu_last_result = 4;
        EXPECT_EQ(run(instruction({fpp(f.mode, f.reg), from_reg(FPF_D, 5)}, f)), 8u);
        // -1.5 as a double has the sign bit, exponent 0x3FF and fraction .5, which gives
        // 0xBFF80000 and a low long of zero.
        EXPECT_EQ(get_long(f.addr), 0xBFF80000u);
        EXPECT_EQ(get_long(f.addr + 4), 0u);
        EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));
        EXPECT_EQ(m68k.fpu_last_result, 4.0);
    }
}

TEST(FpuAddressing, FmoveOutToAnImmediateWritesInTheInstructionStream)
{
    const struct {
        int format;
        double value;
        words stream;   // the immediate words as written
    } cases[] = {
        {FPF_L, -2, {0xFFFF, 0xFFFE}},
        {FPF_S, 1.5, {0x3FC0, 0x0000}},
        {FPF_X, 1, {0x3FFF, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000}},
        {FPF_P, 1.5, {0x0000, 0x0001, 0x5000, 0x0000, 0x0000, 0x0000}},
        {FPF_W, -2, {0xFFFE}},
        {FPF_D, 1.5, {0x3FF8, 0x0000, 0x0000, 0x0000}},
        {FPF_B, -2, {0xAAFE}},   // the low byte of the word, as a byte immediate sits
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        words w = {fpp(7, 4), from_reg(c.format, 2)};
        // The destination words start as 0xAAAA, so a word that is not written shows up. In the
        // byte case the upper 0xAA has to survive, giving 0xAAFE.
        w.insert(w.end(), c.stream.size(), 0xAAAA);
        // One word more than the operand needs acts as a guard against a store that runs too far.
        w.push_back(0xAAAA);
        m68k.fp_regs[2] = c.value;
        run(w);
        // When the loop ends, a is the address just past the immediate. That one value serves both
        // the guard check and the expected PC.
        uint32_t a = CODE + 4;
        for (uint16_t x : c.stream) {
            EXPECT_EQ(flat_ram_get_word(a), x) << std::hex << a;
            a += 2;
        }
        EXPECT_EQ(flat_ram_get_word(a), 0xAAAAu);
        EXPECT_EQ(guest_pc(&m68k), a);
    }
}

// Each format is stored through (An)+ and then -(An), with A0 and with A7. Checking the first
// logged address as well as the final register separates stepping before the access from stepping
// after it.
TEST(FpuAddressing, PostincrementAndPredecrementOutStepByTheFormatAndA7KeepsWordSteps)
{
    const struct {
        int format;
        uint32_t size;
    } formats[] = {{FPF_L, 4}, {FPF_S, 4}, {FPF_X, 12}, {FPF_P, 12}, {FPF_W, 2}, {FPF_D, 8}, {FPF_B, 1}};
    fpu_machine(3);
    for (const auto &f : formats) {
        for (int reg : {0, 7}) {
            // A byte through A7 steps by 2 so that the stack pointer stays even; through A0 the
            // same store steps by 1.
            uint32_t step = (f.format == FPF_B && reg == 7) ? 2 : f.size;
            SCOPED_TRACE(testing::Message() << "format " << f.format << " A" << reg);
            m68k.fp_regs[1] = 1.0;
            uint32_t expected[3];
            // The array is filled for the extended format alone, and it is read further down under
            // the same condition.
            if (f.format == FPF_X)
                fpu_to_extended(1.0, expected);

            clear_ram(DATA, DATA + 0x200);
            areg(&m68k, reg) = DATA + 0x100;
            log_accesses();
            run({fpp(3, reg), from_reg(f.format, 1)});
            EXPECT_EQ(areg(&m68k, reg), DATA + 0x100 + step);
            ASSERT_FALSE(accesses.empty());
            // Postincrement uses the old register value as the address, and the step shows only in
            // the register afterwards.
            EXPECT_EQ(accesses.front().addr, DATA + 0x100);

            // The register goes back to the same start, so both directions are measured from DATA
            // + 0x100, and the log is restarted to make its front entry belong to the second
            // store.
            areg(&m68k, reg) = DATA + 0x100;
            log_accesses();
            run({fpp(4, reg), from_reg(f.format, 1)});
            EXPECT_EQ(areg(&m68k, reg), DATA + 0x100 - step);
            ASSERT_FALSE(accesses.empty());
            // The first write is at the lowest address. Operands of several longs are therefore
            // written upward even in predecrement mode, unlike the FSAVE frame tested further
            // down.
            EXPECT_EQ(accesses.front().addr, DATA + 0x100 - step);
            if (f.format == FPF_B) {
                EXPECT_EQ(get_byte(DATA + 0x100 - step), 1u);
            }
            if (f.format == FPF_X) {
                EXPECT_EQ(longs_at(DATA + 0x100 - 12, 3),
                          (std::vector<uint32_t>{expected[0], expected[1], expected[2]}));
            }
        }
    }
}

TEST(FpuAddressing, ArithmeticTakesMemoryAndImmediateSources)
{
    // The source is given as immediate words in each case. Packed 0x00000002 0x50000000 is 2.5, so
    // 1 + 2.5 = 3.5; the double 0x4030 followed by zeros is 16, whose root is 4.
    const struct {
        words w;
        double fp0, expected;
        // Bytes in the whole instruction. A byte immediate still occupies a full word, so the
        // FMUL.B case is 6 long, the same as the word case.
        uint32_t length;
    } cases[] = {
        {{fpp(7, 4), to_reg(FPF_W, 0, 0x22), 0xFFFD}, 10, 7, 6},                 // FADD.W #-3
        {{fpp(7, 4), to_reg(FPF_B, 0, 0x23), 0x00FE}, 10, -20, 6},               // FMUL.B #-2
        {{fpp(7, 4), to_reg(FPF_L, 0, 0x28), 0x0001, 0x0000}, 0, -65536, 8},     // FSUB.L
        {{fpp(7, 4), to_reg(FPF_S, 0, 0x20), 0x4080, 0x0000}, 10, 2.5, 8},       // FDIV.S #4
        {{fpp(7, 4), to_reg(FPF_P, 0, 0x22), 0x0000, 0x0002, 0x5000, 0, 0, 0}, 1, 3.5, 16},
        {{fpp(7, 4), to_reg(FPF_D, 0, 0x04), 0x4030, 0, 0, 0}, 0, 4, 12},        // FSQRT.D #16
        {{fpp(7, 4), to_reg(FPF_X, 0, 0x18), 0xC000, 0, 0x8000, 0, 0, 0}, 0, 2, 16},  // FABS.X
    };
    fpu_machine(4);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = c.fp0;
        run(c.w);
        EXPECT_EQ(m68k.fp_regs[0], c.expected) << std::hex << c.w[1];
        EXPECT_EQ(m68k.fpu_last_result, c.expected);
        EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
    }
}

// Runs each form with a condition that holds and one that does not, so both 0xFF and 0x00 are seen
// at the operand, and checks the bytes on either side of it.
TEST(FpuAddressing, FsccWritesEveryDestinationForm)
{
    fpu_machine(3);
    // A last result of zero makes EQ true and NE false. The signalling twins add 0x10 to the
    // condition number and must agree with the plain ones.
    m68k.fpu_last_result = 0;
    std::vector<ea_form> forms = memory_forms(CODE + 4);
    for (const ea_form &f : forms) {
        uint16_t op = static_cast<uint16_t>(0xF240 | (f.mode << 3) | f.reg);
        for (int cond : {0x01, 0x0E, 0x11, 0x1E}) {   // EQ, NE and their signalling twins
            SCOPED_TRACE(testing::Message() << f.name << " condition " << cond);
            // 0x55 is neither of the two values Fscc writes, so a missing write and a stray one
            // both show.
            clear_areas(0x5555);
            prepare_form(f);
            words w = instruction({op, static_cast<uint16_t>(cond)}, f);
            // Registers 2 and 3 of mode 7 would reach another instruction through handler_table,
            // so those forms take the direct call below.
            if (f.mode != 7 || f.reg < 2) {
                EXPECT_EQ(run(w), 8u);
            } else {
                // The PC-relative opcodes are FTRAPcc's: the function itself is tested.
                put_words(CODE, w);
                flat_cpu_set_pc(&m68k, CODE);
                // Puts the PC where it stands once the opcode and condition word have been
                // fetched. fpu_fscc reads its extension words from there.
                m68k.pc_host += 4;
                fpu_fscc(op, &m68k, static_cast<uint32_t>(cond));
            }
            // Masking with 15 removes the signalling bit: 0x01 and 0x11 both give 1 and expect
            // 0xFF, while 0x0E and 0x1E give 14 and expect 0x00.
            EXPECT_EQ(get_byte(f.addr), (cond & 15) == 1 ? 0xFFu : 0x00u);
            EXPECT_EQ(get_byte(f.addr + 1), 0x55u);
            EXPECT_EQ(get_byte(f.addr - 1), 0x55u);
            EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));
        }
    }
    // Predecrement and postincrement through A7 leave A7 too.
    for (int mode : {3, 4}) {
        // In both modes the byte goes to DATA + 0x300 itself. Condition 0x0F holds whatever the
        // last result is, so 0xFF is expected.
        areg(&m68k, 7) = DATA + 0x300;
        clear_ram(DATA + 0x2FC, DATA + 0x304, 0x5555);
        run({static_cast<uint16_t>(0xF240 | (mode << 3) | 7), 0x000F});
        EXPECT_EQ(areg(&m68k, 7), DATA + 0x300);
        EXPECT_EQ(get_byte(DATA + 0x300), 0xFFu);
        EXPECT_EQ(get_byte(DATA + 0x2FF), 0x55u);
    }
}

TEST(FpuAddressing, FsccRejectsRegisterAndImmediateForms)
{
    fpu_machine(3);
    for (uint16_t op : {uint16_t{0xF249}, uint16_t{0xF27C}, uint16_t{0xF27D}, uint16_t{0xF27F}}) {
        // An address register (the FDBcc opcodes) and mode 7 without an operand: the function
        // raises the illegal instruction at the opcode.
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        areg(&m68k, 1) = DATA;
        put_words(CODE, {op, 0x000F, 0x1234, 0x5678});
        flat_cpu_set_pc(&m68k, CODE);
        m68k.pc_host += 4;
        {
            LogCapture quiet;
            fpu_fscc(op, &m68k, 0x0F);
        }
        EXPECT_TRUE(raised(11)) << std::hex << op;
        // The PC had already been moved four bytes on, so a stacked CODE shows that the function
        // goes back to the opcode before raising the exception.
        EXPECT_EQ(stacked_pc(), CODE) << std::hex << op;
        EXPECT_EQ(areg(&m68k, 1), DATA);
    }
}

TEST(FpuAddressing, FsaveWritesItsFrameAtEveryForm)
{
    const struct {
        int cpu;
        // The second byte of the head long is the number of bytes after it. 0x1F180000 announces
        // 0x18 = 24, so that frame has 1 + 6 longs or 28 bytes; 0x41000000 announces none and
        // stands alone.
        std::vector<uint32_t> frame;
    } cpus[] = {{3, {0x1F180000, 0, 0, 0, 0, 0, 0x70000000}}, {4, {0x41000000}}, {6, {0x41000000}}};
    for (const auto &c : cpus) {
        fpu_machine(c.cpu);
        for (const ea_form &f : memory_forms(CODE + 2)) {
            SCOPED_TRACE(testing::Message() << "cpu " << c.cpu << " " << f.name);
            // With zeros inside the longer frame, a zero fill could not show whether they were
            // written. 0xEEEE does, and it also marks the first long past the end.
            clear_areas(0xEEEE);
            prepare_form(f);
            uint16_t op = static_cast<uint16_t>(0xF300 | (f.mode << 3) | f.reg);
            words w = instruction({op}, f);
            // Some forms, such as the PC-relative ones, may have no handler. The function is then
            // called directly, with the PC moved past the opcode word that a handler would have
            // consumed.
            if (has_handler(op)) {
                EXPECT_EQ(run(w), 4u);
            } else {
                put_words(CODE, w);
                flat_cpu_set_pc(&m68k, CODE);
                m68k.pc_host += 2;
                fpu_fsave(op, &m68k);
            }
            EXPECT_EQ(longs_at(f.addr, static_cast<int>(c.frame.size())), c.frame);
            EXPECT_EQ(get_long(f.addr + 4 * static_cast<uint32_t>(c.frame.size())), 0xEEEEEEEEu);
            EXPECT_EQ(guest_pc(&m68k), CODE + length_of(1, f));
        }
        // (An)+ has no handler: the function steps An past the frame.
        uint32_t len = 4 * static_cast<uint32_t>(c.frame.size());
        areg(&m68k, 3) = DATA;
        put_words(CODE, {0xF31B});
        flat_cpu_set_pc(&m68k, CODE);
        m68k.pc_host += 2;
        fpu_fsave(0xF31B, &m68k);
        EXPECT_EQ(areg(&m68k, 3), DATA + len);
        EXPECT_EQ(longs_at(DATA, static_cast<int>(c.frame.size())), c.frame);
    }
}

// The frame is stored from its last long down to its head, so the head is the final write and lies
// at the new A4, 7 * 4 = 28 bytes below the start.
TEST(FpuAddressing, FsaveThroughPredecrementWritesDownward)
{
    fpu_machine(3);
    areg(&m68k, 4) = DATA + 0x100;
    log_accesses();
    run({0xF324});   // FSAVE -(A4)
    EXPECT_EQ(areg(&m68k, 4), DATA + 0x100 - 28);
    ASSERT_EQ(accesses.size(), 7u);
    // The first write is the seventh long of the frame, not the head.
    EXPECT_EQ(accesses.front(), (bank_access{'w', 4, DATA + 0x100 - 4, 0x70000000}));
    EXPECT_EQ(accesses.back(), (bank_access{'w', 4, DATA + 0x100 - 28, 0x1F180000}));
    for (size_t i = 1; i < accesses.size(); i++)
        EXPECT_EQ(accesses[i].addr, accesses[i - 1].addr - 4);
}

TEST(FpuAddressing, FrestoreReadsTheFrameHeadAtEveryForm)
{
    for (int cpu : {3, 4}) {
        fpu_machine(cpu);
        for (const ea_form &f : memory_forms(CODE + 2)) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " " << f.name);
            clear_areas();
            prepare_form(f);
            // Both heads carry a nonzero size byte, 0x18 and 0x60. Such a frame must leave the
            // data and control registers as they are, which the values 3 and 0x10 set next make
            // visible.
            put_long(f.addr, cpu == 3 ? 0x1F180000 : 0x41600000);
            m68k.fp_regs[0] = 3;
            m68k.fpcr = 0x10;
            uint16_t op = static_cast<uint16_t>(0xF340 | (f.mode << 3) | f.reg);
            words w = instruction({op}, f);
            log_accesses();
            ASSERT_TRUE(has_handler(op));
            EXPECT_EQ(run(w), 4u);
            // The head long is read at the operand; registers other than A0 of (A0) stay.
            std::vector<bank_access> at = accesses_in(f.addr, f.addr + 4);
            ASSERT_EQ(at.size(), 1u);
            EXPECT_EQ(at[0].kind, 'r');
            EXPECT_EQ(at[0].size, 4);
            EXPECT_EQ(areg(&m68k, 0), f.mode == 2 ? f.addr : DATA);
            EXPECT_EQ(m68k.fp_regs[0], 3.0);
            EXPECT_EQ(m68k.fpcr, 0x10u);
            EXPECT_EQ(guest_pc(&m68k), CODE + length_of(1, f));
        }
    }
}

// The cases cover a data register, an address register and mode 7 with register numbers 4 to 6. As
// no operand address exists, the functions raise line-F with the PC at the opcode.
TEST(FpuAddressing, FsaveAndFrestoreRejectRegistersAndTheImmediate)
{
    const struct {
        uint16_t op;
        bool restore;
    } cases[] = {
        {0xF302, false}, {0xF30A, false}, {0xF33C, false}, {0xF33D, false},
        {0xF342, true},  {0xF34A, true},  {0xF37C, true},  {0xF37E, true},
    };
    fpu_machine(4);
    for (const auto &c : cases) {
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        // All the register forms in the table name register 2, so A2 and D2 carry marks that would
        // reveal a write or a step.
        areg(&m68k, 2) = DATA;
        dreg(&m68k, 2) = 0x77;
        put_words(CODE, {c.op, 0x0000, 0x0000});
        flat_cpu_set_pc(&m68k, CODE);
        m68k.pc_host += 2;
        {
            LogCapture quiet;
            if (c.restore)
                fpu_frestore(c.op, &m68k);
            else
                fpu_fsave(c.op, &m68k);
        }
        EXPECT_TRUE(raised(11)) << std::hex << c.op;
        EXPECT_EQ(stacked_pc(), CODE) << std::hex << c.op;
        EXPECT_EQ(areg(&m68k, 2), DATA);
        EXPECT_EQ(dreg(&m68k, 2), 0x77u);
    }
}

// In user mode the privilege violation has to come before the operand is touched: no access near
// A1, no step of A1 in the predecrement and postincrement groups, and the instruction's own
// address on the stack.
TEST(FpuAddressing, FsaveAndFrestoreAreNoOperationsInUserModeForEveryGroup)
{
    const uint16_t groups[] = {0xF310, 0xF320, 0xF328, 0xF330, 0xF338, 0xF339, 0xF350,
                               0xF358, 0xF368, 0xF370, 0xF378, 0xF379, 0xF37A, 0xF37B};
    for (int cpu : {3, 4}) {
        for (uint16_t group : groups) {
            // For modes below 7 this selects A1, which is set up next. In mode 7 the low bits
            // already name the form and must stay as they are.
            uint16_t op = static_cast<uint16_t>(group | ((group & 0x38) == 0x38 ? 0 : 1));
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " " << std::hex << op);
            fpu_machine(cpu, 0x0000);
            areg(&m68k, 1) = DATA + 0x100;
            put_long(DATA + 0x100, 0x1F180000);
            // The fill stops just short of DATA + 0x100, which keeps the frame head written there.
            clear_ram(DATA - 0x100, DATA + 0x100, 0xEEEE);
            log_accesses();
            EXPECT_EQ(run({op, 0x0010, 0x0000, 0x0010}), 4u);
            EXPECT_TRUE(raised(8));
            EXPECT_EQ(stacked_pc(), CODE);
            EXPECT_EQ(areg(&m68k, 1), DATA + 0x100);
            EXPECT_TRUE(accesses_in(DATA - 0x100, DATA + 0x200).empty());
        }
    }
}

// ---- FMOVEM of data registers ----

TEST(FpuMovemData, RegisterListsInBothOrdersAndBothDirections)
{
    // ext bits 12-11: 0 static decrementing, 1 dynamic decrementing, 2 static incrementing,
    // 3 dynamic incrementing.
    const uint32_t masks[] = {0x01, 0x80, 0xA5, 0x5A, 0x81, 0x3C, 0xFF};
    fpu_machine(3);
    for (int kind = 0; kind < 4; kind++) {
        // Bit 0 of kind selects a list held in a data register, and bit 1 the incrementing order.
        // Shifted left by 11, kind becomes bits 12-11 of the command word.
        bool decrementing = kind < 2, dynamic = kind & 1;
        for (uint32_t mask : masks) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mask " << std::hex << mask);
            // The registers in transfer order.
            std::vector<int> order;
            // The list is scanned from bit 7 down in both orders, but a bit names a different
            // register in each. Mask 0x01 means FP0 when decrementing and FP7 when incrementing;
            // mask 0x81 gives FP7 then FP0, or FP0 then FP7.
            for (int bit = 7; bit >= 0; bit--)
                if (mask & (1u << bit))
                    order.push_back(decrementing ? bit : 7 - bit);
            const double values[8] = {1.0 / 3, -2, 0.1, 1e300, -1e-300, 7, -0.5, 12345.678};
            for (int i = 0; i < 8; i++)
                m68k.fp_regs[i] = values[i];
            clear_ram(DATA, DATA + 0x200, 0xEEEE);
            // The upper bytes are filled to show that a dynamic list is taken from the low byte of
            // D6 alone.
            dreg(&m68k, 6) = 0x12345600 | mask;
            // A dynamic list puts the data register's number in bits 6-4 of the command word; a
            // static one puts the mask there directly.
            uint16_t list = static_cast<uint16_t>(dynamic ? (6 << 4) : mask);
            uint16_t to_memory = static_cast<uint16_t>(0xE000 | (kind << 11) | list);
            // Decrementing through -(A3), incrementing through (A3)+.
            areg(&m68k, 3) = DATA + 0x100;
            log_accesses();
            EXPECT_EQ(run({fpp(decrementing ? 4 : 3, 3), to_memory}), 8u);
            uint32_t a = DATA + 0x100;
            for (int fp : order) {
                // When decrementing, the slot is moved down before the comparison, yet the three
                // longs inside it still stand in ascending order.
                if (decrementing)
                    a -= 12;
                EXPECT_EQ(longs_at(a, 3), extended_words(values[fp])) << "FP" << fp;
                if (!decrementing)
                    a += 12;
            }
            EXPECT_EQ(areg(&m68k, 3), a);
            // The bounds of the written block. The longs just outside on either side must still
            // hold the fill.
            uint32_t low = decrementing ? a : DATA + 0x100, high = decrementing ? DATA + 0x100 : a;
            EXPECT_EQ(get_long(low - 4), 0xEEEEEEEEu);
            EXPECT_EQ(get_long(high), 0xEEEEEEEEu);
            // The first register moved is the first one written.
            ASSERT_FALSE(accesses.empty());
            uint32_t first = decrementing ? DATA + 0x100 - 12 : DATA + 0x100;
            // The check accepts any of the three longs of the first slot, so it fixes the order of
            // the registers but not the order of the longs within one.
            EXPECT_TRUE(accesses.front().addr >= first && accesses.front().addr < first + 12);

            // Back into the registers through the same forms and the same list.
            for (double &f : m68k.fp_regs)
                f = -99;
            m68k.fpu_last_result = 5;
            areg(&m68k, 3) = DATA + 0x100;
            // Clearing bit 13 turns the store into a load with the same order and list. A3 starts
            // at the same address and walks the same way, so each register meets its own image.
            run({fpp(decrementing ? 4 : 3, 3), static_cast<uint16_t>(to_memory & ~0x2000)});
            EXPECT_EQ(areg(&m68k, 3), a);
            for (int i = 0; i < 8; i++) {
                bool moved = std::find(order.begin(), order.end(), i) != order.end();
                // -99 is not among the stored values, so a register outside the list that was
                // loaded by mistake cannot pass.
                EXPECT_EQ(m68k.fp_regs[i], moved ? values[i] : -99.0) << "FP" << i;
            }
            EXPECT_EQ(m68k.fpu_last_result, 5.0);
        }
    }
}

TEST(FpuMovemData, StartsAtEveryControlForm)
{
    fpu_machine(4);
    for (const ea_form &f : memory_forms(CODE + 4)) {
        SCOPED_TRACE(f.name);
        // FMOVEM.X FP1/FP6 in incrementing order (list bit 6 names FP1, bit 1 FP6).
        clear_areas();
        prepare_form(f);
        m68k.fp_regs[1] = 1.5;
        m68k.fp_regs[6] = -3;
        // 0xF042 is the static incrementing store with list 0x42. FP1 comes first at the operand
        // and FP6 follows 12 bytes later, which also shows that the address is computed once and
        // then advanced.
        EXPECT_EQ(run(instruction({fpp(f.mode, f.reg), 0xF042}, f)), 8u);
        EXPECT_EQ(longs_at(f.addr, 3), extended_words(1.5));
        EXPECT_EQ(longs_at(f.addr + 12, 3), extended_words(-3));
        EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));

        m68k.fp_regs[1] = m68k.fp_regs[6] = 0;
        // Registers and pointers are set again, so the load starts from the same state as the
        // store did.
        prepare_form(f);
        EXPECT_EQ(run(instruction({fpp(f.mode, f.reg), 0xD042}, f)), 8u);
        EXPECT_EQ(m68k.fp_regs[1], 1.5);
        EXPECT_EQ(m68k.fp_regs[6], -3.0);
        EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));
        EXPECT_EQ(areg(&m68k, 0), f.mode == 2 ? f.addr : DATA);
    }
}

TEST(FpuMovemData, RegisterAndImmediateFormsAreIllegalInBothDirections)
{
    const struct {
        uint16_t op, ext;
    } cases[] = {
        {0xF201, 0xF0FF}, {0xF201, 0xD0FF}, {0xF209, 0xF0FF}, {0xF209, 0xD0FF},
        {0xF23C, 0xD0FF}, {0xF23C, 0xF0FF}, {0xF23D, 0xD0FF}, {0xF209, 0xE0FF},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.op << " " << c.ext);
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        for (int i = 0; i < 8; i++)
            m68k.fp_regs[i] = i;
        dreg(&m68k, 1) = 0x11;
        areg(&m68k, 1) = DATA;
        // The words after the command form the extended image of 2.0. If a load with list 0xFF
        // took them as data, FP0 would change from 0 to 2.
        put_words(CODE, {c.op, c.ext, 0x4000, 0, 0x8000, 0, 0, 0});
        flat_cpu_set_pc(&m68k, CODE);
        m68k.pc_host += 4;
        {
            LogCapture quiet;
            fpu_general(c.op, &m68k, c.ext);
        }
        EXPECT_TRUE(raised(11));
        EXPECT_EQ(stacked_pc(), CODE);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(m68k.fp_regs[i], i);
        EXPECT_EQ(dreg(&m68k, 1), 0x11u);
        EXPECT_EQ(areg(&m68k, 1), DATA);
    }
}

// ---- the control registers ----

TEST(FpuControl, SingleRegistersThroughEveryMemoryForm)
{
    fpu_machine(3);
    for (const ea_form &f : memory_forms(CODE + 4)) {
        for (int which = 0; which < 3; which++) {   // FPCR, FPSR, FPIAR
            SCOPED_TRACE(testing::Message() << f.name << " register " << which);
            // The list bits are 12 for FPCR, 11 for FPSR and 10 for FPIAR, so shifting 0x1000
            // right by which gives 0x1000, 0x0800 or 0x0400.
            uint16_t list = static_cast<uint16_t>(0x1000 >> which);
            clear_areas();
            prepare_form(f);
            m68k.fpcr = 0x20;
            m68k.fpsr = 0x00001234;
            m68k.fpu_last_result = 0;
            m68k.fpiar = 0xCAFEF00D;
            EXPECT_EQ(run(instruction({fpp(f.mode, f.reg), static_cast<uint16_t>(0xA000 | list)}, f)), 8u);
            // FPSR is put together when it is read: the stored 0x1234 plus the Z bit 0x04000000,
            // which comes from the last result of 0. The other two are written just as they are
            // stored.
            const uint32_t expected[3] = {0x20, 0x04001234, 0xCAFEF00D};
            EXPECT_EQ(get_long(f.addr), expected[which]);
            EXPECT_EQ(get_long(f.addr + 4), 0u);
            EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));

            // The FPSR value carries the N bit 0x08000000, so loading it has a visible effect on
            // the last result as well.
            put_long(f.addr, which == 1 ? 0x08000055 : 0x00000030);
            prepare_form(f);
            m68k.fpcr = m68k.fpsr = m68k.fpiar = 0;
            m68k.fpu_last_result = 1;
            run(instruction({fpp(f.mode, f.reg), static_cast<uint16_t>(0x8000 | list)}, f));
            EXPECT_EQ(m68k.fpcr, which == 0 ? 0x30u : 0u);
            EXPECT_EQ(m68k.fpsr, which == 1 ? 0x08000055u : 0u);
            EXPECT_EQ(m68k.fpiar, which == 2 ? 0x30u : 0u);
            // A write to FPSR must also replace fpu_last_result, from which the conditions are
            // derived. With N set it becomes -1; loading FPCR or FPIAR leaves the 1.0 alone.
            EXPECT_EQ(m68k.fpu_last_result, which == 1 ? -1.0 : 1.0);
            EXPECT_EQ(guest_pc(&m68k), CODE + length_of(2, f));
        }
    }
}

TEST(FpuControl, RegistersThroughDataAndAddressRegisters)
{
    fpu_machine(4);
    m68k.fpcr = 0x10;
    m68k.fpsr = 0x0000AA00;
    // A negative last result adds N when FPSR is read, so the stored 0xAA00 appears as 0x0800AA00.
    m68k.fpu_last_result = -2;
    m68k.fpiar = 0x00C0FFEE;
    const struct {
        uint16_t op, ext;
        // Data registers are 0 to 7 and address registers 8 to 15, so A4 is index 12.
        int reg;   // register array index
        uint32_t value;
    } reads[] = {
        {fpp(0, 4), 0xB000, 4, 0x10},         // FPCR to D4
        {fpp(0, 4), 0xA800, 4, 0x0800AA00},   // FPSR to D4
        {fpp(1, 4), 0xA400, 12, 0x00C0FFEE},  // FPIAR to A4
        {fpp(1, 4), 0xB800, 12, 0x0800AA00},  // FPCR then FPSR into A4: FPSR wins
        {fpp(0, 4), 0xBC00, 4, 0x00C0FFEE},   // all three: FPIAR wins
    };
    for (const auto &c : reads) {
        // The filler shows that a move happened. When a list names several registers they go to
        // the same destination in the order FPCR, FPSR, FPIAR, and the last one remains.
        m68k.regs[c.reg] = 0x55555555;
        run({c.op, c.ext});
        EXPECT_EQ(m68k.regs[c.reg], c.value) << std::hex << c.op << " " << c.ext;
        EXPECT_EQ(guest_pc(&m68k), CODE + 4);
    }
    // One source into all three.
    dreg(&m68k, 6) = 0x04000070;
    run({fpp(0, 6), 0x9C00});
    EXPECT_EQ(m68k.fpcr, 0x04000070u);
    EXPECT_EQ(m68k.fpsr, 0x04000070u);
    EXPECT_EQ(m68k.fpiar, 0x04000070u);
    EXPECT_EQ(m68k.fpu_last_result, 0.0);
    EXPECT_EQ(fpu_status_word(&m68k), 0x04000070u);
    areg(&m68k, 5) = 0x00ABCDEF;
    run({fpp(1, 5), 0x8400});   // A5 to FPIAR
    EXPECT_EQ(m68k.fpiar, 0x00ABCDEFu);
    EXPECT_EQ(m68k.fpcr, 0x04000070u);
}

// Loads FPSR from an immediate and lets a branch test it. With Z and N both set (0x0C000000) EQ is
// expected to hold, and with the NaN bit added (0x0D000000) it is expected not to.
TEST(FpuControl, WrittenStatusDrivesTheConditionsOfTheNextInstruction)
{
    const struct {
        uint32_t fpsr;
        int cond;
        bool taken;
    } cases[] = {
        {0x04000000, 0x01, true},  {0x04000000, 0x02, false}, {0x08000000, 0x04, true},
        {0x08000000, 0x03, false}, {0x00000000, 0x02, true},  {0x01000000, 0x02, true},
        {0x01000000, 0x08, false}, {0x01000000, 0x01, false}, {0x0C000000, 0x01, true},
        {0x0D000000, 0x01, false},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        uint16_t hi = static_cast<uint16_t>(c.fpsr >> 16), lo = static_cast<uint16_t>(c.fpsr);
        run({fpp(7, 4), 0x8800, hi, lo});   // FMOVE.L #fpsr,FPSR
        EXPECT_EQ(guest_pc(&m68k), CODE + 8);
        EXPECT_EQ(m68k.fpsr, c.fpsr);
        // The branch counts from its displacement word at CODE + 2, so a displacement of 0x10
        // leads to CODE + 0x12, while an untaken branch ends at CODE + 4.
        run({static_cast<uint16_t>(0xF280 | c.cond), 0x0010});
        EXPECT_EQ(guest_pc(&m68k), c.taken ? CODE + 0x12 : CODE + 4)
            << std::hex << c.fpsr << " condition " << c.cond;
    }
}

// Names all three control registers with an immediate destination. No exception, no logged access
// and unchanged words after the opcode show that nothing is stored.
TEST(FpuControl, RegistersToAnImmediateMoveNothing)
{
    fpu_machine(3);
    m68k.fpcr = 0x30;
    m68k.fpiar = 0x1234;
    log_accesses();
    run({fpp(7, 4), 0xBC00, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA});
    EXPECT_FALSE(raised(11));
    EXPECT_TRUE(accesses.empty());
    for (uint32_t a = CODE + 4; a < CODE + 16; a += 2)
        EXPECT_EQ(flat_ram_get_word(a), 0xAAAAu);
    EXPECT_EQ(m68k.fpcr, 0x30u);
    EXPECT_EQ(m68k.fpiar, 0x1234u);
}

// ---- condition bits after each kind of operation ----

TEST(FpuStatusBits, WhatEachKindOfOperationLeaves)
{
    const struct {
        const char *name;
        words w;
        double fp0, fp1;
        // NaN can serve as the mark for "unchanged" because no case here is expected to leave a
        // NaN as its last result.
        double last;      // fpu_last_result afterwards (NaN: unchanged from -7)
        uint32_t fpsr;    // the stored status afterwards (from 0x0000FF08)
    } cases[] = {
        {"FMOVE FP1,FP0", {0xF200, reg_to_reg(1, 0, 0x00)}, 1, -4, -4, 0xFF08},
        {"FADD", {0xF200, reg_to_reg(1, 0, 0x22)}, 1, -1, 0, 0xFF08},
        {"FSUB to negative", {0xF200, reg_to_reg(1, 0, 0x28)}, 1, 3, -2, 0xFF08},
        {"FINT", {0xF200, reg_to_reg(1, 0, 0x01)}, 1, -4.2, nan_value, 0xFF08},
        {"FINTRZ", {0xF200, reg_to_reg(1, 0, 0x03)}, 1, -4.2, -4, 0xFF08},
        {"FSINCOS", {0xF200, reg_to_reg(1, 0, 0x32)}, 1, -0.5, std::sin(-0.5), 0xFF08},
        {"FCMP", {0xF200, reg_to_reg(1, 0, 0x38)}, 1, 3, -2, 0},
        {"FTST", {0xF200, reg_to_reg(1, 0, 0x3A)}, 1, 0, 0, 0},
        {"FMOVECR", {0xF200, 0x5C32}, 1, 3, nan_value, 0xFF08},
        {"FMOVE.L (A0)", {fpp(2, 0), to_reg(FPF_L, 0, 0x00)}, 1, 3, -5, 0xFF08},
        {"FTST.L (A0)", {fpp(2, 0), to_reg(FPF_L, 0, 0x3A)}, 1, 3, -5, 0},
        {"FCMP.L (A0)", {fpp(2, 0), to_reg(FPF_L, 0, 0x38)}, -5, 3, 0, 0},
        {"FMOVE.L FP0,D0", {0xF200, from_reg(FPF_L, 0)}, 1, 3, nan_value, 0xFF08},
        {"FMOVE.X FP0,(A0)", {fpp(2, 0), from_reg(FPF_X, 0)}, 1, 3, nan_value, 0xFF08},
        {"FMOVEM.X (A0),FP0", {fpp(2, 0), 0xD080}, 1, 3, nan_value, 0xFF08},
        {"FMOVEM.L (A0),FPCR", {fpp(2, 0), 0x9000}, 1, 3, nan_value, 0xFF08},
        {"FNOP", {0xF280, 0x0000}, 1, 3, nan_value, 0xFF08},
        {"FSAVE (A1)", {0xF311}, 1, 3, nan_value, 0xFF08},
        {"FRESTORE (A1)", {0xF351}, 1, 3, nan_value, 0xFF08},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m68k.fp_regs[0] = c.fp0;
        m68k.fp_regs[1] = c.fp1;
        // The stored status and the last result start from known marks in each case. FPCR is not
        // reset, and the FMOVEM.L case loads 0xFFFFFFFB into it, so an arithmetic case added after
        // that one would run with those rounding bits.
        m68k.fpsr = 0x0000FF08;
        m68k.fpu_last_result = -7;
        areg(&m68k, 0) = DATA;
        areg(&m68k, 1) = DATA + 0x100;
        put_long(DATA, 0xFFFFFFFB);   // -5
        // Gives FRESTORE (A1) a zero head long, and clears what FSAVE (A1) left there in the case
        // before.
        put_long(DATA + 0x100, 0);
        run(c.w);
        EXPECT_FALSE(raised(11));
        if (std::isnan(c.last)) {
            EXPECT_EQ(m68k.fpu_last_result, -7.0);
        } else {
            EXPECT_EQ(m68k.fpu_last_result, c.last);
        }
        EXPECT_EQ(m68k.fpsr, c.fpsr);
        double last = std::isnan(c.last) ? -7 : c.last;
        // Works out the condition bits independently from the expected last result. For FADD, 1 +
        // -1 = 0 sets Z, so the status word must be 0x0000FF08 with 0x04000000 added.
        uint32_t cc = last == 0 ? FPSR_Z : last < 0 ? FPSR_N : 0;
        EXPECT_EQ(fpu_status_word(&m68k), (c.fpsr & 0xFFFFFF) | cc);
    }
}

// ---- the single and double precision forms ----

TEST(FpuPrecision, SingleFormsRoundTheStoredResultAndDoubleFormsKeepIt)
{
    // The small terms are too fine for the 24-bit significand of a single but fit a double. As
    // singles x and y become 1 and 3, so each pair of cases tells rounding apart from no rounding.
    const double x = 1.0 + 0x1p-30, y = 3.0 + 0x1p-40;
    const struct {
        int opmode;
        double expected;
    } cases[] = {
        {0x40, static_cast<float>(y)},                // FSMOVE
        {0x44, y},                                    // FDMOVE
        {0x41, static_cast<float>(std::sqrt(y))},     // FSSQRT
        {0x45, std::sqrt(y)},                         // FDSQRT
        {0x58, static_cast<float>(y)},                // FSABS
        {0x5C, y},                                    // FDABS
        {0x5A, -static_cast<float>(y)},               // FSNEG
        {0x5E, -y},                                   // FDNEG
        {0x60, static_cast<float>(x / y)},            // FSDIV
        {0x64, x / y},                                // FDDIV
        {0x62, static_cast<float>(x + y)},            // FSADD
        {0x66, x + y},                                // FDADD
        {0x63, static_cast<float>(x * y)},            // FSMUL
        {0x67, x * y},                                // FDMUL
        {0x68, static_cast<float>(x - y)},            // FSSUB
        {0x6C, x - y},                                // FDSUB
    };
    fpu_machine(4);
    for (const auto &c : cases) {
        // Register source and a double-precision memory source alike.
        m68k.fp_regs[2] = x;
        m68k.fp_regs[3] = y;
        run({0xF200, reg_to_reg(3, 2, c.opmode)});
        EXPECT_EQ(m68k.fp_regs[2], c.expected) << std::hex << c.opmode;
        EXPECT_EQ(m68k.fpu_last_result, c.expected) << std::hex << c.opmode;
        m68k.fp_regs[2] = x;
        // The four immediate words are y itself: 0x4008 begins the double 3.0, and 0x0800 at the
        // end is the added 2^-40.
        run({fpp(7, 4), to_reg(FPF_D, 2, c.opmode), 0x4008, 0, 0, 0x0800});
        EXPECT_EQ(m68k.fp_regs[2], c.expected) << std::hex << c.opmode << " from memory";
    }
    // A value too large for a single becomes its infinity.
    m68k.fp_regs[2] = 1e300;
    m68k.fp_regs[3] = 1;
    run({0xF200, reg_to_reg(3, 2, 0x63)});
    // Rounding to single happens after the product is formed, so 1e300 * 1 overflows to infinity
    // even though a double can hold it.
    EXPECT_EQ(m68k.fp_regs[2], inf);
}

// Tries all 128 opmodes on both processors. A supported one must finish with A0 stepped by 4; any
// other must raise line-F with A0 and the FP registers untouched.
TEST(FpuGeneral, EveryOpmodeOutsideTheTableIsIllegal)
{
    std::set<int> supported = {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x08, 0x09, 0x0A, 0x0C, 0x0D,
                               0x0E, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x18, 0x19, 0x1A,
                               0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                               0x27, 0x28, 0x38, 0x3A, 0x40, 0x41, 0x44, 0x45, 0x58, 0x5A, 0x5C,
                               0x5E, 0x60, 0x62, 0x63, 0x64, 0x66, 0x67, 0x68, 0x6C};
    for (int s = 0x30; s <= 0x37; s++)
        supported.insert(s);
    for (int cpu : {3, 4}) {
        fpu_machine(cpu);
        for (int opmode = 0; opmode < 0x80; opmode++) {
            flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
            for (int i = 0; i < 8; i++)
                m68k.fp_regs[i] = 0.25;
            // Through (A0)+ so that an illegal form shows it leaves A0.
            areg(&m68k, 0) = DATA;
            put_long(DATA, 0x3E800000);   // 0.25f
            run({fpp(3, 0), to_reg(FPF_S, 1, opmode)});
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " opmode " << std::hex << opmode);
            if (supported.count(opmode)) {
                EXPECT_EQ(guest_pc(&m68k), CODE + 4);
                EXPECT_EQ(areg(&m68k, 0), DATA + 4);
            } else {
                EXPECT_TRUE(raised(11));
                EXPECT_EQ(stacked_pc(), CODE);
                EXPECT_EQ(areg(&m68k, 0), DATA);
                for (int i = 0; i < 8; i++)
                    EXPECT_EQ(m68k.fp_regs[i], 0.25);
            }
        }
    }
}

TEST(FpuGeneral, EveryFmovecrOffsetOutsideTheRomIsIllegal)
{
    std::set<int> rom = {0x00, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    for (int o = 0x30; o <= 0x3B; o++)
        rom.insert(o);
    fpu_machine(3);
    for (int offset = 0; offset < 0x80; offset++) {
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        // No ROM constant is negative, so -1 shows whether FP6 was loaded.
        m68k.fp_regs[6] = -1;
        run({0xF200, static_cast<uint16_t>(0x5C00 | (6 << 7) | offset)});
        SCOPED_TRACE(testing::Message() << "offset " << std::hex << offset);
        if (rom.count(offset)) {
            EXPECT_EQ(guest_pc(&m68k), CODE + 4);
            EXPECT_NE(m68k.fp_regs[6], -1.0);
        } else {
            EXPECT_TRUE(raised(11));
            EXPECT_EQ(stacked_pc(), CODE);
            EXPECT_EQ(m68k.fp_regs[6], -1.0);
        }
    }
    // The effective address of the opcode plays no part in FMOVECR.
    areg(&m68k, 0) = DATA;
    // The last offset of the loop, 0x7F, ended in an exception, so the state is set afresh before
    // this separate run.
    flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
    run({fpp(3, 0), 0x5C00 | (6 << 7) | 0x33});
    EXPECT_EQ(m68k.fp_regs[6], 10.0);
    // The opcode's bits spell (A0)+, but no operand is fetched and A0 must not step. Offset 0x33
    // delivers 10.
    EXPECT_EQ(areg(&m68k, 0), DATA);
    EXPECT_EQ(guest_pc(&m68k), CODE + 4);
}

// These forms are refused at different points, some with extension words, an immediate or a
// predecrement involved. Whatever has been consumed by then, the exception must report the opcode
// and leave the rest as it was.
TEST(FpuGeneral, UnsupportedFormsWithOperandWordsReturnToTheOpcode)
{
    const words cases[] = {
        {fpp(5, 0), to_reg(FPF_L, 0, 0x05), 0x0010},                      // (d16,A0), bad opmode
        {fpp(6, 0), to_reg(FPF_L, 0, 0x07), 0x01F0, 0x0000, 0x7080},      // full format
        {fpp(7, 1), to_reg(FPF_L, 0, 0x0B), 0x0000, 0x7080},              // abs.L
        {fpp(7, 4), to_reg(FPF_L, 0, 0x13), 0x0000, 0x0001},              // immediate
        {fpp(7, 2), to_reg(FPF_L, 0, 0x29), 0x0010},                      // (d16,PC)
        {fpp(4, 0), to_reg(FPF_X, 0, 0x7F)},                              // -(A0)
        {fpp(0, 0), to_reg(FPF_P, 0, 0x00)},                              // packed from D0
        {fpp(0, 0), from_reg(FPF_D, 0)},                                  // double to D0
        {fpp(0, 0), from_reg(FPF_P, 0)},                                  // packed to D0
        {fpp(0, 0), 0x3000},                                              // opclass 1
        {fpp(7, 4), 0xE0FF, 0, 0, 0, 0, 0, 0},                            // FMOVEM.X to #imm
    };
    fpu_machine(3);
    for (const words &w : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << w[0] << " " << w[1]);
        // The marks are laid down before each run and checked against the same value afterwards,
        // so both calls have to be given the same argument.
        set_line_f_witnesses(0x40000000);
        ASSERT_TRUE(has_handler(w[0]));
        EXPECT_EQ(run(w), 8u);
        expect_line_f_and_nothing_changed(0x40000000);
    }
}

// ---- packed decimal through the instructions ----

TEST(FpuPackedMoves, InAndOutWithThreeDigitExponentsAndSigns)
{
    // In the first long, bit 31 is the number's sign, bit 30 the exponent's sign, the next three
    // digits the exponent and the low digit the integer part. 0xC0010007 0x50000000 thus reads
    // -7.5e-1 = -0.75.
    const struct {
        std::vector<uint32_t> packed;
        double value;
    } in[] = {
        {{0x01230001, 0, 0}, 1e123},
        {{0x41230002, 0x50000000, 0}, 2.5e-123},
        {{0xC0010007, 0x50000000, 0}, -0.75},
        {{0x00000009, 0x99999999, 0x99999999}, 10.0},   // 9.9999999999999999 is nearest 10
        {{0x3000FFF2, 0, 0}, 2.0},   // bits 29-28 and 15-4 are no digits
        {{0x43240004, 0x94065645, 0x84124654}, 0x1p-1074},   // the smallest subnormal
        {{0x09990001, 0, 0}, inf},       // beyond the double range
        {{0x49990001, 0, 0}, 0.0},
        {{0x80000000, 0, 0}, -0.0},
    };
    fpu_machine(3);
    for (const auto &c : in) {
        for (int i = 0; i < 3; i++)
            put_long(DATA + 4 * static_cast<uint32_t>(i), c.packed[static_cast<size_t>(i)]);
        areg(&m68k, 0) = DATA;
        run({fpp(2, 0), to_reg(FPF_P, 4, 0x00)});
        EXPECT_EQ(m68k.fp_regs[4], c.value) << std::hex << c.packed[0];
    }
    // The output has 17 significant digits, one before the point and 16 after, which is enough to
    // identify any double. That is why 1e300 ends in a 1: its nearest double prints as
    // 1.0000000000000001e300.
    const struct {
        double value;
        std::vector<uint32_t> packed;
    } out[] = {
        {1e-300, {0x43000001, 0, 0}},
        {123.456, {0x00020001, 0x23456000, 0}},
        {-0.001, {0xC0030001, 0, 0}},
        {1e300, {0x03000001, 0, 0x00000001}},
        {2.5e-10, {0x40100002, 0x50000000, 0x00000002}},
        {9.999e-100, {0x41000009, 0x99900000, 0x00000001}},
        {0x1p-1074, {0x43240004, 0x94065645, 0x84124654}},
        {-1.7976931348623157e308, {0x83080001, 0x79769313, 0x48623157}},
    };
    for (const auto &c : out) {
        m68k.fp_regs[4] = c.value;
        areg(&m68k, 0) = DATA;
        run({fpp(3, 0), from_reg(FPF_P, 4, 0x7F)});
        EXPECT_EQ(longs_at(DATA, 3), c.packed) << c.value;
        // The packed format always occupies 12 bytes, so (A0)+ steps by 12 however few digits are
        // significant.
        EXPECT_EQ(areg(&m68k, 0), DATA + 12);
    }
}

TEST(FpuArithmetic, FintFollowsEachRoundingMode)
{
    const struct {
        double src;
        // "Halves up" means toward plus infinity: 2.5 gives 3 but -2.5 gives -2. The large source
        // 1e15 + 0.5 is exact in a double and far outside 32 bits, so a conversion through a
        // 32-bit integer would fail here.
        double result[4];   // nearest (halves up), toward zero, toward minus, toward plus
    } cases[] = {
        {2.5, {3, 2, 2, 3}},    {-2.5, {-2, -2, -3, -2}}, {-2.7, {-3, -2, -3, -2}},
        {0.5, {1, 0, 0, 1}},    {-0.5, {0, 0, -1, 0}},    {7, {7, 7, 7, 7}},
        {1e15 + 0.5, {1e15 + 1, 1e15, 1e15, 1e15 + 1}},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        for (uint32_t mode = 0; mode < 4; mode++) {
            // The rounding mode sits in bits 5-4 of FPCR, so the four values written are 0x00,
            // 0x10, 0x20 and 0x30.
            m68k.fpcr = mode << 4;
            m68k.fp_regs[1] = c.src;
            // 9 is not the result of any case, and it must survive: FINT does not update the last
            // result.
            m68k.fpu_last_result = 9;
            run({0xF200, reg_to_reg(1, 0, 0x01)});
            EXPECT_EQ(m68k.fp_regs[0], c.result[mode]) << c.src << " mode " << mode;
            EXPECT_EQ(m68k.fpu_last_result, 9.0);
        }
    }
}

// ---- the conditional instructions ----

TEST(FpuConditional, BranchesOfBothSizesAndTheSignallingTwins)
{
    const struct {
        uint16_t opcode;
        words disp;
        double last;
        bool taken;
        // The target is consulted for taken branches and is 0 otherwise. The figure depends on the
        // displacement size, 8 for a word and 12 for a long, and not on whether the branch is
        // taken.
        uint32_t target, length, figure;
    } cases[] = {
        {0xF28F, {0x0100}, nan_value, true, CODE + 2 + 0x100, 4, 8},    // FBT
        {0xF29F, {0x0100}, nan_value, true, CODE + 2 + 0x100, 4, 8},    // FBST
        {0xF290, {0x0100}, 0, false, 0, 4, 8},                          // FBSF
        {0xF2CE, {0xFFFF, 0xF000}, 1, true, CODE + 2 - 0x1000, 6, 12},  // FBNE.L backwards
        {0xF2CE, {0x0000, 0x0100}, 0, false, 0, 6, 12},
        {0xF2DD, {0x0000, 0x0100}, -0.0, true, CODE + 2 + 0x100, 6, 12},  // FBNGT.L on -0
        {0xF28C, {0x0040}, -1, true, CODE + 2 + 0x40, 4, 8},            // FBULT
        {0xF28C, {0x0040}, nan_value, false, 0, 4, 8},
        {0xF28B, {0x0040}, nan_value, true, CODE + 2 + 0x40, 4, 8},     // FBUGE on NaN
    };
    for (int cpu : {3, 4}) {
        fpu_machine(cpu);
        for (const auto &c : cases) {
            m68k.fpu_last_result = c.last;
            words w = {c.opcode};
            w.insert(w.end(), c.disp.begin(), c.disp.end());
            EXPECT_EQ(run(w), c.figure);
            // Targets count from CODE + 2 in both sizes. The backward case has displacement
            // 0xFFFFF000, or -0x1000, giving CODE + 2 - 0x1000.
            EXPECT_EQ(guest_pc(&m68k), c.taken ? c.target : CODE + c.length)
                << "cpu " << cpu << " " << std::hex << c.opcode;
        }
    }
}

TEST(FpuConditional, FdbccCountsDownAndLeavesTheUpperWord)
{
    fpu_machine(3);
    // FDBF D3 with D3 = 2: the loop runs three times, then falls through.
    dreg(&m68k, 3) = 0xABCD0002;
    // The displacement word is at CODE + 4, so 0xFFFC, which is -4, leads back to CODE.
    put_words(CODE, {0xF24B, 0x0000, 0xFFFC});   // displacement back to the instruction itself
    flat_cpu_set_pc(&m68k, CODE);
    int executions = 0;
    // The steps are made by hand because run would set the PC to CODE each time and hide where the
    // branch went. The limit of 10 keeps a wrong count from looping for ever.
    do {
        LogCapture quiet;
        EXPECT_EQ(flat_cpu_step(&m68k) / 256, 8u);
        executions++;
    } while (guest_pc(&m68k) == CODE && executions < 10);
    EXPECT_EQ(executions, 3);
    // The low word goes 2, 1, 0, 0xFFFF, and the loop ends on reaching -1. The count is a word
    // operation, so 0xABCD in the upper half must remain.
    EXPECT_EQ(dreg(&m68k, 3), 0xABCDFFFFu);
    EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    // A condition that holds (OGT on a NaN; EQ twin 0x11 on zero) ends the loop at once.
    const struct {
        double last;
        int cond;
    } held[] = {{nan_value, 0x02}, {0.0, 0x11}, {-1.0, 0x14}};
    for (const auto &h : held) {
        m68k.fpu_last_result = h.last;
        dreg(&m68k, 3) = 7;
        run({0xF24B, static_cast<uint16_t>(h.cond), 0x0100});
        // A condition that holds skips the count as well as the branch.
        EXPECT_EQ(dreg(&m68k, 3), 7u) << h.cond;
        EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    }
    // A forward branch is relative to the displacement word.
    dreg(&m68k, 3) = 1;
    m68k.fpu_last_result = 1;
    run({0xF24B, 0x0001, 0x0020});   // FDBEQ, not equal
    // The counter goes from 1 to 0, which is not yet -1, so the branch is still taken.
    EXPECT_EQ(dreg(&m68k, 3), 0u);
    EXPECT_EQ(guest_pc(&m68k), CODE + 4 + 0x20);
}

// Checks three things for each size and condition: whether the trap is taken, what is stacked, and
// that the figure is the same either way.
TEST(FpuConditional, TrapsStackTheNextInstructionAndTheOpcodeAddress)
{
    const struct {
        uint16_t opcode;
        uint32_t length, figure;
    } sizes[] = {{0xF27A, 6, 8}, {0xF27B, 8, 12}, {0xF27C, 4, 4}};
    const struct {
        double last;
        int cond;
        bool traps;
    } conds[] = {{0, 0x01, true}, {1, 0x01, false}, {nan_value, 0x0E, true}, {nan_value, 0x1D, false},
                 {-1, 0x14, true}, {-1, 0x12, false}};
    for (int cpu : {3, 4}) {
        for (const auto &s : sizes) {
            for (const auto &c : conds) {
                SCOPED_TRACE(testing::Message() << "cpu " << cpu << " " << std::hex << s.opcode
                                                << " condition " << c.cond);
                // A taken trap changes the stack and the PC, so each combination begins with a
                // fresh machine.
                fpu_machine(cpu);
                m68k.fpu_last_result = c.last;
                // Two operand words are supplied even for 0xF27C, which has none. Its expected
                // length of 4 shows that they are not consumed.
                EXPECT_EQ(run({s.opcode, static_cast<uint16_t>(c.cond), 0xFFFF, 0xFFFF}), s.figure);
                if (!c.traps) {
                    EXPECT_EQ(guest_pc(&m68k), CODE + s.length);
                    continue;
                }
                ASSERT_TRUE(raised(7));
                frame f = stacked();
                EXPECT_EQ(f.pc, CODE + s.length);
                // Format 2 in the top digit and the vector offset 7 * 4 = 0x1C below it make
                // 0x201C. This frame has an extra long, which holds the address of the trapping
                // instruction.
                EXPECT_EQ(f.format, 0x2000u | (7 * 4));
                EXPECT_EQ(f.third, CODE);
            }
        }
    }
}

// The condition field has six bits but the valid numbers end at 0x1F, so values from 0x20 up must
// raise line-F before anything is counted, branched to or written.
TEST(FpuConditional, InvalidConditionsInEveryForm)
{
    const words cases[] = {
        {0xF2BF, 0x0010},                     // FBcc.W condition 0x3F
        {0xF2E0, 0x0000, 0x0010},             // FBcc.L condition 0x20
        {0xF27A, 0x0020, 0x0000},             // FTRAPcc.W
        {0xF27B, 0x003F, 0x0000, 0x0000},     // FTRAPcc.L
        {0xF248, 0x0030, 0x0010},             // FDBcc D0
        {0xF268, 0x0020, 0x0010},             // FScc (d16,A0): nothing written
        {0xF279, 0x0020, 0x0000, DATA},       // FScc abs.L
    };
    fpu_machine(4);
    for (const words &w : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << w[0] << " " << w[1]);
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        dreg(&m68k, 0) = 5;
        // With A0 at DATA - 0x10 the displacement 0x10 points at DATA, the same long the abs.L
        // case names, so one check at the end serves both Fscc forms.
        areg(&m68k, 0) = DATA - 0x10;
        clear_ram(DATA - 0x10, DATA + 0x10, 0x5555);
        run(w);
        EXPECT_TRUE(raised(11));
        EXPECT_EQ(stacked_pc(), CODE);
        EXPECT_EQ(dreg(&m68k, 0), 5u);
        EXPECT_EQ(get_long(DATA), 0x55555555u);
    }
}

// ---- the "FPU " chunk ----

TEST(FpuChunk, EveryByteOfTheBody)
{
    fpu_machine(4);
    current_prefs.cpu_type = 4;
    const double values[8] = {1.0, -2.0, 0.0, 1.0 / 3.0, -inf, 0.1, 65536.5, -1e-10};
    for (int i = 0; i < 8; i++)
        m68k.fp_regs[i] = values[i];
    m68k.fpcr = 0x00000030;
    m68k.fpsr = 0x0800FF10;
    m68k.fpu_last_result = 0;   // the stored FPSR is written, not the derived one
    m68k.fpiar = 0x00F80ABC;
    // The four extra bytes keep the filler if the save stays within its 100 bytes.
    uint8_t body[FPU_STATE_SIZE + 4];
    for (uint8_t &b : body)
        b = 0xEE;
    size_t len = 0;
    // When given a buffer, the save fills that buffer and returns it, and reports the size through
    // len.
    ASSERT_EQ(fpu_state_save(&len, body), body);
    ASSERT_EQ(len, 100u);
    std::vector<uint8_t> expected;
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            expected.push_back(static_cast<uint8_t>(v >> s));
    };
    be32(68040);
    be32(0);
    for (double v : values) {
        uint32_t w[3];
        fpu_to_extended(v, w);
        be32(w[0]);
        be32(w[1]);
        // The third long contributes its low 16 bits, which makes a register 10 bytes long. FP1
        // therefore begins at 8 + 10 = 18.
        expected.push_back(static_cast<uint8_t>(w[2] >> 8));
        expected.push_back(static_cast<uint8_t>(w[2]));
    }
    be32(0x30);
    be32(0x0800FF10);
    be32(0x00F80ABC);
    ASSERT_EQ(expected.size(), 100u);
    for (size_t i = 0; i < 100; i++)
        EXPECT_EQ(body[i], expected[i]) << "offset " << i;
    EXPECT_EQ(body[100], 0xEE);
    // Spot checks of the layout itself.
    EXPECT_EQ(get_be32(body + 18), 0xC0000000u);   // FP1 sign and exponent
    // FP3 begins at 8 + 3 * 10 = 38 and its short field 8 bytes further on. The third long of 1/3
    // is 0xAAAAA800, hence 0xA800.
    EXPECT_EQ(get_be16(body + 46), 0xA800u);       // FP3 low half of word 2
}

TEST(FpuChunk, RestoreWeighsTheShortFieldAsTheLowBitsAndIgnoresModelAndFlags)
{
    fpu_machine(4);
    current_prefs.cpu_type = 4;
    // Set to a value other than the current type, so the check for 4 further down proves that the
    // restore wrote it.
    pending_prefs.cpu_type = 0;
    uint8_t body[FPU_STATE_SIZE] = {};
    put_be32(body, 12345);          // model: ignored
    put_be32(body + 4, 0xFFFFFFFF); // flags: ignored
    // FP0: 1 + 0x8000 * 2^-63 = 1 + 2^-48.
    put_be32(body + 8, 0x3FFF0000);
    put_be32(body + 12, 0x80000000);
    put_be16(body + 16, 0x8000);
    // FP5: -3.
    put_be32(body + 58, 0xC0000000);
    // Exponent 0x4000 stands for 2^1 and the mantissa 0xC0000000 for 1.5, so with the sign the
    // value is -3. The offset 58 is 8 + 5 * 10.
    put_be32(body + 62, 0xC0000000);
    // FP7: a sign alone is a zero.
    put_be32(body + 78, 0x80000000);
    put_be32(body + 88, 0x20);
    put_be32(body + 92, 0x01000012);
    put_be32(body + 96, 0x00000F00);
    // With 42 everywhere, the registers whose bytes are zero must really be loaded to read as 0
    // afterwards.
    for (double &f : m68k.fp_regs)
        f = 42;
    m68k.fpu_last_result = -6;
    {
        LogCapture quiet;
        EXPECT_EQ(fpu_state_restore(body, sizeof body), body + sizeof body);
    }
    EXPECT_EQ(m68k.fp_regs[0], 1.0 + 0x1p-48);
    EXPECT_EQ(m68k.fp_regs[5], -3.0);
    EXPECT_EQ(m68k.fp_regs[7], 0.0);
    for (int i : {1, 2, 3, 4, 6})
        EXPECT_EQ(m68k.fp_regs[i], 0.0) << "FP" << i;
    EXPECT_EQ(m68k.fpcr, 0x20u);
    EXPECT_EQ(m68k.fpsr, 0x01000012u);
    EXPECT_EQ(m68k.fpiar, 0x00000F00u);
    // Unlike FMOVE to FPSR, a restore puts the stored status back without deriving a new last
    // result from it.
    EXPECT_EQ(m68k.fpu_last_result, -6.0);
    EXPECT_EQ(current_prefs.cpu_type, 4);
    EXPECT_EQ(pending_prefs.cpu_type, 4);
    // A longer body is read to its first 100 bytes.
    uint8_t longer[FPU_STATE_SIZE + 8] = {};
    std::copy(body, body + FPU_STATE_SIZE, longer);
    // The returned pointer is the end of what was consumed, not the end of the buffer, so a caller
    // can tell where the body stopped.
    EXPECT_EQ(fpu_state_restore(longer, sizeof longer), longer + FPU_STATE_SIZE);
}

// ---- bank accesses and re-basing ----

TEST(FpuAccesses, MovesOutWriteWithTheSizesOfTheirFormat)
{
    const struct {
        int format;
        std::vector<bank_access> writes;
    } cases[] = {
        {FPF_L, {{'w', 4, DATA, 0xFFFFFFFE}}},
        {FPF_S, {{'w', 4, DATA, 0xC0000000}}},
        {FPF_X, {{'w', 4, DATA, 0xC0000000}, {'w', 4, DATA + 4, 0x80000000}, {'w', 4, DATA + 8, 0}}},
        {FPF_P, {{'w', 4, DATA, 0x80000002}, {'w', 4, DATA + 4, 0}, {'w', 4, DATA + 8, 0}}},
        {FPF_W, {{'w', 2, DATA, 0xFFFE}}},
        {FPF_D, {{'w', 4, DATA, 0xC0000000}, {'w', 4, DATA + 4, 0}}},
        {FPF_B, {{'w', 1, DATA, 0xFE}}},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = -2;
        areg(&m68k, 0) = DATA;
        log_accesses();
        run({fpp(2, 0), from_reg(c.format, 0)});
        EXPECT_EQ(accesses, c.writes) << "format " << c.format;
    }
}

TEST(FpuAccesses, FsccWritesOneByteWithoutReadingAndFtrapccReadsItsConditionWord)
{
    fpu_machine(3);
    m68k.fpu_last_result = 0;
    areg(&m68k, 0) = DATA;
    log_accesses();
    run({0xF268, 0x0001, 0x0011});   // FSEQ (17,A0)
    // A single entry also shows that no word was read from the odd address DATA + 0x11 in order to
    // merge the byte.
    EXPECT_EQ(accesses, (std::vector<bank_access>{{'w', 1, DATA + 0x11, 0xFF}}));
    log_accesses();
    run({0xF27A, 0x000E, 0x0000});   // FTRAPNE.W: not taken
    EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    EXPECT_EQ(accesses, (std::vector<bank_access>{{'r', 2, CODE + 2, 0x000E}}));
}

TEST(FpuAccesses, ControlRegistersMoveAsAscendingLongs)
{
    fpu_machine(3);
    m68k.fpcr = 0x10;
    m68k.fpsr = 0;
    // A positive last result contributes no condition bits, so the FPSR long in the log is a plain
    // 0.
    m68k.fpu_last_result = 1;
    m68k.fpiar = 0x4000;
    areg(&m68k, 0) = DATA + 0x10;
    log_accesses();
    run({fpp(4, 0), 0xBC00});   // FMOVEM.L FPCR/FPSR/FPIAR,-(A0)
    EXPECT_EQ(accesses, (std::vector<bank_access>{{'w', 4, DATA + 4, 0x10}, {'w', 4, DATA + 8, 0},
                                                  {'w', 4, DATA + 12, 0x4000}}));
    // A0 is lowered by all 12 bytes before the first write, and FPCR then goes to the lowest
    // address: DATA + 0x10 - 12 = DATA + 4.
    EXPECT_EQ(areg(&m68k, 0), DATA + 4);
}

TEST(FpuAccesses, ImmediatesAndTakenBranchesRebaseThePc)
{
    fpu_machine(3);
    // FMOVE.L #5,FP0 and FMOVE.L FP0,#imm: the PC past the operand, re-based.
    for (const words &w : {words{fpp(7, 4), to_reg(FPF_L, 0, 0x00), 0x0000, 0x0005},
                           words{fpp(7, 4), from_reg(FPF_L, 0), 0x0000, 0x0000}}) {
        run(w);
        EXPECT_EQ(guest_pc(&m68k), CODE + 8);
        EXPECT_EQ(m68k.pc, CODE + 8) << std::hex << w[1];
        // The PC is kept as a guest address plus the distance of pc_host from its base. Equal
        // pointers mean that distance is zero, so m68k.pc alone must already be the full address.
        EXPECT_EQ(m68k.pc_host, m68k.pc_host_base);
    }
    EXPECT_EQ(m68k.fp_regs[0], 5.0);
    EXPECT_EQ(get_long(CODE + 4), 5u);
    // A taken FBcc jumps: pc is the target and pc_host its host pointer.
    m68k.fpu_last_result = 0;
    run({0xF281, 0x0100});
    EXPECT_EQ(m68k.pc, CODE + 2 + 0x100);
    EXPECT_EQ(m68k.pc_host, m68k.pc_host_base);
}

TEST(FpuArithmetic, MantissaAndExponentOfSpecialSources)
{
    // Opmode 0x1E gives the exponent and 0x1F the signed mantissa. -8 is -1 * 2^3 and gives 3; -12
    // is -1.5 * 2^3 and gives -1.5. The subnormal 2^-1074 is normalised first, so its parts are
    // -1074 and 1.
    const struct {
        int opmode;
        double src, expected;
    } cases[] = {
        {0x1E, -8, 3},         {0x1E, 0.5, -1},          {0x1E, 0x1p-1074, -1074},
        {0x1F, -12, -1.5},     {0x1F, 0x1p-1074, 1},     {0x1F, 0.0, 0.0},
        {0x1F, 1, 1},          {0x1E, 1, 0},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[1] = c.src;
        run({0xF200, reg_to_reg(1, 0, c.opmode)});
        EXPECT_EQ(m68k.fp_regs[0], c.expected) << std::hex << c.opmode << " " << c.src;
        EXPECT_EQ(m68k.fpu_last_result, c.expected);
    }
}

TEST(FpuAddressing, ByteSourcesThroughA7ReadTheByteAtTheSteppedAddress)
{
    fpu_machine(3);
    // Four different bytes at DATA + 0xFC to 0xFF, 0x11, 0xFE, 0x22 and 0xFD, so the loaded value
    // tells which address was read.
    put_long(DATA + 0xFC, 0x11FE22FD);
    areg(&m68k, 7) = DATA + 0x100;
    run({fpp(4, 7), to_reg(FPF_B, 0, 0x00)});   // FMOVE.B -(A7),FP0
    // A7 steps down by 2, to 0xFE and not 0xFF, and the byte is read at that address. Taking the
    // low byte of the word instead would give 0xFD, or -3.
    EXPECT_EQ(areg(&m68k, 7), DATA + 0xFE);
    EXPECT_EQ(m68k.fp_regs[0], 34.0);            // 0x22 at DATA + 0xFE
    run({fpp(3, 7), to_reg(FPF_B, 0, 0x00)});   // FMOVE.B (A7)+,FP0
    EXPECT_EQ(areg(&m68k, 7), DATA + 0x100);
    EXPECT_EQ(m68k.fp_regs[0], 34.0);
    areg(&m68k, 3) = DATA + 0xFD;
    run({fpp(3, 3), to_reg(FPF_B, 0, 0x00)});   // FMOVE.B (A3)+,FP0
    // An ordinary address register steps by 1 and may be odd. The byte at DATA + 0xFD is 0xFE,
    // which is sign-extended to -2.
    EXPECT_EQ(areg(&m68k, 3), DATA + 0xFE);
    EXPECT_EQ(m68k.fp_regs[0], -2.0);
}
