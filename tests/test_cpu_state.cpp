// CPU set-up, the status register, CPU reset, setting changes and the "CPU " chunk.
#include <gtest/gtest.h>

#include "cpu_table.h"

#include <cstdlib>
#include <string>

#include "cpu_test_support.h"
#include "exceptions.h"
#include "savestate.h"
#include "support.h"

namespace {

// The first four fields are the settings in force before cpu_init; the rest are what it must leave
// behind. addr24_after stands apart from addr24 because cpu_init may rewrite the 24-bit setting.
struct init_case {
    int cpu_type;
    int compatible;
    int cycle_exact;
    int addr24;
    // Ends in a newline, so a match also proves that nothing follows the text: "68020\n" cannot
    // match a line that goes on with "prefetch".
    const char *line;
    uint32_t mask;
    int addr24_after;
};

// In each row the mask and addr24_after agree: 0x00FFFFFF goes with 1 and 0xFFFFFFFF with 0. A row
// whose mask is widened must therefore also show the setting switched off.
const init_case init_cases[] = {
    {0, 1, 0, 1, "Building CPU table for configuration: 68000 prefetch 24-bit addressing\n", 0x00FFFFFF, 1},
    {0, 0, 0, 1, "Building CPU table for configuration: 68000 24-bit addressing\n", 0x00FFFFFF, 1},
    // The cycle-exact 68000 runs on its own table, whatever the compatible setting (the table's
    // size is checked through the startup).
    {0, 1, 1, 1, "Building CPU table for configuration: 68000 prefetch and cycle-exact 24-bit addressing\n",
     0x00FFFFFF, 1},
    {0, 0, 1, 1, "Building CPU table for configuration: 68000 prefetch and cycle-exact 24-bit addressing\n",
     0x00FFFFFF, 1},
    {1, 0, 0, 0, "Building CPU table for configuration: 68010\n", 0xFFFFFFFF, 0},
    {2, 0, 0, 0, "Building CPU table for configuration: 68020\n", 0xFFFFFFFF, 0},
    // 24-bit 68020 without the compatible setting: no "EC".
    {2, 0, 0, 1, "Building CPU table for configuration: 68020 24-bit addressing\n", 0x00FFFFFF, 1},
    {2, 1, 0, 1, "Building CPU table for configuration: 68EC020 prefetch 24-bit addressing\n", 0x00FFFFFF, 1},
    {3, 1, 0, 1, "Building CPU table for configuration: 68EC020/881 prefetch 24-bit addressing\n", 0x00FFFFFF, 1},
    {3, 0, 0, 0, "Building CPU table for configuration: 68020/881\n", 0xFFFFFFFF, 0},
    {2, 0, 1, 0, "Building CPU table for configuration: 68020 ~cycle-exact\n", 0xFFFFFFFF, 0},
    // The 68040 and 68060 drop 24-bit addressing when compatible.
    {4, 1, 0, 1, "Building CPU table for configuration: 68040 prefetch\n", 0xFFFFFFFF, 0},
    {6, 1, 0, 1, "Building CPU table for configuration: 68060 prefetch\n", 0xFFFFFFFF, 0},
    {4, 0, 0, 1, "Building CPU table for configuration: 68040 24-bit addressing\n", 0x00FFFFFF, 1},
};

TEST(CpuInit, LogsConfigurationLine)
{
    for (const init_case &c : init_cases) {
        reset_test_cpu(c.cpu_type, 0x1000, c.compatible, c.cycle_exact);
        // Written after the reset, which takes no argument for it, and before cpu_init, which
        // picks the address mask from it.
        current_prefs.cpu_24bit_addressing = c.addr24;
        // A fresh capture for each row, so a line logged for an earlier row cannot satisfy the
        // search.
        LogCapture log;
        cpu_init();
        EXPECT_NE(log.text().find(c.line), std::string::npos) << c.line << " got: " << log.text();
        EXPECT_EQ(m68k.address_mask, c.mask) << c.line;
        EXPECT_EQ(current_prefs.cpu_24bit_addressing, c.addr24_after) << c.line;
    }
}

// A positive speed gives a zero mask and becomes the fixed count itself (100 gives 0 and 100),
// while 0 and -1 give a full mask and no fixed count. Speed 1 tests the lowest positive value,
// right at the border between the two cases.
TEST(CpuInit, CycleScalingFollowsCpuSpeed)
{
    const struct {
        int speed;
        uint32_t mask, fixed;
    } cases[] = {{100, 0, 100}, {0, 0xFFFFFFFF, 0}, {-1, 0xFFFFFFFF, 0}, {1, 0, 1}};
    for (const auto &c : cases) {
        reset_test_cpu(0);
        current_prefs.cpu_speed = c.speed;
        LogCapture log;
        cpu_init();
        EXPECT_EQ(cpu_core.cycle_count_mask, c.mask) << c.speed;
        EXPECT_EQ(cpu_core.cycle_count_fixed, c.fixed) << c.speed;
    }
}

TEST(CpuInit, MovemTables)
{
    reset_test_cpu(0);
    LogCapture log;
    cpu_init();
    // Index 0 has no set bit, so it is checked apart from the loop: the compiler built-ins used
    // there are undefined for 0. The entries lie outside the bit range 0 to 7 and still mirror
    // each other, as 7 - 8 = -1 and 7 - (-1) = 8.
    EXPECT_EQ(movem_low_bit[0], 8);
    EXPECT_EQ(movem_low_bit_rev[0], -1);
    EXPECT_EQ(movem_next_mask[0], 0);
    EXPECT_EQ(movem_high_bit[0], -1);
    EXPECT_EQ(movem_high_bit_rev[0], 8);
    EXPECT_EQ(movem_next_mask_high[0], 0);
    // For b = 0x28, bits 3 and 5 are set: low is 3 and its mirror 4, high is 5 and its mirror 2.
    // Removing the lowest bit leaves 0x20, removing the highest leaves 0x08, which is how a
    // register list is walked from either end.
    for (int b = 1; b < 256; b++) {
        int low = __builtin_ctz(static_cast<unsigned>(b));
        int high = 31 - __builtin_clz(static_cast<unsigned>(b));
        EXPECT_EQ(movem_low_bit[b], low);
        EXPECT_EQ(movem_low_bit_rev[b], 7 - low);
        EXPECT_EQ(movem_next_mask[b], b & (b - 1));
        EXPECT_EQ(movem_high_bit[b], high);
        EXPECT_EQ(movem_high_bit_rev[b], 7 - high);
        EXPECT_EQ(movem_next_mask_high[b], b & ~(1 << high));
    }
    // Quick instructions encode the value 8 as 0; the other field values stand for themselves.
    EXPECT_EQ(quick_imm_table[0], 8);
    EXPECT_EQ(quick_imm_table[7], 7);
    // A byte access through A7 steps by 2 to keep the stack pointer even; the other address
    // registers step by 1.
    EXPECT_EQ(byte_step_table[6], 1);
    EXPECT_EQ(byte_step_table[7], 2);
}

// Status register.

TEST(StatusRegister, PackPlacesEveryField)
{
    reset_test_cpu(2);
    m68k.t1 = 1;
    m68k.t0 = 0;
    m68k.s = 1;
    m68k.m = 1;
    m68k.imask = 5;
    m68k.x_flag = FLAG_X | 0x1234;   // don't-care bits must not leak
    m68k.cc_flags = FLAG_N | FLAG_C | 0x00001111;
    pack_status_register(&m68k);
    // 0x8000 for T1, 0x2000 for S, 0x1000 for M, 0x0500 for the mask, then 0x10 for X, 0x08 for N
    // and 0x01 for C.
    EXPECT_EQ(m68k.sr, 0xB519);
    // The second round swaps the flags and the trace bits while S and the mask stay, so a bit left
    // over from the first result would show: 0x4000 + 0x2000 + 0x0500 + 0x04 + 0x02.
    m68k.cc_flags = FLAG_Z | FLAG_V;
    m68k.x_flag = 0;
    m68k.t1 = 0;
    m68k.t0 = 1;
    m68k.m = 0;
    pack_status_register(&m68k);
    EXPECT_EQ(m68k.sr, 0x6506);
}

TEST(StatusRegister, SameUpperByteChangesOnlyFlags)
{
    reset_test_cpu(0);
    m68k.cc_flags = 0x0000FFFF;   // don't-care bits are kept
    areg(&m68k, 7) = 0x5000;
    // The upper byte repeats supervisor mode with mask 7, so nothing but the flags may move. The
    // low byte 0x1F is X (0x10) plus N, Z, V and C (0x0F).
    m68k.sr = 0x271F;
    unpack_status_register(&m68k);
    EXPECT_EQ(m68k.cc_flags, 0x0000FFFFu | FLAG_NZVC);
    EXPECT_EQ(m68k.x_flag, FLAG_X);
    // With the mode and the mask unchanged there is no reason to look for interrupts, so no
    // special flag may be raised.
    EXPECT_EQ(m68k.special_flags, 0u);
    EXPECT_EQ(areg(&m68k, 7), 0x5000u);
}

TEST(StatusRegister, LeavingSupervisorOn68000SwapsStacks)
{
    reset_test_cpu(0);
    // A7 holds the active stack pointer, while usp and isp hold the inactive ones. A switch must
    // save A7 before loading it, or the old stack is lost.
    areg(&m68k, 7) = 0x8000;   // supervisor stack
    m68k.usp = 0x4000;
    m68k.sr = 0x0000;
    unpack_status_register(&m68k);
    EXPECT_EQ(m68k.s, 0);
    EXPECT_EQ(areg(&m68k, 7), 0x4000u);
    EXPECT_EQ(m68k.isp, 0x8000u);
    // The new value also lowers the mask from 7 to 0, which can let a waiting interrupt through,
    // so the CPU has to check for one.
    EXPECT_TRUE(m68k.special_flags & INTERRUPT_CHECK);
    EXPECT_FALSE(m68k.special_flags & TRACE_PENDING);
    // And back.
    m68k.sr = 0x2700;
    // The return trip must save the user stack from A7 and fetch 0x8000 from isp, where the first
    // switch put it.
    unpack_status_register(&m68k);
    EXPECT_EQ(areg(&m68k, 7), 0x8000u);
    EXPECT_EQ(m68k.usp, 0x4000u);
}

TEST(StatusRegister, T0AndMForcedZeroOn68000And68010)
{
    for (int type : {0, 1}) {
        reset_test_cpu(type);
        areg(&m68k, 7) = 0x8000;
        // A marker that would turn up in A7 if M were allowed to select the master stack.
        m68k.msp = 0x9999;
        m68k.sr = 0x7700;   // T0, S, M, mask 7
        unpack_status_register(&m68k);
        EXPECT_EQ(m68k.t0, 0) << type;
        EXPECT_EQ(m68k.m, 0) << type;
        EXPECT_EQ(areg(&m68k, 7), 0x8000u) << type;   // M never selects a master stack here
        // Packing again shows that the two bits are gone from the fields themselves: 0x7700 less
        // T0 (0x4000) and M (0x1000) is 0x2700.
        pack_status_register(&m68k);
        EXPECT_EQ(m68k.sr, 0x2700) << type;
        // T0 alone does not trace on these models.
        EXPECT_FALSE(m68k.special_flags & TRACE_PENDING) << type;
    }
}

TEST(StatusRegister, StackSwitchesOn68020)
{
    // The old S and M decide where A7 is saved, the new ones where it is loaded from. Each row
    // gives the mode before, the value written to sr and the four stack pointers expected after.
    struct sw_case {
        const char *what;
        uint8_t s, m;       // before
        uint16_t new_sr;
        uint32_t a7_after, usp_after, isp_after, msp_after;
    };
    // Before: A7 = 0xA7, usp 0x10, isp 0x20, msp 0x30 (the active one's copy is stale).
    const sw_case cases[] = {
        {"S1 M1 to user saves A7 in msp", 1, 1, 0x0000, 0x10, 0x10, 0x20, 0xA7},
        {"S1 M0 to user saves A7 in isp", 1, 0, 0x0000, 0x10, 0x10, 0xA7, 0x30},
        {"user to S1 M1 loads msp", 0, 0, 0x3000, 0x30, 0xA7, 0x20, 0x30},
        {"user to S1 M0 loads isp", 0, 0, 0x2000, 0x20, 0xA7, 0x20, 0x30},
        {"M 0 to 1 in supervisor", 1, 0, 0x3000, 0x30, 0x10, 0xA7, 0x30},
        {"M 1 to 0 in supervisor", 1, 1, 0x2000, 0x20, 0x10, 0x20, 0xA7},
        {"M change in user mode moves nothing", 0, 0, 0x1000, 0xA7, 0x10, 0x20, 0x30},
    };
    for (const sw_case &c : cases) {
        reset_test_cpu(2);
        // The mode is set in the fields and not through sr, so no stack switch runs before the
        // four distinct stack values are in place.
        m68k.s = c.s;
        m68k.m = c.m;
        // Equal to the mask in each new_sr, so the rows vary the mode bits and not the interrupt
        // mask.
        m68k.imask = 0;
        areg(&m68k, 7) = 0xA7;
        m68k.usp = 0x10;
        m68k.isp = 0x20;
        m68k.msp = 0x30;
        m68k.sr = c.new_sr;
        unpack_status_register(&m68k);
        // In the first row A7 goes to msp, since M was set, and is then loaded from usp, giving
        // 0x10. In the last row M changes in user mode, so A7 keeps 0xA7 and no copy is touched.
        EXPECT_EQ(areg(&m68k, 7), c.a7_after) << c.what;
        EXPECT_EQ(m68k.usp, c.usp_after) << c.what;
        EXPECT_EQ(m68k.isp, c.isp_after) << c.what;
        EXPECT_EQ(m68k.msp, c.msp_after) << c.what;
    }
}

TEST(StatusRegister, TraceBits)
{
    // 0xA700 carries T1 and 0x6700 carries T0. T1 traces on both models, T0 on the 68020 but not
    // on the 68000.
    const struct {
        int type;
        uint16_t sr;
        bool trace;
    } cases[] = {{0, 0xA700, true}, {2, 0xA700, true}, {2, 0x6700, true}, {0, 0x6700, false}, {2, 0x2000, false}};
    for (const auto &c : cases) {
        reset_test_cpu(c.type);
        m68k.special_flags = TRACE_PENDING;   // cleared when no trace bit is set
        m68k.sr = c.sr;
        unpack_status_register(&m68k);
        EXPECT_EQ((m68k.special_flags & TRACE_PENDING) != 0, c.trace) << c.type << " " << c.sr;
    }
}

// CPU reset.

TEST(CpuReset, LoadsKickstartVectors)
{
    // The compatible setting is on, so the reset also has to fill the prefetch words.
    reset_test_cpu(0, 0x1000, true);
    // A 68000 takes its initial stack pointer from the first long of the vectors and its initial
    // PC from the second.
    poke32(0xF80000, 0x00C00400);
    poke32(0xF80004, 0x00F800D2);
    // Two different opcodes at the start address, so swapped prefetch words would be noticed.
    poke16(0xF800D2, 0x4E71);
    poke16(0xF800D4, 0x4E75);
    // From here the state is filled with values a reset must not keep, so the checks below cannot
    // pass on what the set-up left.
    m68k.special_flags = 0xFFFF;
    m68k.cc_flags = FLAG_NZVC | 0x7;
    m68k.x_flag = FLAG_X;
    m68k.s = 0;
    m68k.t1 = 1;
    m68k.imask = 0;
    m68k.vbr = 0x100;
    m68k.is_stopped = 1;
    m68k.usp = 0x1234;
    exceptions.kick_68020_warned = 1;
    cpu_reset();
    EXPECT_EQ(m68k.special_flags, 0u);
    EXPECT_EQ(areg(&m68k, 7), 0x00C00400u);
    EXPECT_EQ(guest_pc(&m68k), 0x00F800D2u);
    // test_ram is indexed by guest address, so the host pointer must land at the same offset as
    // the guest PC.
    EXPECT_EQ(m68k.pc_host, test_ram + 0xF800D2);
    EXPECT_EQ(m68k.cc_flags & FLAG_NZVC, 0u);
    EXPECT_EQ(m68k.x_flag, 0u);
    EXPECT_EQ(m68k.s, 1);
    EXPECT_EQ(m68k.t1, 0);
    EXPECT_EQ(m68k.imask, 7u);
    EXPECT_EQ(m68k.vbr, 0u);
    EXPECT_EQ(m68k.is_stopped, 0);
    // The user stack pointer is the one planted value that must survive: the vectors supply a
    // supervisor stack and nothing for user mode.
    EXPECT_EQ(m68k.usp, 0x1234u);
    // 1.0 is neither zero, negative nor NaN, so no floating-point condition is pending after a
    // reset.
    EXPECT_EQ(m68k.fpu_last_result, 1.0);
    EXPECT_EQ(m68k.prefetch_op, 0x4E71);
    EXPECT_EQ(m68k.prefetch_ext, 0x4E75);
    EXPECT_EQ(exceptions.kick_68020_warned, 0u);
}

TEST(CpuReset, AfterRestoreOnlyCompletesState)
{
    reset_test_cpu(0);
    // Must be set before cpu_reset, which in this mode keeps the loaded registers and derives the
    // rest instead of reading the vectors.
    state_mode = STATE_MODE_RESTORING;
    m68k.pc = 0x2000;
    // Cleared so that the pointer checked below can come from nowhere but the restored pc.
    m68k.pc_host = m68k.pc_host_base = nullptr;
    m68k.sr = 0x0015;   // user mode
    // Deliberately at odds with sr, which says user mode. cpu_reset must take the mode from sr,
    // and then A7 from usp and not from isp.
    m68k.s = 1;
    m68k.usp = 0x3000;
    m68k.isp = 0x4000;
    cpu_reset();
    // Put back at once, since this is a global and a later cpu_reset would otherwise take the
    // restore path too.
    state_mode = STATE_MODE_IDLE;
    EXPECT_EQ(m68k.pc_host, test_ram + 0x2000);
    EXPECT_EQ(m68k.s, 0);
    EXPECT_EQ(areg(&m68k, 7), 0x3000u);
    // 0x0015 is X (0x10), Z (0x04) and C (0x01).
    EXPECT_EQ(m68k.x_flag, FLAG_X);
    EXPECT_EQ(m68k.cc_flags & FLAG_NZVC, FLAG_Z | FLAG_C);
}

// Setting changes.

TEST(ApplyCpuPrefs, TakesOverChangedSettings)
{
    reset_test_cpu(0);
    // The changes go into pending_prefs; current_prefs must follow when apply_cpu_prefs runs.
    pending_prefs.cpu_type = 2;
    pending_prefs.cpu_compatible = 1;
    pending_prefs.cpu_cycle_exact = 1;
    pending_prefs.cpu_speed = 50;
    pending_prefs.cpu_idle = 3;
    pending_prefs.sleep_word = 1;
    pending_prefs.cpu_24bit_addressing = 1;
    poke16(0x1000, 0x1234);
    poke16(0x1002, 0x5678);
    // The handler table is derived from the instruction table, so this has to come before
    // apply_cpu_prefs rebuilds it.
    build_instruction_table();
    apply_cpu_prefs();
    EXPECT_EQ(current_prefs.cpu_compatible, 1);
    EXPECT_EQ(current_prefs.cpu_cycle_exact, 1);
    // The blitter follows the CPU's cycle-exact setting, though the test asks for the CPU's alone.
    EXPECT_EQ(current_prefs.blitter_cycle_exact, 1);
    EXPECT_EQ(current_prefs.cpu_24bit_addressing, 0);   // not taken over here
    EXPECT_EQ(m68k.prefetch_op, 0x1234);                // compatible switched on
    EXPECT_EQ(m68k.prefetch_ext, 0x5678);
    EXPECT_EQ(current_prefs.cpu_speed, 50);
    // The cycle scaling is worked out again from the new speed by the rule of
    // CycleScalingFollowsCpuSpeed: 50 is positive, so the mask is 0 and the fixed count 50.
    EXPECT_EQ(cpu_core.cycle_count_mask, 0u);
    EXPECT_EQ(cpu_core.cycle_count_fixed, 50u);
    EXPECT_EQ(current_prefs.cpu_idle, 3);
    EXPECT_EQ(current_prefs.sleep_word, 1);
    EXPECT_NE(handler_table[0x4AFC], nullptr);   // handler table rebuilt
}

TEST(ApplyCpuPrefs, CycleExact68000IsTakenOverAndItsTableRuns)
{
    reset_test_cpu(0);
    pending_prefs.cpu_cycle_exact = 1;
    pending_prefs.cpu_compatible = 0;
    poke16(0x1000, 0x4E71);
    build_instruction_table();
    LogCapture log;
    apply_cpu_prefs();
    EXPECT_EQ(log.text().find("not available"), std::string::npos) << log.text();
    EXPECT_EQ(current_prefs.cpu_cycle_exact, 1);
    EXPECT_EQ(current_prefs.cpu_compatible, 0);
    EXPECT_EQ(current_prefs.blitter_cycle_exact, 1);
    // The table ends at a null handler. If the opcode were absent the scan would stop there, and
    // the comparison below would fail on a null pointer and not run past the end.
    const op_table_entry *e = op_table_000_ce;
    while (e->handler != nullptr && e->opcode != 0x4E71)
        e++;
    EXPECT_EQ(handler_table[0x4E71], e->handler);
    // The NOP runs as a NOP, not as an illegal instruction.
    uint32_t op = m68k.prefetch_op;
    // The prefetch word is loaded although the compatible setting is off: cycle-exact alone is
    // enough to need it.
    EXPECT_EQ(op, 0x4E71u);
    EXPECT_NE(handler_table[op], illegal_table_entry);
    // Called as the CPU loop would, with the opcode and the registers. A NOP is one word long, so
    // the PC goes from 0x1000 to 0x1002.
    handler_table[op](op, &m68k);
    EXPECT_EQ(guest_pc(&m68k), 0x1002u);
}

// The "CPU " chunk.

TEST(CpuState, ChunkLengthsAndModelsRoundTrip)
{
    // The chunk grows by 12 bytes for the 68010 and by 12 more from the 68020 on. Type 3 is stored
    // as model 68020, so it comes back as type 2: the model number does not record the FPU.
    const struct {
        int type;
        uint32_t model, length;
        int back;
    } cases[] = {{0, 68000, 90, 0}, {1, 68010, 102, 1}, {2, 68020, 114, 2},
                 {3, 68020, 114, 2}, {4, 68040, 114, 4}, {6, 68060, 114, 6}};
    for (const auto &c : cases) {
        reset_test_cpu(c.type);
        uint8_t buf[CPU_STATE_MAX_SIZE];
        size_t len = 0;
        // With a buffer supplied, the save writes into it and hands the same pointer back.
        EXPECT_EQ(cpu_state_save(&len, buf), buf);
        EXPECT_EQ(len, c.length) << c.type;
        EXPECT_EQ(get_be32(buf), c.model) << c.type;
        // Both copies of the type are cleared, so the values checked below must come from the
        // chunk.
        current_prefs.cpu_type = pending_prefs.cpu_type = 0;
        LogCapture log;
        // The return value points just past the bytes consumed, which lets a caller carry on from
        // there.
        EXPECT_EQ(cpu_state_restore(buf, len), buf + len);
        EXPECT_EQ(current_prefs.cpu_type, c.back) << c.type;
        EXPECT_EQ(pending_prefs.cpu_type, c.back) << c.type;
    }
}

TEST(CpuState, RegistersRoundTrip)
{
    reset_test_cpu(2);
    // Each register gets its own number in the low digits, so an exchanged or shifted register is
    // recognisable: 0x1111000E is A6 and 0x1111000F is A7.
    for (int i = 0; i < 16; i++)
        m68k.regs[i] = 0x11110000u + static_cast<uint32_t>(i);
    m68k.pc = 0x00F80000;
    // The guest PC is pc plus the distance of pc_host from pc_host_base. The save must store that
    // sum, and the restored pc holds it directly.
    m68k.pc_host = m68k.pc_host_base + 6;   // guest PC 0xF80006
    m68k.prefetch_ext = 0xAAAA;
    m68k.prefetch_op = 0xBBBB;
    m68k.s = 1;
    m68k.usp = 0x00005000;
    m68k.cc_flags = FLAG_Z;
    m68k.imask = 3;
    m68k.is_stopped = 1;
    m68k.dfc = 5;
    m68k.sfc = 6;
    m68k.vbr = 0x00100000;
    cpu_core.caar = 0xC0;
    cpu_core.cacr = 0x3;
    m68k.msp = 0x00007000;
    current_prefs.cpu_24bit_addressing = 1;
    size_t len = 0;
    // Given no buffer, the save allocates one that the caller owns; it is released with free at
    // the end of the test.
    uint8_t *buf = cpu_state_save(&len, nullptr);   // allocated buffer
    // Fatal on a mismatch, because the reads below rely on the buffer's layout.
    ASSERT_EQ(len, 114u);
    // This long carries the 24-bit addressing setting, switched on above.
    EXPECT_EQ(get_be32(buf + 4), 1u);
    EXPECT_EQ(get_be32(buf + 8 + 14 * 4), 0x1111000Eu);   // A6; A7 is not stored separately
    EXPECT_EQ(get_be32(buf + 68), 0x00F80006u);
    EXPECT_EQ(get_be32(buf + 76), 0x00005000u);
    EXPECT_EQ(get_be32(buf + 80), 0x1111000Fu);   // supervisor stack = A7
    // The save packs sr itself: S gives 0x2000, mask 3 gives 0x0300 and Z gives 0x04.
    EXPECT_EQ(get_be16(buf + 84), 0x2304);
    EXPECT_EQ(get_be32(buf + 86), 1u);

    // Back to a plain 68000, so that what is checked after the restore is read from the chunk and
    // not left over.
    reset_test_cpu(0);
    current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
    {
        LogCapture log;
        EXPECT_EQ(cpu_state_restore(buf, len), buf + len);
        // The model is named from two parts of the chunk: 68020 together with 24-bit addressing
        // reads as "68EC020".
        EXPECT_NE(log.text().find("CPU 68EC020, PC=00f80006\n"), std::string::npos) << log.text();
    }
    EXPECT_EQ(m68k.regs[0], 0x11110000u);
    EXPECT_EQ(m68k.regs[14], 0x1111000Eu);
    EXPECT_EQ(m68k.pc, 0x00F80006u);
    EXPECT_EQ(m68k.prefetch_ext, 0xAAAA);
    EXPECT_EQ(m68k.prefetch_op, 0xBBBB);
    EXPECT_EQ(m68k.usp, 0x5000u);
    // The saved A7 arrives in isp, as the state was in supervisor mode. Choosing the active stack
    // is left to cpu_reset, covered by AfterRestoreOnlyCompletesState.
    EXPECT_EQ(m68k.isp, 0x1111000Fu);
    EXPECT_EQ(m68k.sr, 0x2304);
    EXPECT_EQ(m68k.is_stopped, 1);
    // The restore must raise this flag along with is_stopped, so the stopped state reaches the
    // code that tests special_flags.
    EXPECT_TRUE(m68k.special_flags & CPU_STOPPED);
    EXPECT_EQ(m68k.dfc, 5u);
    EXPECT_EQ(m68k.sfc, 6u);
    EXPECT_EQ(m68k.vbr, 0x00100000u);
    EXPECT_EQ(cpu_core.caar, 0xC0u);
    EXPECT_EQ(cpu_core.cacr, 3u);
    EXPECT_EQ(m68k.msp, 0x7000u);
    EXPECT_EQ(current_prefs.cpu_24bit_addressing, 1);
    EXPECT_EQ(current_prefs.cpu_compatible, 0);
    // A 68020 state while the speed is "real" switches it to "max".
    EXPECT_EQ(current_prefs.cpu_speed, -1);
    EXPECT_EQ(pending_prefs.cpu_speed, -1);
    std::free(buf);
}

TEST(CpuState, UnknownModelKeepsSettingAndReadsOn)
{
    // Starts as a 68010, so a kept setting differs from both 0 and the 68020's 2.
    reset_test_cpu(1);
    uint8_t buf[CPU_STATE_MAX_SIZE] = {};
    put_be32(buf, 68030);
    put_be32(buf + 8, 0xDEADBEEF);
    put_be32(buf + 110, 0x4444);   // above 68019: msp is read
    LogCapture log;
    // The length follows from the model number, not from a list of known models: 68030 is read
    // with the long layout of 114 bytes.
    EXPECT_EQ(cpu_state_restore(buf, sizeof buf), buf + 114);
    EXPECT_NE(log.text().find("Unknown cpu type 68030\n"), std::string::npos);
    EXPECT_EQ(current_prefs.cpu_type, 1);
    EXPECT_EQ(m68k.regs[0], 0xDEADBEEFu);
    EXPECT_EQ(m68k.msp, 0x4444u);
}

TEST(CpuState, ShortChunkIsRejectedUntouched)
{
    // The first three are one byte short of their model's length. 90 bytes suffice for a 68000 but
    // not for a 68060, and with 3 or 0 bytes not even the model number is there.
    const struct {
        uint32_t model, len;
    } cases[] = {{68000, 89}, {68010, 101}, {68020, 113}, {68060, 90}, {68000, 3}, {68000, 0}};
    for (const auto &c : cases) {
        reset_test_cpu(0);
        // Exactly len bytes on the heap, so an over-read shows under AddressSanitizer.
        uint8_t *buf = static_cast<uint8_t *>(std::malloc(c.len ? c.len : 1));
        std::memset(buf, 0x55, c.len);
        if (c.len >= 4)
            put_be32(buf, c.model);
        // A marker in the first register the chunk would overwrite: it must survive, which shows
        // that the length is checked before anything is stored.
        m68k.regs[0] = 0x12345678;
        LogCapture log;
        EXPECT_EQ(cpu_state_restore(buf, c.len), nullptr) << c.model << " " << c.len;
        EXPECT_NE(log.text().find("CPU state chunk too short"), std::string::npos);
        EXPECT_EQ(m68k.regs[0], 0x12345678u);
        EXPECT_EQ(current_prefs.cpu_type, 0);
        std::free(buf);
    }
}

}   // namespace
