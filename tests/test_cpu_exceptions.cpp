// Exception frames of every model, address and bus errors, odd vectors, interrupts, trace and
// the illegal-instruction path with its escape opcodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu_test_support.h"
#include "exceptions.h"
#include "main.h"
#include "support.h"

namespace {

// User and supervisor stacks start at different addresses, so a frame's position shows which stack
// took it. FAULT_PC and HANDLER differ too, which separates "PC unchanged" from "vector taken".
constexpr uint32_t USER_SP = 0x6000;
constexpr uint32_t SUPER_SP = 0x8000;
constexpr uint32_t HANDLER = 0x3000;
constexpr uint32_t FAULT_PC = 0x1000;

// One expected field of a stacked frame. Only the fields listed in a case are compared, so bytes
// left out may hold anything.
struct frame_check {
    uint32_t offset;   // from the new A7
    int size;          // 2 or 4
    uint32_t value;
};

// old_s is the S bit before the exception and picks the stack that is active at the start.
// frame_bytes is how far the supervisor stack pointer must fall from SUPER_SP.
struct frame_case {
    const char *what;
    int cpu_type;
    int nr;
    uint8_t old_s;
    uint32_t frame_bytes;
    std::vector<frame_check> checks;
};

// Machine at PC 0x1000 with SR flags Z and C, vectors all pointing at HANDLER.
void prepare(int cpu_type, uint8_t s)
{
    reset_test_cpu(cpu_type, FAULT_PC);
    // The 256 long vectors fill 0x000 to 0x3FF, well below FAULT_PC. A test then rewrites only the
    // vectors that should lead elsewhere.
    for (uint32_t n = 0; n < 256; n++)
        poke32(4 * n, HANDLER);
    // A NOP at the handler gives prefetch_op a recognisable value once the exception has refilled
    // the prefetch.
    poke16(HANDLER, 0x4E71);
    m68k.s = s;
    // Interrupt mask 2 contributes 0x0200 to SR, Z 0x0004 and C 0x0001. Stacked SR words are
    // therefore 0x0205 from user mode and 0x2205 from supervisor mode.
    m68k.imask = 2;
    m68k.cc_flags = FLAG_Z | FLAG_C;
    // A7 is whichever stack is active. In user mode the supervisor pointer has to wait in isp,
    // from where exception entry loads it.
    if (s) {
        areg(&m68k, 7) = SUPER_SP;
    } else {
        areg(&m68k, 7) = USER_SP;
        m68k.isp = SUPER_SP;
    }
    // Both live in globals that outlast a test, so fault details or a reset request from an
    // earlier case would otherwise carry over.
    exceptions.address_error_info = {};
    emulator.quit_state = QUIT_STATE_RUNNING;
}

uint32_t peek(uint32_t addr, int size) { return size == 2 ? peek16(addr) : peek32(addr); }

// The table is built on the first call and stays alive for the whole run, so returning a reference
// to it is valid.
const std::vector<frame_case> &frame_cases()
{
    // From the 68010 on, the word at offset 6 is the frame format in the top four bits plus the
    // vector offset: divide by zero is 0x2000 + 4 * 5 = 0x2014, and TRAP #0 in format 0 is 4 * 32
    // = 0x0080. Format 2 adds a long at offset 8, the address handed to take_exception, except for
    // the 68040 address error, which stacks the faulting address 0x2001. The 68000 has no format
    // word; its 14-byte fault frame takes the PC from address_error_info, not from the current PC.
    static const std::vector<frame_case> cases = {
        {"TRAP #0 on a 68000 from user mode", 0, 32, 0, 6, {{0, 2, 0x0205}, {2, 4, FAULT_PC}}},
        {"TRAP #0 on a 68020", 2, 32, 1, 8, {{0, 2, 0x2205}, {2, 4, FAULT_PC}, {6, 2, 0x0080}}},
        {"illegal instruction on a 68010", 1, 4, 1, 8, {{6, 2, 0x0010}}},
        {"divide by zero on a 68020", 2, 5, 1, 12, {{0, 2, 0x2205}, {6, 2, 0x2014}, {8, 4, 0x0FFE}}},
        {"CHK on a 68040", 4, 6, 0, 12, {{0, 2, 0x0205}, {6, 2, 0x2018}, {8, 4, 0x0FFE}}},
        {"TRAPV on a 68060", 6, 7, 1, 12, {{6, 2, 0x201C}, {8, 4, 0x0FFE}}},
        {"trace on a 68010", 1, 9, 1, 12, {{6, 2, 0x2024}, {8, 4, 0x0FFE}}},
        {"line F on a 68040", 4, 11, 1, 8, {{6, 2, 0x002C}}},
        {"interrupt 3 on a 68000", 0, 27, 1, 6, {{0, 2, 0x2205}, {2, 4, FAULT_PC}}},
        // Address and bus errors (info: data read of 0x2001 by opcode 0x3010 at PC 0x0FF0).
        {"address error on a 68000, data read in user mode", 0, 3, 0, 14,
         {{0, 2, 0x11}, {2, 4, 0x2001}, {6, 2, 0x3010}, {8, 2, 0x0205}, {10, 4, 0x0FF0}}},
        {"bus error on a 68000 in supervisor mode", 0, 2, 1, 14, {{0, 2, 0x15}, {8, 2, 0x2205}}},
        {"address error on a 68020", 2, 3, 1, 92,
         {{0, 2, 0x2205}, {2, 4, FAULT_PC}, {6, 2, 0xB00C}, {8, 2, 0x40 + 4 + 1 + 0x20}, {16, 4, 0x2001},
          {20, 2, 0}, {90, 2, 0}}},
        {"bus error on a 68010", 1, 2, 0, 92, {{6, 2, 0xB008}, {8, 2, 0x40 + 1 + 0x20}}},
        {"bus error on a 68040", 4, 2, 1, 60,
         {{0, 2, 0x2205}, {2, 4, FAULT_PC}, {6, 2, 0x7008}, {8, 4, 0x0FF0}, {12, 2, 0x146}, {20, 4, 0x2001},
          {58, 2, 0}}},
        {"bus error on a 68060 from user mode", 6, 2, 0, 60, {{12, 2, 0x142}}},
        {"address error on a 68040", 4, 3, 1, 12, {{6, 2, 0x200C}, {8, 4, 0x2001}}},
    };
    return cases;
}

TEST(ExceptionFrames, EveryModel)
{
    for (const frame_case &c : frame_cases()) {
        prepare(c.cpu_type, c.old_s);
        // Must follow prepare, which clears this structure. It is filled for each row, though the
        // frames that depend on it are those of vectors 2 and 3.
        exceptions.address_error_info = {0, 0, 0x2001, 0x0FF0, 0x3010};
        LogCapture log;
        take_exception(c.nr, &m68k, 0x0FFE);
        uint32_t sp = areg(&m68k, 7);
        // This holds for the user-mode rows as well, so the frame must land on the supervisor
        // stack and leave USER_SP alone.
        EXPECT_EQ(sp, SUPER_SP - c.frame_bytes) << c.what;
        EXPECT_EQ(m68k.s, 1) << c.what;
        EXPECT_EQ(guest_pc(&m68k), HANDLER) << c.what;
        // guest_pc alone could be right with a stale host pointer, so the pointer into test_ram is
        // checked separately.
        EXPECT_EQ(m68k.pc_host, test_ram + HANDLER) << c.what;
        EXPECT_EQ(m68k.prefetch_op, 0x4E71) << c.what;
        if (!c.old_s) {
            EXPECT_EQ(m68k.usp, USER_SP) << c.what;
        }
        for (const frame_check &f : c.checks)
            EXPECT_EQ(peek(sp + f.offset, f.size), f.value) << c.what << " offset " << f.offset;
        // Just bus and address errors are logged. The number in parentheses is the last argument
        // of take_exception as eight hex digits, and "at" gives the PC before the jump.
        bool logged = log.text().find("Exception " + std::to_string(c.nr) + " (00000ffe) at 00001000 -> 00003000!\n") !=
                      std::string::npos;
        EXPECT_EQ(logged, c.nr == 2 || c.nr == 3) << c.what << ": " << log.text();
    }
}

// The access word is 0x10 for a read plus the function code: 1 user data, 2 user program, 5
// supervisor data, 6 supervisor program. A fetch in supervisor mode thus gives 0x10 + 6 = 0x16.
TEST(ExceptionFrames, AddressErrorRaisersFillTheInfo)
{
    const struct {
        bool fetch;
        uint8_t s;
        uint16_t access;
    } cases[] = {{false, 0, 0x11}, {true, 1, 0x16}, {true, 0, 0x12}, {false, 1, 0x15}};
    for (const auto &c : cases) {
        prepare(0, c.s);
        LogCapture log;
        if (c.fetch)
            address_error_fetch(0x4EF9, 0x1006, 0x00123457);
        else
            address_error_data(0x4E73, 0x1006, 0x00123457);
        uint32_t sp = areg(&m68k, 7);
        EXPECT_EQ(sp, SUPER_SP - 14);
        EXPECT_EQ(peek16(sp), c.access);
        EXPECT_EQ(peek32(sp + 2), 0x00123457u);
        EXPECT_EQ(peek16(sp + 6), c.fetch ? 0x4EF9u : 0x4E73u);
        // The frame carries the PC passed by the caller, 0x1006, while the log line below reports
        // the CPU's current PC, 0x1000.
        EXPECT_EQ(peek32(sp + 10), 0x1006u);
        EXPECT_NE(log.text().find("Exception 3 (00123457) at 00001000 -> 00003000!\n"), std::string::npos);
    }
}

TEST(ExceptionFrames, VectorBaseIsAdded)
{
    prepare(2, 1);
    m68k.vbr = 0x10000;
    // Vector 33 in the table at address 0 still points at HANDLER, so ignoring vbr would end at
    // 0x3000 instead of 0x5000.
    poke32(0x10000 + 4 * 33, 0x5000);
    take_exception(33, &m68k, 0);
    EXPECT_EQ(guest_pc(&m68k), 0x5000u);
    // The stacked offset is 4 * 33 = 0x84 without the vector base.
    EXPECT_EQ(peek16(areg(&m68k, 7) + 6), 0x0084u);
}

TEST(ExceptionFrames, OddVectorRaisesAddressError)
{
    prepare(0, 1);
    poke32(4 * 32, 0x3001);
    poke32(4 * 3, 0x4000);
    // Stands in for the TRAP #0 being executed; the address error frame is expected to report it
    // as the faulting opcode.
    m68k.prefetch_op = 0x4E40;
    LogCapture log;
    take_exception(32, &m68k, 0);
    EXPECT_EQ(guest_pc(&m68k), 0x4000u);
    uint32_t sp = areg(&m68k, 7);
    // Two frames are stacked: 6 bytes for the TRAP, then 14 for the address error raised by
    // jumping to 0x3001, which leaves A7 at 0x7FEC.
    EXPECT_EQ(sp, SUPER_SP - 6 - 14);
    EXPECT_EQ(peek16(sp), 0x15u);   // data access, supervisor
    EXPECT_EQ(peek32(sp + 2), 0x3001u);
    EXPECT_EQ(peek16(sp + 6), 0x4E40u);
    EXPECT_EQ(peek32(sp + 10), FAULT_PC);
    // One odd vector is recoverable as long as vector 3 is even, so neither a reset request nor a
    // halt may follow.
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
    EXPECT_FALSE(m68k.special_flags & CPU_HALTED);
}

// A double fault: the CPU halts where it is until the hard reset it asks for.
TEST(ExceptionFrames, OddAddressErrorVectorRequestsHardReset)
{
    // For vector 2 the address error vector is still even and usable, yet the CPU must halt: an
    // odd bus error vector does not get a second chance through vector 3.
    for (int nr : {2, 3}) {
        prepare(0, 1);
        poke32(4 * static_cast<uint32_t>(nr), 0x4001);
        LogCapture log;
        take_exception(nr, &m68k, 0);
        EXPECT_EQ(emulator.quit_state, HARD_RESET_REQUESTED) << nr;
        EXPECT_EQ(areg(&m68k, 7), SUPER_SP - 14) << nr;   // no second frame
        EXPECT_TRUE(m68k.special_flags & CPU_HALTED) << nr;
        EXPECT_EQ(guest_pc(&m68k), FAULT_PC) << nr;
        // Undone here so that the request does not outlive the test, whose last pass would
        // otherwise leave it set.
        emulator.quit_state = QUIT_STATE_RUNNING;
    }
}

TEST(ExceptionFrames, InterruptWithMasterBitLeavesThrowawayFrame)
{
    prepare(2, 1);
    m68k.m = 1;
    // Replaces the A7 set by prepare. With S and M both set, A7 is the master stack and isp holds
    // the inactive interrupt stack.
    areg(&m68k, 7) = 0x7000;   // master stack active
    m68k.isp = 0x9000;
    // Starts the CPU as if in STOP, to check further down that the interrupt wakes it.
    m68k.special_flags = CPU_STOPPED;
    m68k.is_stopped = 1;
    take_interrupt(3);
    // Interrupt level n uses autovector 24 + n, so level 3 has the offset 4 * 27 = 0x6C.
    uint32_t v = 4 * (24 + 3);
    // Format 0 frame on the master stack.
    EXPECT_EQ(m68k.msp, 0x7000u - 8);
    // 0x3205 is S (0x2000) and M (0x1000) on top of the usual 0x0205: SR is stacked as it was
    // before M is cleared.
    EXPECT_EQ(peek16(0x7000 - 8), 0x3205u);
    EXPECT_EQ(peek32(0x7000 - 6), FAULT_PC);
    EXPECT_EQ(peek16(0x7000 - 2), v);
    // Throwaway frame on the interrupt stack, SR with S forced.
    EXPECT_EQ(areg(&m68k, 7), 0x9000u - 8);
    EXPECT_EQ(peek16(0x9000 - 8), 0x3205u | 0x2000u);
    EXPECT_EQ(peek32(0x9000 - 6), FAULT_PC);
    // Format 1 marks the throwaway frame, giving 0x1000 + 0x6C = 0x106C.
    EXPECT_EQ(peek16(0x9000 - 2), 0x1000u + v);
    // Clearing M is what makes the interrupt stack active, so the handler runs on A7 = 0x8FF8
    // while msp keeps the first frame.
    EXPECT_EQ(m68k.m, 0);
    EXPECT_EQ(m68k.imask, 3u);
    EXPECT_EQ(m68k.is_stopped, 0);
    EXPECT_FALSE(m68k.special_flags & CPU_STOPPED);
    EXPECT_TRUE(m68k.special_flags & INTERRUPT_CHECK);
}

// Three stack pointers take part: the user A7 is saved in usp, the first frame goes to the master
// stack at 0x7000, and the throwaway frame goes to the interrupt stack that prepare left at
// SUPER_SP.
TEST(ExceptionFrames, UserModeInterruptOn68020WithMasterBit)
{
    prepare(2, 0);
    m68k.m = 1;
    m68k.msp = 0x7000;
    take_interrupt(5);
    EXPECT_EQ(m68k.usp, USER_SP);
    EXPECT_EQ(m68k.msp, 0x7000u - 8);
    EXPECT_EQ(areg(&m68k, 7), SUPER_SP - 8);
}

// Any other exception taken with M set stacks its frame on the master stack and leaves M
// set, from supervisor and from user mode; the interrupt stack pointer is kept, and clearing
// M afterwards moves to it and keeps the master stack's.
TEST(ExceptionFrames, OtherExceptionsWithMasterBitStayOnTheMasterStack)
{
    const struct {
        const char *what;
        int cpu_type, nr;
        uint8_t old_s;
        uint32_t frame_bytes;
    } cases[] = {
        {"TRAP #0 on a 68020", 2, 32, 1, 8},
        {"illegal instruction on a 68020", 2, 4, 1, 8},
        {"CHK on a 68040", 4, 6, 1, 12},
        {"privilege violation on a 68020 from user mode", 2, 8, 0, 8},
        {"divide by zero on a 68040 from user mode", 4, 5, 0, 12},
    };
    for (const auto &c : cases) {
        prepare(c.cpu_type, c.old_s);
        m68k.m = 1;
        // Differs from the 0x8000 set by prepare and from the master stack, so a frame written to
        // the wrong stack shows up in either pointer.
        m68k.isp = 0x9000;
        if (c.old_s)
            areg(&m68k, 7) = 0x7000;   // master stack active
        else
            m68k.msp = 0x7000;
        take_exception(c.nr, &m68k, 0x0FFE);
        EXPECT_EQ(m68k.s, 1) << c.what;
        EXPECT_EQ(m68k.m, 1) << c.what;
        EXPECT_EQ(areg(&m68k, 7), 0x7000 - c.frame_bytes) << c.what;
        EXPECT_EQ(m68k.isp, 0x9000u) << c.what;
        // The top four SR bits are T1, T0, S and M. From supervisor mode both S and M are stacked,
        // 0x3000; from user mode just M, 0x1000.
        EXPECT_EQ(peek16(0x7000 - c.frame_bytes) & 0xF000, c.old_s ? 0x3000u : 0x1000u) << c.what;
        // The CPU keeps the SR bits in separate fields, so sr must be packed before it is read or
        // edited. Unpacking the edited value then performs the stack switch, as a write to SR
        // would.
        pack_status_register(&m68k);
        EXPECT_EQ(m68k.sr & 0xF000, 0x3000u) << c.what;
        m68k.sr &= ~0x1000;
        unpack_status_register(&m68k);
        EXPECT_EQ(areg(&m68k, 7), 0x9000u) << c.what;
        EXPECT_EQ(m68k.msp, 0x7000 - c.frame_bytes) << c.what;
    }
}

// Levels just outside the valid 0 to 7 must end the process with code 1 and print the failed
// condition. EXPECT_EXIT runs the call in a child process, so the test program itself survives.
TEST(ExceptionFramesDeathTest, InterruptLevelOutOfRangeStops)
{
    prepare(0, 1);
    EXPECT_EXIT(take_interrupt(8), testing::ExitedWithCode(1), "nr < 8 && nr >= 0");
    EXPECT_EXIT(take_interrupt(-1), testing::ExitedWithCode(1), "nr < 8 && nr >= 0");
}

// An exception raised by an executed instruction (5, 6, 7 and the tested TRAP vectors 32 and 47)
// leaves the trace due with T1 alone set. Illegal instruction, interrupt and trace itself drop it,
// and so does T0 set together with T1.
TEST(ExceptionFrames, TraceDueFollowsInstructionExceptions)
{
    const struct {
        int nr;
        uint8_t t1, t0;
        bool due;
    } cases[] = {{32, 1, 0, true}, {47, 1, 0, true}, {6, 1, 0, true}, {5, 1, 0, true}, {7, 1, 0, true},
                 {4, 1, 0, false}, {27, 1, 0, false}, {9, 1, 0, false}, {32, 0, 0, false}, {32, 1, 1, false}};
    for (const auto &c : cases) {
        prepare(2, 1);
        m68k.t1 = c.t1;
        m68k.t0 = c.t0;
        // Both flags start set, so a row that expects no trace shows that take_exception clears
        // the due flag, not merely that it fails to set it.
        m68k.special_flags = TRACE_PENDING | TRACE_EXCEPTION_DUE;
        take_exception(c.nr, &m68k, 0);
        EXPECT_EQ((m68k.special_flags & TRACE_EXCEPTION_DUE) != 0, c.due) << c.nr;
        EXPECT_FALSE(m68k.special_flags & TRACE_PENDING) << c.nr;
        // The trace bits are cleared on entry so that the handler is not traced itself.
        EXPECT_EQ(m68k.t1, 0);
        EXPECT_EQ(m68k.t0, 0);
    }
}

// Cycle-exact 68000.

TEST(ExceptionFramesCycleExact, SameFramesAsThePlain68000)
{
    for (int nr : {2, 3, 32, 5, 27}) {
        for (uint8_t s : {0, 1}) {
            prepare(0, s);
            exceptions.address_error_info = {1, 0, 0x2001, 0x0FF0, 0x3010};
            LogCapture log;
            take_exception(nr, &m68k, 0);
            // The window is sized for the 14-byte fault frame. For the 6-byte frames it also
            // compares the 8 bytes below, catching stray writes under the stack pointer.
            std::vector<uint8_t> plain(test_ram + SUPER_SP - 14, test_ram + SUPER_SP);
            uint32_t plain_sp = areg(&m68k, 7);

            prepare(0, s);
            // Set after prepare, because the reset inside it takes its own cycle-exact setting.
            // Running prepare again gives both paths the same starting state.
            current_prefs.cpu_cycle_exact = 1;
            exceptions.address_error_info = {1, 0, 0x2001, 0x0FF0, 0x3010};
            take_exception(nr, &m68k, 0);
            std::vector<uint8_t> ce(test_ram + SUPER_SP - 14, test_ram + SUPER_SP);
            EXPECT_EQ(areg(&m68k, 7), plain_sp) << nr;
            EXPECT_EQ(ce, plain) << nr;
            EXPECT_EQ(guest_pc(&m68k), HANDLER) << nr;
            if (nr == 2 || nr == 3) {
                // The cycle-exact path logs no address in parentheses, unlike the message checked
                // in EveryModel.
                EXPECT_NE(log.text().find("Exception " + std::to_string(nr) + " at 00001000 -> 00003000!\n"),
                          std::string::npos);
            }
        }
    }
}

// One CPU cycle is 0x100 clock units, so a 4-cycle bus access is 0x400. TRAP #0 takes 6 internal
// cycles plus 7 accesses, 0x600 + 0x1C00 = 0x2200, or 34 cycles. A fault frame has 7 words instead
// of 3, hence 11 accesses for vector 3. With the stack in the CIA range the three writes are not
// charged, which leaves 4.
TEST(ExceptionFramesCycleExact, InternalTimeAndBusCosts)
{
    const struct {
        int nr;
        uint32_t stack;
        uint32_t time;
    } cases[] = {
        // Chip RAM stack, vectors and handler: three writes, two vector reads and two
        // prefetch reads, each a granted chip-bus access of 4 cycles.
        {32, SUPER_SP, 0x600 + 7 * 0x400},
        {5, SUPER_SP, 0xA00 + 7 * 0x400},
        {6, SUPER_SP, 0xC00 + 7 * 0x400},
        {27, SUPER_SP, 0xC00 + 7 * 0x400},
        {24, SUPER_SP, 7 * 0x400},
        {10, SUPER_SP, 7 * 0x400},
        {4, SUPER_SP, 0x600 + 7 * 0x400},
        {32, 0x00E00100, 0x600 + 7 * 0x400},   // each of the three stack writes costs 4 cycles
        {32, 0x00BFE100, 0x600 + 4 * 0x400},   // CIA range: the writes are plain bank accesses
        {3, 0x00E00100, 0x600 + 11 * 0x400},
    };
    for (const auto &c : cases) {
        prepare(0, 1);
        current_prefs.cpu_cycle_exact = 1;
        areg(&m68k, 7) = c.stack;
        LogCapture log;
        take_exception(c.nr, &m68k, 0);
        EXPECT_EQ(cycle_clock, c.time) << c.nr << " " << std::hex << c.stack;
    }
}

// Illegal instructions and the escape opcodes.

TEST(IllegalInstruction, MessagesAreCappedAtTwenty)
{
    prepare(0, 1);
    exceptions.illegal_message_count = 0;
    LogCapture log;
    for (int i = 0; i < 25; i++) {
        // The guest PC is pc plus the distance of pc_host from pc_host_base. Together with the two
        // assignments at the end of the loop this takes the CPU back to FAULT_PC after each jump
        // to the handler.
        m68k.pc_host = m68k.pc_host_base;
        areg(&m68k, 7) = SUPER_SP;
        poke32(0x10, HANDLER);
        EXPECT_EQ(illegal_instruction(0x4AFC, &m68k), 4u);
        EXPECT_EQ(guest_pc(&m68k), HANDLER);   // exception 4 taken every time
        m68k.pc = FAULT_PC;
        m68k.pc_host_base = test_ram + FAULT_PC;
    }
    std::string text = log.text();
    size_t count = 0;
    // The first search demands the full wording, later ones just the prefix. Going on from p + 1
    // keeps a match from being counted twice.
    for (size_t p = text.find("Illegal instruction: 4afc at 00001000 -> 00003000\n"); p != std::string::npos;
         p = text.find("Illegal instruction:", p + 1))
        count++;
    EXPECT_EQ(count, 20u);
    // The counter stops at the cap instead of counting on to 25.
    EXPECT_EQ(exceptions.illegal_message_count, 20u);
}

TEST(IllegalInstruction, LineFIsLoggedAndRaisesException11)
{
    prepare(0, 1);
    exceptions.illegal_message_count = 0;
    // A handler of its own for vector 11 tells line F apart from an illegal instruction, which
    // would go to HANDLER.
    poke32(4 * 11, 0x3100);
    LogCapture log;
    illegal_instruction(0xF200, &m68k);
    EXPECT_EQ(guest_pc(&m68k), 0x3100u);
    EXPECT_NE(log.text().find("B-Trap f200 at 00001000 ("), std::string::npos) << log.text();
    // Line-F messages draw on the same counter as those for illegal instructions, so they share
    // the cap.
    EXPECT_EQ(exceptions.illegal_message_count, 1u);
}

TEST(IllegalInstruction, LineAInsideAndOutsideTheRomArea)
{
    // The rows straddle both ends of the area 0xF00000 to 0xF0FFFF. The last one, 0x01F00100,
    // becomes 0xF00100 under the 24-bit mask.
    const struct {
        uint32_t pc;
        bool trap;
    } cases[] = {{0xF00100, true}, {0xF0FFFE, true}, {0xF10000, false}, {0xEFFFFE, false}, {0x1000, false},
                 {0x01F00100, true}};   // the address mask applies
    for (const auto &c : cases) {
        prepare(0, 1);
        poke32(4 * 10, 0x3200);
        m68k.pc = c.pc;
        m68k.pc_host = m68k.pc_host_base = test_ram + (c.pc & 0xFFFFFF);
        uint8_t *before = m68k.pc_host;
        illegal_instruction(0xA123, &m68k);
        // Inside the area the opcode is consumed as a two-byte trap and nothing is stacked.
        // Outside it is an ordinary line-A exception through vector 10 with a 6-byte frame.
        if (c.trap) {
            EXPECT_EQ(m68k.pc_host, before + 2) << std::hex << c.pc;
            EXPECT_EQ(areg(&m68k, 7), SUPER_SP) << std::hex << c.pc;
        } else {
            EXPECT_EQ(guest_pc(&m68k), 0x3200u) << std::hex << c.pc;
            EXPECT_EQ(areg(&m68k, 7), SUPER_SP - 6) << std::hex << c.pc;
        }
    }
}

TEST(IllegalInstruction, KickstartEscapeAndRomAreaWait)
{
    // In the Kickstart ROM: the replacement's operation, then past opcode and operand.
    prepare(0, 1);
    m68k.pc = 0xF80100;
    m68k.pc_host = m68k.pc_host_base = test_ram + 0xF80100;
    poke16(0xF80102, 3);
    poke16(0xF80104, 0x4E71);
    illegal_instruction(0xFF0D, &m68k);
    // Opcode and operand word take two bytes each, so execution resumes at 0xF80100 + 4, and the
    // prefetch must already hold the word found there.
    EXPECT_EQ(guest_pc(&m68k), 0xF80104u);
    EXPECT_EQ(m68k.prefetch_op, 0x4E71);

    // In the emulated ROM area: the CPU waits as after STOP, unless a trace is due.
    for (bool trace_due : {false, true}) {
        prepare(0, 1);
        m68k.pc = 0xF00200;
        m68k.pc_host = m68k.pc_host_base = test_ram + 0xF00200;
        m68k.special_flags = trace_due ? TRACE_EXCEPTION_DUE : 0;
        illegal_instruction(0xFF0D, &m68k);
        EXPECT_EQ(m68k.is_stopped, 1);
        // With a trace due the CPU still counts as stopped, but CPU_STOPPED stays clear. The PC
        // remains on the opcode in both cases.
        EXPECT_EQ((m68k.special_flags & CPU_STOPPED) != 0, !trace_due);
        EXPECT_EQ(guest_pc(&m68k), 0xF00200u);
    }

    // Elsewhere it is a line-F opcode.
    prepare(0, 1);
    poke32(4 * 11, 0x3100);
    LogCapture log;
    illegal_instruction(0xFF0D, &m68k);
    EXPECT_EQ(guest_pc(&m68k), 0x3100u);
}

TEST(IllegalInstruction, EncryptedRomMoveqForm)
{
    prepare(0, 1);
    mem.rom_was_encrypted = 1;
    m68k.cc_flags = FLAG_Z;
    poke16(0x1002, 0x1234);
    // MOVEQ proper has bit 8 clear; here it is set. Bits 9 to 11 select D1 and the low byte 0x80
    // sign-extends to 0xFFFFFF80.
    illegal_instruction(0x7380, &m68k);   // D1 = -128
    // Cleared before the checks, so that the second half and later tests see an unencrypted ROM.
    mem.rom_was_encrypted = 0;
    EXPECT_EQ(dreg(&m68k, 1), 0xFFFFFF80u);
    // Z survives although the loaded value is negative, so this form leaves the flags alone where
    // MOVEQ would set N and clear Z.
    EXPECT_EQ(m68k.cc_flags, FLAG_Z);
    EXPECT_EQ(guest_pc(&m68k), 0x1002u);
    EXPECT_EQ(m68k.prefetch_op, 0x1234);
    EXPECT_EQ(areg(&m68k, 7), SUPER_SP);

    // Without an encrypted ROM the same opcode is illegal.
    prepare(0, 1);
    LogCapture log;
    illegal_instruction(0x7380, &m68k);
    EXPECT_EQ(guest_pc(&m68k), HANDLER);
}

TEST(IllegalInstruction, Kickstart68020WarningOncePerReset)
{
    prepare(0, 1);
    exceptions.illegal_message_count = 0;
    exceptions.kick_68020_warned = 0;
    emulator.restart_mode = RESTART_NONE;
    poke32(0xF80000, 0x8000);
    poke32(0xF80004, 0xF80100);
    poke32(0x10, 0);
    // Each pass sets the PC and vector 4 again but leaves kick_68020_warned as it is, so the
    // second pass repeats the illegal-instruction message without the warning.
    for (int i = 0; i < 2; i++) {
        LogCapture log;
        m68k.pc = 0xF80100;
        m68k.pc_host = m68k.pc_host_base = test_ram + 0xF80100;
        poke32(0x10, 0);
        illegal_instruction(0x4E7B, &m68k);
        bool warned = log.text().find("Your Kickstart requires a 68020 CPU") != std::string::npos;
        EXPECT_EQ(warned, i == 0);
        EXPECT_NE(log.text().find("Illegal instruction: 4e7b at 00f80100"), std::string::npos);
    }
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    EXPECT_EQ(emulator.restart_mode, RESTART_WITH_FRONT_END);
    EXPECT_EQ(exceptions.kick_68020_warned, 1u);
    // Both globals are put back so that the restart request does not reach later tests.
    emulator.quit_state = QUIT_STATE_RUNNING;
    emulator.restart_mode = RESTART_NONE;
}

// Trace.

TEST(Trace, T1MakesTraceDue)
{
    prepare(0, 1);
    m68k.t1 = 1;
    m68k.special_flags = TRACE_PENDING;
    // Moving just the host pointer puts the guest PC at FAULT_PC + 4, as after a 4-byte
    // instruction. trace_pc must record this address, not the bare pc field.
    m68k.pc_host += 4;
    trace_step();
    EXPECT_FALSE(m68k.special_flags & TRACE_PENDING);
    EXPECT_TRUE(m68k.special_flags & TRACE_EXCEPTION_DUE);
    EXPECT_EQ(exceptions.trace_pc, FAULT_PC + 4);
}

// With T0 set, trace_step has to judge from the opcode, the flags and the DBcc counter whether the
// coming instruction will change the flow. DBcc looks at the low word alone: D0 = 0x10000 has
// counter 0 and falls through, while 5 branches.
TEST(Trace, T0TracesOnlyChangesOfFlow)
{
    const struct {
        uint16_t op;
        uint32_t cc;
        uint32_t d0;
        bool due;
    } cases[] = {
        {0x4E75, 0, 0, true},              // RTS
        {0x4E72, 0, 0, true},              // STOP
        {0x4E90, 0, 0, true},              // JSR (A0)
        {0x4EF9, 0, 0, true},              // JMP abs.L
        {0x6100, 0, 0, true},              // BSR
        {0x6000, 0, 0, true},              // BRA
        {0x6700, FLAG_Z, 0, true},         // BEQ taken
        {0x6700, 0, 0, false},             // BEQ not taken
        {0x6D00, FLAG_N, 0, true},         // BLT: N != V
        {0x51C8, 0, 5, true},              // DBF D0, counter not 0
        {0x51C8, 0, 0x10000, false},       // DBF with low word 0: falls through
        {0x57C8, FLAG_Z, 5, false},        // DBEQ with condition true
        {0x4E71, 0, 0, false},             // NOP
    };
    for (const auto &c : cases) {
        prepare(2, 1);
        m68k.t0 = 1;
        m68k.cc_flags = c.cc;
        dreg(&m68k, 0) = c.d0;
        // The opcode goes to memory only, and the prefetch is left as it was. The prefetch_op
        // check below therefore proves that trace_step reloads it from the new PC.
        poke16(0x1004, c.op);
        m68k.pc_host += 4;
        m68k.special_flags = TRACE_PENDING;
        trace_step();
        EXPECT_EQ((m68k.special_flags & TRACE_EXCEPTION_DUE) != 0, c.due) << std::hex << c.op;
        // The instruction is inspected and not executed, so the PC must still point at it.
        EXPECT_EQ(guest_pc(&m68k), 0x1004u);
        EXPECT_EQ(m68k.prefetch_op, c.op);
    }
}

}   // namespace
