/*
 * Exercises emulator traps, the emulated ROM area at 0xF00000, the autoconfig space and the
 * replacement Kickstart ROM through the tables and memory banks the emulator shares globally. A
 * trap number comes from trap_add, can be written into the area as a guest stub by
 * rtarea_emit_trap, and is run by trap_dispatch, which stores the handler's result in D0. The
 * emitters share one cursor, so the order of the calls fixes each address. rtarea_build resets the
 * trap table and has to precede a test that expects numbering from 0. Faults that end the program
 * are checked in death tests, whose child process leaves the parent's tables unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "autoconf.h"
#include "expansion.h"
#include "kickrep.h"
#include "memory.h"
#include "memory_fixture.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"
#include "traps.h"

namespace {

uint32_t answer_42(cpu_regs *) { return 42; }
uint32_t double_d1(cpu_regs *r) { return dreg(r, 1) * 2; }

class Traps : public ::testing::Test {
protected:
    cpu_regs r{};
    void SetUp() override { rtarea_build(); }
};

TEST_F(Traps, AddedTrapsGetConsecutiveNumbersAndPutTheirResultInD0)
{
    int a = trap_add(answer_42, 0, "answer");
    int b = trap_add(double_d1, 0, nullptr);
    int c = trap_add(double_d1, 0, "");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    // D0 starts with a value that no handler here returns, so the 42 has to come from the
    // dispatch.
    dreg(&r, 0) = 7;
    dreg(&r, 1) = 21;
    LogCapture cap;
    trap_dispatch(a, &r);
    EXPECT_EQ(dreg(&r, 0), 42u);
    trap_dispatch(b, &r);
    EXPECT_EQ(dreg(&r, 0), 42u);
    // Changing D1 makes the result differ from the 42 left in D0: 4 * 2 = 8.
    dreg(&r, 1) = 4;
    trap_dispatch(c, &r);
    EXPECT_EQ(dreg(&r, 0), 8u);
    EXPECT_EQ(cap.text(), "TRAP: answer\n") << "only named traps are logged; an empty name is none";
}

TEST_F(Traps, NumbersPastTheTableOrWithoutAHandlerAreIllegal)
{
    trap_add(answer_42, 0, "answer");
    // Only slot 0 is filled, so 1 is the first free slot and 100 lies well inside the table. -1,
    // TRAP_TABLE_SIZE and the larger values test both bounds.
    for (int n : {-1, 1, 100, TRAP_TABLE_SIZE, TRAP_TABLE_SIZE + 1, 0x7FFFFFFF}) {
        dreg(&r, 0) = 5;
        LogCapture cap;
        trap_dispatch(n, &r);
        EXPECT_EQ(cap.text(), "Illegal emulator trap\n") << n;
        EXPECT_EQ(dreg(&r, 0), 5u) << "D0 is left alone";
    }
}

TEST_F(Traps, RebuildingTheRomAreaEmptiesTheTable)
{
    trap_add(answer_42, 0, "a");
    // The rebuild drops the handler as well as the count, and numbering starts at 0 again.
    rtarea_build();
    EXPECT_EQ(traps.trap_count, 0);
    EXPECT_EQ(trap_add(answer_42, 0, "a"), 0);
}

TEST(TrapsDeathTest, TheTableHoldsNoMoreThan4096Traps)
{
    // This test has no fixture, and the table is global, so entries from earlier tests must be
    // removed before the slots are counted.
    rtarea_build();
    for (int i = 0; i < TRAP_TABLE_SIZE; i++)
        ASSERT_EQ(trap_add(answer_42, 0, nullptr), i);
    // The last valid number is TRAP_TABLE_SIZE - 1; the add after it must end the process instead
    // of returning an error value.
    EXPECT_EXIT(trap_add(answer_42, 0, nullptr), ::testing::ExitedWithCode(EXIT_FAILURE_RUN),
                "Too many emulator traps\nInternal error; file .*traps.cpp");
}

// ---- The emulated ROM area ----

class RomArea : public MemoryMap {};

TEST_F(RomArea, EmittersWriteBigEndianAtTheCursorAndTheGuestReadsThem)
{
    EXPECT_EQ(rtarea_current(), 0xF00000u);
    rtarea_emit_word(0x4E71);
    rtarea_emit_long(0x12345678);
    rtarea_emit_byte(0x99);
    // The word, long and byte before it take 2 + 4 + 1 = 7 bytes, so the text starts at the odd
    // address 0xF00007. Its 10 characters and the closing zero move the cursor to 0xF00012.
    uint32_t text = rtarea_emit_string("kyt.device");
    EXPECT_EQ(text, 0xF00007u);
    EXPECT_EQ(rtarea_current() & 1, 0u) << "the cursor is even after a text";
    int n = trap_add(answer_42, 0, "t");
    // A stub is the word 0xA000 plus the trap number, then RTS (0x4E75). With n = 0 this emits
    // 0xA005; number 5 has no handler, as emitting checks only the range.
    uint32_t stub = rtarea_emit_trap(n + 5);
    EXPECT_EQ(get_word(0xF00000), 0x4E71u);
    EXPECT_EQ(get_long(0xF00002), 0x12345678u);
    EXPECT_EQ(get_byte(0xF00006), 0x99u);
    std::string s;
    for (uint32_t a = text; get_byte(a) != 0; a++)
        s += static_cast<char>(get_byte(a));
    EXPECT_EQ(s, "kyt.device");
    EXPECT_EQ(get_word(stub), 0xA005u);
    EXPECT_EQ(get_word(stub + 2), 0x4E75u);
    EXPECT_EQ(get_host_pointer(stub), rtarea + (stub - 0xF00000)) << "code runs from the area";
}

TEST_F(RomArea, TheGuestCannotWriteTheArea)
{
    rtarea_emit_long(0xAABBCCDD);
    // Each access width is tried, since a bank has separate handlers for long, word and byte
    // writes.
    put_long(0xF00000, 0);
    put_word(0xF00000, 0);
    put_byte(0xF00000, 0);
    EXPECT_EQ(get_long(0xF00000), 0xAABBCCDDu);
    // 16 bytes from 0xF0FFF0 end exactly at the end of the area; a 17th would lie at 0xF10000,
    // outside it.
    EXPECT_EQ(rtarea_rom_bank.check(0xF0FFF0, 16), 1);
    EXPECT_EQ(rtarea_rom_bank.check(0xF0FFF0, 17), 0);
}

TEST_F(RomArea, StubsCanBePlacedAtChosenOffsets)
{
    rtarea_set_cursor(0xF0FF70);
    rtarea_emit_trap(3);
    rtarea_set_cursor(0xF0FFA0);
    rtarea_emit_trap(4);
    EXPECT_EQ(get_word(0xF0FF70), 0xA003u);
    EXPECT_EQ(get_word(0xF0FFA0), 0xA004u);
    // A stub takes 4 bytes, so the cursor stands at 0xF0FFA0 + 4.
    EXPECT_EQ(rtarea_current(), 0xF0FFA4u);
}

TEST_F(RomArea, StatusByteFollowsThePendingFlag)
{
    rtarea_set_status(1);
    EXPECT_EQ(get_byte(0xF0FFFB), 1u);
    rtarea_set_status(0);
    EXPECT_EQ(get_byte(0xF0FFFB), 0u);
}

TEST_F(RomArea, StatusByteCopiesTheRequestPipesPendingFlagAndNothingElse)
{
    rtarea_set_cursor(0xF0FFF8);
    // Known bytes surround the status byte. It lies at offset 3 of this long, so only the 0x44 may
    // change.
    rtarea_emit_long(0x11223344);
    rtarea_emit_long(0x55667788);
    guest_call_pipe_init();
    EXPECT_EQ(traps.guest_call_pipe_pending.load(), 0);
    rtarea_set_status(traps.guest_call_pipe_pending);
    EXPECT_EQ(get_long(0xF0FFF8), 0x11223300u);
    // A count of 3 must still read as 1 in the guest, because the status byte holds only zero or
    // one.
    traps.guest_call_pipe_pending.store(3);   // queued requests from a host thread
    rtarea_set_status(traps.guest_call_pipe_pending);
    EXPECT_EQ(get_long(0xF0FFF8), 0x11223301u);
    EXPECT_EQ(get_long(0xF0FFFC), 0x55667788u);
    guest_call_pipe_init();
    EXPECT_EQ(traps.guest_call_pipe_pending.load(), 0) << "a new pipe holds no requests";
}

class RomAreaDeathTest : public MemoryMap {};

TEST_F(RomAreaDeathTest, EmittingPastTheEndIsAProgramFault)
{
    // The word fills the last two bytes and is accepted; the next byte would land on 0xF10000.
    rtarea_set_cursor(0xF0FFFE);
    rtarea_emit_word(1);
    EXPECT_EXIT(rtarea_emit_byte(1), ::testing::ExitedWithCode(EXIT_FAILURE_RUN), "Emulated ROM area overflow");
    rtarea_set_cursor(0xF0FFFC);
    // Four characters and the closing zero need 5 bytes, but only 4 are left.
    EXPECT_EXIT(rtarea_emit_string("long"), ::testing::ExitedWithCode(EXIT_FAILURE_RUN), "overflow");
    // A 4-byte stub would fit at 0xF0FFFC, so this exit comes from the trap number and not from
    // the space.
    EXPECT_EXIT(rtarea_emit_trap(TRAP_TABLE_SIZE), ::testing::ExitedWithCode(EXIT_FAILURE_RUN), "out of range");
}

// ---- Autoconfig without boards ----

TEST_F(RomArea, AutoconfigSpaceAnswersNoBoard)
{
    EXPECT_EQ(get_bank(0xE80000), &autoconfig_bank);
    EXPECT_EQ(get_byte(0xE80000), 0xFFu);
    EXPECT_EQ(get_word(0xE80002), 0xFFFFu);
    EXPECT_EQ(get_long(0xE80040), 0xFFFFFFFFu);
    put_byte(0xE80048, 0xE9);   // configuring nothing changes nothing
    EXPECT_EQ(get_byte(0xE80048), 0xFFu);
    // Even a single byte is refused, so callers cannot take a direct host pointer into this space.
    EXPECT_EQ(autoconfig_bank.check(0xE80000, 1), 0);
}

TEST_F(RomArea, ExpansionBoardsAreRecordedButAddNoMemory)
{
    current_prefs.fastmem_size = 0x800000;
    current_prefs.z3mem_size = 0x1000000;
    LogCapture cap;
    expansion_boards_init();
    expansion_boards_init();
    EXPECT_EQ(cap.text(), "Expansion boards are not part of this build\n") << "logged once";
    EXPECT_EQ(expansion.expansion_configured.fastmem_size, 0x800000u);
    EXPECT_EQ(expansion.expansion_configured.z3mem_size, 0x1000000u);
    // Two of the addresses below need more than 24 bits, so the map is rebuilt with the wide
    // address space before their banks are looked up.
    current_prefs.cpu_24bit_addressing = 0;
    rebuild();
    for (uint32_t a : {0x200000u, 0x10000000u, 0x40000000u})
        EXPECT_EQ(get_bank(a), &unmapped_bank);
    expansion_boards_free();
    EXPECT_EQ(expansion.expansion_configured.fastmem_size, 0u);
}

// ---- Kickstart replacement ----

TEST_F(RomArea, ReplacementResetVectorsLeadToTheEscapeAndAStopLoop)
{
    uint8_t *space = static_cast<uint8_t *>(std::malloc(ROM_SPACE_SIZE));
    // The filler is not zero, so the cleared last byte shows that the build overwrote it.
    std::memset(space, 0x55, ROM_SPACE_SIZE);
    kickrep_rom_build(space);
    EXPECT_EQ(get_be32(space + 0), KICKREP_INITIAL_SSP);
    uint32_t pc = get_be32(space + 4);
    ASSERT_GE(pc, 0xF80000u);
    // The reset code checked below is 10 bytes long: escape and operation words, a 4-byte STOP and
    // a 2-byte BRA. The bound keeps those reads inside the buffer.
    ASSERT_LT(pc, 0xF80000u + ROM_SPACE_SIZE - 10);
    const uint8_t *code = space + (pc - 0xF80000);
    EXPECT_EQ(get_be16(code), 0xFF0D);
    EXPECT_EQ(get_be16(code + 2), 0u) << "operation word";
    EXPECT_EQ(get_be16(code + 4), 0x4E72) << "STOP";
    EXPECT_EQ(get_be16(code + 6), 0x2700);
    // BRA.S back to the STOP: target = address of BRA + 2 + displacement.
    EXPECT_EQ(code[8], 0x60);
    // The displacement is a signed byte. Here it must be -6: 8 + 2 - 6 = 4, the offset of the
    // STOP.
    int disp = static_cast<int8_t>(code[9]);
    EXPECT_EQ(8 + 2 + disp, 4);
    EXPECT_EQ(space[ROM_SPACE_SIZE - 1], 0) << "the rest of the space is cleared";
    std::free(space);
}

TEST_F(RomArea, SetupInstallsTheReplacementAndItAnswersAtTheResetVectors)
{
    EXPECT_EQ(mem.rom_is_builtin, 1u);
    EXPECT_EQ(kickstart_replacement_active, 1u);
    // The second long of the ROM is the initial program counter, and the word it points to must be
    // the escape opcode.
    EXPECT_EQ(get_long(0xF80004), 0xF80000 + KICKREP_RESET_CODE);
    EXPECT_EQ(get_word(get_long(0xF80004)), KICKREP_ESCAPE_OPCODE);
}

TEST_F(RomArea, UnimplementedReplacementOperationsAreLogged)
{
    for (uint16_t op : {0, 3, 8, 9, 0xFFFF}) {
        LogCapture cap;
        kickrep_perform(op);
        EXPECT_EQ(cap.text(), "Unimplemented Kickstart function called\n") << op;
    }
}

}  // namespace
