// Case tables for the 68020-and-up instructions that work on memory in their own way: bit
// fields, CAS and CAS2, CMP2 and CHK2, MOVE16 and MOVES. Each case names its instruction
// words, its registers and memory, and the bank accesses it must make, in order.
#include <gtest/gtest.h>

#include "handler_test_support.h"

using namespace handler_test;

namespace {

constexpr uint32_t A = 0x4000;   // A0 of most cases
// X is kept in x_flag, apart from the other condition codes in cc_flags. The tests set bit 21
// before the step and expect x_bit() to give 1 after it, which shows that the instruction left X
// alone.
constexpr uint32_t X_SET = 1u << 21;

using accesses_t = std::vector<bank_access>;

// ---- bit fields ----

struct bitfield_register_case {
    const char *what;
    uint16_t opcode, ext;
    uint32_t d0, d1, d2, d3;
    uint32_t want_d0, want_d1;
    uint32_t want_flags;   // N and Z
};

// Bits count from the most significant one, and a field in a data register wraps from bit 31 to
// bit 0. Extension word 0x1784 is D1, offset 30 (30 << 6 = 0x780) and width 4, so with D0 =
// 0x80000001 it takes bits 30, 31, 0, 1 = 0110, giving 6. The field is found with the offset
// modulo 32, but BFFFO adds its count to the full offset: with -8 the field is the low byte 0x20,
// its first one is at position 2, and the result is -6. N and Z describe the old field, or for
// BFINS the inserted value.
TEST(BitFields, RegisterForms)
{
    // D0 holds the field, D1 is the result or source register, D2 the offset register, D3
    // the width register. Extension words: 0x1000 selects D1, 0x800 | 2 << 6 the offset in
    // D2, 0x20 | 3 the width in D3.
    const bitfield_register_case cases[] = {
        {"BFEXTU D0{30:4},D1 wraps into bit 31", 0xE9C0, 0x1784, 0x80000001, 0, 0, 0, 0x80000001, 6, 0},
        {"BFSET D0{28:8} wraps", 0xEEC0, 0x0708, 0, 0, 0, 0, 0xF000000F, 0, Z},
        {"BFEXTS D0{0:8},D1", 0xEBC0, 0x1008, 0x80FFFFFF, 0, 0, 0, 0x80FFFFFF, 0xFFFFFF80, N},
        {"BFEXTU width register 0 means 32", 0xE9C0, 0x18A3, 0x12345678, 0, 4, 0, 0x12345678, 0x23456781, 0},
        {"BFEXTU width register 33 means 1", 0xE9C0, 0x18A3, 0x80000000, 0, 0, 33, 0x80000000, 1, N},
        {"BFEXTU offset register -1: bit 0, then bit 31", 0xE9C0, 0x1882, 1, 0, 0xFFFFFFFF, 0, 1, 2, N},
        {"BFFFO offset register -8: full offset + 2", 0xEDC0, 0x1888, 0x20, 0, 0xFFFFFFF8, 0, 0x20, 0xFFFFFFFA, 0},
        {"BFFFO zero field: offset + width", 0xEDC0, 0x1108, 0xF00FFFFF, 0, 0, 0, 0xF00FFFFF, 12, Z},
        {"BFFFO offset register 36 counts from 36", 0xEDC0, 0x1884, 0x08000000, 0, 36, 0, 0x08000000, 36, N},
        {"BFINS D1,D0{0:8} with D1 = 0x100", 0xEFC0, 0x1008, 0xFFFFFFFF, 0x100, 0, 0, 0x00FFFFFF, 0x100, Z},
        {"BFINS D1,D0{28:8} wraps", 0xEFC0, 0x1708, 0, 0xA5, 0, 0, 0x5000000A, 0xA5, N},
        {"BFINS offset register 36 is 4 in a register", 0xEFC0, 0x1884, 0, 0xF, 36, 0, 0x0F000000, 0xF, N},
        {"BFCHG D0{31:2}: bit 0 and bit 31", 0xEAC0, 0x07C2, 0x80000001, 0, 0, 0, 0, 0, N},
        {"BFCLR D0{0:32}", 0xECC0, 0x0000, 0x12345678, 0, 0, 0, 0, 0, 0},
        {"BFTST D0{D2:D3} changes no register", 0xE8C0, 0x08A3, 0x8000, 0, 16, 1, 0x8000, 0, N},
    };
    for (int cpu : {2, 4})
        for (const auto &c : cases) {
            // The cases are rows of one loop, so the line of a failed check doesn't tell which row
            // it was. The trace adds the cpu and the case name to each message.
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << ", " << c.what);
            machine(cpu);
            code({c.opcode, c.ext});
            dreg(&m68k, 0) = c.d0;
            dreg(&m68k, 1) = c.d1;
            dreg(&m68k, 2) = c.d2;
            dreg(&m68k, 3) = c.d3;
            // V and C start set although no case expects them, so a handler that merely leaves
            // them alone fails. An expected value of 0 therefore means that all four flags were
            // written.
            m68k.cc_flags = V | C;
            m68k.x_flag = X_SET;
            // step() returns the case's figure scaled by 256, so 8 is compared as 2048. Every
            // register form has the same figure, whatever the operation or the width and on both
            // cpu settings.
            EXPECT_EQ(step(), 8u * 256);
            EXPECT_EQ(dreg(&m68k, 0), c.want_d0);
            EXPECT_EQ(dreg(&m68k, 1), c.want_d1);
            // The offset register is an input even when its value is out of range: -1, -8 or 36
            // must come back as they were and not reduced to 0-31.
            EXPECT_EQ(dreg(&m68k, 2), c.d2);
            EXPECT_EQ(flags(), c.want_flags);
            EXPECT_EQ(x_bit(), 1u);
            EXPECT_EQ(guest_pc(&m68k), CODE + 4);
        }
}

// One row of the memory table. The figure is stored unscaled, and length is the size of the whole
// instruction in bytes with its address extension words, so the PC must end at CODE + length.
struct bitfield_memory_case {
    const char *what;
    std::vector<uint16_t> words;
    std::vector<std::pair<uint32_t, uint8_t>> memory;   // bytes besides the pattern
    uint32_t d1, d2, d3, d4;
    uint32_t want_d1;
    uint32_t want_flags;
    accesses_t want;   // within 0x1000-0x8000
    uint32_t figure, length;
};

// The pattern around A: A-2 .. A+7.
constexpr uint8_t PATTERN[] = {0xAA, 0x01, 0xC1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// The access starts at the byte A + floor(offset / 8), and the field at bit offset & 7 of it. A
// long and the byte after it are read for any width; the fifth byte is written back only if bit +
// width is more than 32. So {4:29} ends at 33 and writes it, while {0:8} writes the long alone.
// Offset 28 is 3 bytes and 4 bits, hence A + 3. A register offset is signed and rounds down: -1
// gives byte A - 1, bit 7.
TEST(BitFields, MemoryFormsReadFiveBytesAndWriteTheFifthOnlyWhenReached)
{
    // In the first row, bit 7 of 0xC1234567 is 1 and the next 31 bits are 0x23456789 >> 1 =
    // 0x11A2B3C4, which makes 0x91A2B3C4. In the last row the pointer is read first: the byte 0x60
    // at A + 0x102 makes the long at A + 0x100 equal 0x6000, and D4 = 1 plus the outer
    // displacement 2 lead to 0x6003. The pointer read must come before the field reads in the log.
    const bitfield_memory_case cases[] = {
        {"BFEXTS (A0){7:32},D1: bit 0 of A, then 31 bits", {0xEBD0, 0x11C0}, {}, 0, 0, 0, 0,
         0x91A2B3C4, N, {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}}, 8, 4},
        {"BFEXTU (A0){D2:8},D1 with D2 = -1 starts at A - 1", {0xE9D0, 0x1888}, {}, 0, 0xFFFFFFFF, 0, 0,
         0xE0, N, {{'r', 4, A - 1, 0x01C12345}, {'r', 1, A + 3, 0x67}}, 8, 4},
        {"BFCLR (A0){0:8} writes the long only", {0xECD0, 0x0008}, {}, 0, 0, 0, 0, 0, N,
         {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}, {'w', 4, A, 0x00234567}}, 8, 4},
        {"BFCLR (A0){4:29} writes the fifth byte", {0xECD0, 0x011D}, {}, 0, 0, 0, 0, 0, 0,
         {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}, {'w', 4, A, 0xC0000000}, {'w', 1, A + 4, 0x09}}, 8, 4},
        {"BFCLR (A0){4:32} keeps the fifth byte's low bits", {0xECD0, 0x0100}, {}, 0, 0, 0, 0, 0, 0,
         {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}, {'w', 4, A, 0xC0000000}, {'w', 1, A + 4, 0x09}}, 8, 4},
        {"BFSET (A0){28:8} works at A + 3", {0xEED0, 0x0708}, {}, 0, 0, 0, 0, 0, 0,
         {{'r', 4, A + 3, 0x6789ABCD}, {'r', 1, A + 7, 0xEF}, {'w', 4, A + 3, 0x6FF9ABCD}}, 8, 4},
        {"BFFFO (A0){4:8},D1 on a zero field", {0xEDD0, 0x1108}, {{A, 0xF0}, {A + 1, 0x0F}}, 0, 0, 0, 0,
         12, Z, {{'r', 4, A, 0xF00F4567}, {'r', 1, A + 4, 0x89}}, 8, 4},
        {"BFFFO (A0){D2:8},D1 with D2 = -8", {0xEDD0, 0x1888}, {{A - 1, 0x20}}, 0, 0xFFFFFFF8, 0, 0,
         0xFFFFFFFA, 0, {{'r', 4, A - 1, 0x20C12345}, {'r', 1, A + 3, 0x67}}, 8, 4},
        {"BFINS D3,(A0){0:8} with D3 = 0x100", {0xEFD0, 0x3008}, {}, 0, 0, 0x100, 0, 0, Z,
         {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}, {'w', 4, A, 0x00234567}}, 8, 4},
        {"BFINS D3,(A0){4:32}", {0xEFD0, 0x3100}, {}, 0, 0, 0x9ABCDEF0, 0, 0, N,
         {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}, {'w', 4, A, 0xC9ABCDEF}, {'w', 1, A + 4, 0x09}}, 8, 4},
        {"BFCHG (0x10,A0){0:4}", {0xEAE8, 0x0004, 0x0010}, {}, 0, 0, 0, 0, 0, Z,
         {{'r', 4, A + 0x10, 0}, {'r', 1, A + 0x14, 0}, {'w', 4, A + 0x10, 0xF0000000}}, 12, 6},
        {"BFEXTU (0x100,PC){0:8},D1: base after the bit-field word", {0xE9FA, 0x1008, 0x0100},
         {{CODE + 4 + 0x100, 0x5A}}, 0, 0, 0, 0, 0x5A, 0, {{'r', 4, CODE + 0x104, 0x5A000000}, {'r', 1, CODE + 0x108, 0}},
         12, 6},
        {"BFTST (0x4000).L{0:8}", {0xE8F9, 0x0008, 0x0000, 0x4000}, {}, 0, 0, 0, 0, 0, N,
         {{'r', 4, A, 0xC1234567}, {'r', 1, A + 4, 0x89}}, 16, 8},
        {"BFEXTU (4,A0,D4.W*2){0:8},D1", {0xE9F0, 0x1008, 0x4204}, {}, 0, 0, 0, 1, 0xCD, N,
         {{'r', 4, A + 6, 0xCDEF0000}, {'r', 1, A + 10, 0}}, 14, 6},
        {"BFINS D3,([0x100,A0],D4.W,2){0:8}", {0xEFF0, 0x3008, 0x4126, 0x0100, 0x0002},
         {{A + 0x102, 0x60}}, 0, 0, 0x7E, 1, 0, 0,
         {{'r', 4, A + 0x100, 0x00006000}, {'r', 4, 0x6003, 0}, {'r', 1, 0x6007, 0}, {'w', 4, 0x6003, 0x7E000000}}, 14,
         10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code(c.words);
        // The pattern starts two bytes below A so that fields with negative offsets meet known,
        // nonzero data. Memory past A + 7 is expected to read as zero: the long at A + 6 is
        // 0xCDEF0000.
        for (uint32_t i = 0; i < sizeof PATTERN; i++)
            put_byte(A - 2 + i, PATTERN[i]);
        // The case's own bytes go in after the pattern because some replace parts of it. The
        // zero-field BFFFO row needs 0xF0, 0x0F at A in place of 0xC1, 0x23.
        for (const auto &[addr, byte] : c.memory)
            put_byte(addr, byte);
        areg(&m68k, 0) = A;
        dreg(&m68k, 1) = c.d1;
        dreg(&m68k, 2) = c.d2;
        dreg(&m68k, 3) = c.d3;
        dreg(&m68k, 4) = c.d4;
        m68k.cc_flags = V | C;
        m68k.x_flag = X_SET;
        // Logging starts once memory and registers are laid out, so that the list compared below
        // is what step() itself did.
        log_accesses();
        EXPECT_EQ(step(), c.figure * 256);
        // The window limits the comparison to the data area. Order, size, address and value must
        // all agree, so a missing fifth-byte read or a needless write fails here even when the
        // register result is right.
        EXPECT_EQ(accesses_in(0x1000, 0x8000), c.want);
        EXPECT_EQ(dreg(&m68k, 1), c.want_d1);
        EXPECT_EQ(flags(), c.want_flags);
        EXPECT_EQ(x_bit(), 1u);
        // The byte part of the offset must go into a temporary address; A0 itself keeps its value,
        // also in the displacement and index modes.
        EXPECT_EQ(areg(&m68k, 0), A);
        EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
    }
}

// ---- CAS and CAS2 ----

struct cas_case {
    // One row of the CAS table. want_a0 and want_a7 are given for each row because post-increment
    // and predecrement change them, and the step must happen whether or not the comparison
    // matches.
    const char *what;
    std::vector<uint16_t> words;
    uint32_t a0;
    uint32_t d1, d2, d3;   // Dc = D1, Du = D2, D3 an index
    accesses_t memory;     // values put into memory first (kind and size as written)
    uint32_t want_d1, want_flags, want_a0, want_a7;
    accesses_t want;
    uint32_t figure, length;
};

void put_sized(const bank_access &a)
{
    // The kind field is ignored, so setup data can use the same type as the expected log. A size
    // other than 1 or 2 is stored as a long.
    if (a.size == 1)
        put_byte(a.addr, a.value);
    else if (a.size == 2)
        put_word(a.addr, a.value);
    else
        put_long(a.addr, a.value);
}

// Extension word 0x0081 names D1 as Dc in its low bits and D2 as Du in bits 6-8. The flags are
// those of memory minus Dc at the operand size: byte 0x80 - 0x01 = 0x7F overflows and sets V, and
// long 1 - 2 borrows and sets N and C. On a match Du is written; on a mismatch nothing is written
// and Dc takes the memory value in its low byte, word or whole long.
TEST(Cas, MatchWritesDuMismatchLoadsDc)
{
    // Byte cases on A7 step by 2, which keeps the stack pointer even, while the access itself
    // stays one byte at the stepped address. In the full-format row the pointer 0x5000 is read at
    // A + 0x10, then D3 = 2 is scaled by 2 to give 0x5004. The brief row adds displacement 6 and
    // D3 = 2 to reach A + 8.
    const cas_case cases[] = {
        {"CAS.B D1,D2,(A0) match", {0x0AD0, 0x0081}, A, 0x11223342, 0xAABBCC99, 0, {{'w', 1, A, 0x42}},
         0x11223342, Z, A, SSP, {{'r', 1, A, 0x42}, {'w', 1, A, 0x99}}, 16, 4},
        {"CAS.B mismatch changes only Dc's low byte", {0x0AD0, 0x0081}, A, 0x11223301, 0xAABBCC99, 0,
         {{'w', 1, A, 0x80}}, 0x11223380, V, A, SSP, {{'r', 1, A, 0x80}}, 16, 4},
        {"CAS.W (A7)+ compares at the old A7 and steps 2", {0x0CDF, 0x0081}, A, 0x00001234, 0x5555AAAA, 0,
         {{'w', 2, SSP, 0x1234}}, 0x00001234, Z, A, SSP + 2, {{'r', 2, SSP, 0x1234}, {'w', 2, SSP, 0xAAAA}}, 16, 4},
        {"CAS.B -(A7) steps A7 by 2", {0x0AE7, 0x0081}, A, 0x11223344, 0x55, 0, {{'w', 1, SSP - 2, 0x44}}, 0x11223344, Z,
         A, SSP - 2, {{'r', 1, SSP - 2, 0x44}, {'w', 1, SSP - 2, 0x55}}, 18, 4},
        {"CAS.L -(A0) mismatch", {0x0EE0, 0x0081}, A + 4, 0, 0x12345678, 0, {{'w', 4, A, 0x80000000}},
         0x80000000, N, A, SSP, {{'r', 4, A, 0x80000000}}, 26, 4},
        {"CAS.W mismatch keeps Dc's high word", {0x0CD0, 0x0081}, A, 0xDEAD0001, 0, 0, {{'w', 2, A, 0x0002}},
         0xDEAD0002, 0, A, SSP, {{'r', 2, A, 0x0002}}, 16, 4},
        {"CAS.L (0x10,A0) match writes Du as a long", {0x0EE8, 0x0081, 0x0010}, A, 0xCAFEBABE, 0x01020304, 0,
         {{'w', 4, A + 0x10, 0xCAFEBABE}}, 0xCAFEBABE, Z, A, SSP,
         {{'r', 4, A + 0x10, 0xCAFEBABE}, {'w', 4, A + 0x10, 0x01020304}}, 28, 6},
        {"CAS.W at an odd address", {0x0CD0, 0x0081}, A + 1, 0x1234, 0x4321, 0, {{'w', 2, A + 1, 0x1234}}, 0x1234, Z,
         A + 1, SSP, {{'r', 2, A + 1, 0x1234}, {'w', 2, A + 1, 0x4321}}, 16, 4},
        {"CAS.L (A0): borrow sets C", {0x0ED0, 0x0081}, A, 2, 0, 0, {{'w', 4, A, 1}}, 1, N | C, A, SSP,
         {{'r', 4, A, 1}}, 24, 4},
        {"CAS.W ([0x10,A0],D3.W*2) full format", {0x0CF0, 0x0081, 0x3325, 0x0010}, A, 0x7777, 0x0000BEEF, 2,
         {{'w', 4, A + 0x10, 0x5000}, {'w', 2, 0x5004, 0x7777}}, 0x7777, Z, A, SSP,
         {{'r', 4, A + 0x10, 0x5000}, {'r', 2, 0x5004, 0x7777}, {'w', 2, 0x5004, 0xBEEF}}, 22, 8},
        {"CAS.B (d8,A0,D3.W) brief, mismatch", {0x0AF0, 0x0081, 0x3006}, A, 0x00, 0, 2,
         {{'w', 1, A + 8, 0x01}}, 0x01, 0, A, SSP, {{'r', 1, A + 8, 0x01}}, 22, 6},
    };
    for (int cpu : {2, 3, 4})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << ", " << c.what);
            machine(cpu);
            code(c.words);
            for (const bank_access &m : c.memory)
                put_sized(m);
            areg(&m68k, 0) = c.a0;
            dreg(&m68k, 1) = c.d1;
            dreg(&m68k, 2) = c.d2;
            dreg(&m68k, 3) = c.d3;
            m68k.x_flag = X_SET;
            log_accesses();
            EXPECT_EQ(step(), c.figure * 256);
            // The whole log is compared here, with no address window. On a mismatch the list holds
            // just the read, so a handler that writes the old value back fails.
            EXPECT_EQ(accesses, c.want);
            EXPECT_EQ(dreg(&m68k, 1), c.want_d1);
            // Du is a source and must stay whole; the byte and word cases write its low part to
            // memory without changing the register.
            EXPECT_EQ(dreg(&m68k, 2), c.d2);
            EXPECT_EQ(flags(), c.want_flags);
            EXPECT_EQ(x_bit(), 1u);
            EXPECT_EQ(areg(&m68k, 0), c.want_a0);
            EXPECT_EQ(areg(&m68k, 7), c.want_a7);
            EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
        }
}

// One row of the CAS2 table. The Du values are the same in all rows, so what a row varies is the
// two memory operands and the two compare registers.
struct cas2_case {
    const char *what;
    uint16_t opcode, ext1, ext2;
    uint32_t m1, m2;         // at A0 and A1 (or D5)
    uint32_t d1, d2;         // Dc1, Dc2
    uint32_t want_d1, want_d2, want_flags;
    accesses_t want;
};

// An extension word holds the address register in its top nibble, Du in bits 6-8 and Dc in its low
// bits: 0x80C1 is A0, D3, D1 and 0x9102 is A1, D4, D2. Both operands are read before any write. If
// the first pair differs, its flags stand, otherwise those of the second pair do. In the second
// row 0x11111112 - 0x11111111 gives no flags, while the second pair, 0x99999999 - 0x22222222,
// would set V. Any mismatch loads both compare registers and writes nothing.
TEST(Cas2, BothMustMatchBeforeAnythingIsWritten)
{
    // Dc1 = D1, Dc2 = D2, Du1 = D3 = 0x33333333, Du2 = D4 = 0x44444444; A0 = 0x4000,
    // A1 = 0x5000, D5 = 0x6000.
    constexpr uint32_t B = 0x5000, D = 0x6000;
    const cas2_case cases[] = {
        {"CAS2.L both equal", 0x0EFC, 0x80C1, 0x9102, 0x11111111, 0x22222222, 0x11111111, 0x22222222, 0x11111111,
         0x22222222, Z,
         {{'r', 4, A, 0x11111111}, {'r', 4, B, 0x22222222}, {'w', 4, A, 0x33333333}, {'w', 4, B, 0x44444444}}},
        {"CAS2.L first differs: its flags, both operands loaded", 0x0EFC, 0x80C1, 0x9102, 0x11111112, 0x99999999,
         0x11111111, 0x22222222, 0x11111112, 0x99999999, 0, {{'r', 4, A, 0x11111112}, {'r', 4, B, 0x99999999}}},
        {"CAS2.L second differs: its flags", 0x0EFC, 0x80C1, 0x9102, 0x11111111, 0x00000001, 0x11111111, 0x00000002,
         0x11111111, 0x00000001, N | C, {{'r', 4, A, 0x11111111}, {'r', 4, B, 0x00000001}}},
        {"CAS2.L Rn1 = Rn2: Du2 remains", 0x0EFC, 0x80C1, 0x8102, 0x11111111, 0x11111111, 0x11111111, 0x11111111,
         0x11111111, 0x11111111, Z,
         {{'r', 4, A, 0x11111111}, {'r', 4, A, 0x11111111}, {'w', 4, A, 0x33333333}, {'w', 4, A, 0x44444444}}},
        {"CAS2.W first differs: low words replaced", 0x0CFC, 0x80C1, 0x9102, 0x0002, 0x1234, 0xAAAA0001, 0xBBBB0000,
         0xAAAA0002, 0xBBBB1234, 0, {{'r', 2, A, 0x0002}, {'r', 2, B, 0x1234}}},
        {"CAS2.W with a data register as address", 0x0CFC, 0x50C1, 0x9102, 0x0001, 0x0002, 0xFFFF0001, 0xFFFF0002,
         0xFFFF0001, 0xFFFF0002, Z,
         {{'r', 2, D, 0x0001}, {'r', 2, B, 0x0002}, {'w', 2, D, 0x3333}, {'w', 2, B, 0x4444}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code({c.opcode, c.ext1, c.ext2});
        bool word = c.opcode == 0x0CFC;
        // The top nibble counts D0-D7 as 0-7 and A0-A7 as 8-15, so 5 is D5 and 8 is A0. Memory is
        // set up at the address that the instruction will compute from these same words.
        uint32_t first = (c.ext1 >> 12) == 5 ? D : A;
        uint32_t second = (c.ext2 >> 12) == 8 ? A : B;
        if (word) {
            put_word(first, c.m1);
            // When both address registers are A0 there is one operand in memory, and m1 alone
            // defines it. Both writes then go to A in order, so the value of Du2 is the one left
            // there.
            if (second != first)
                put_word(second, c.m2);
        } else {
            put_long(first, c.m1);
            if (second != first)
                put_long(second, c.m2);
        }
        areg(&m68k, 0) = A;
        areg(&m68k, 1) = B;
        dreg(&m68k, 5) = D;
        dreg(&m68k, 1) = c.d1;
        dreg(&m68k, 2) = c.d2;
        dreg(&m68k, 3) = 0x33333333;
        dreg(&m68k, 4) = 0x44444444;
        m68k.x_flag = X_SET;
        log_accesses();
        // The figure is 12 for every row: word or long, match or mismatch, although a mismatch
        // makes two accesses fewer.
        EXPECT_EQ(step(), 12u * 256);
        EXPECT_EQ(accesses, c.want);
        EXPECT_EQ(dreg(&m68k, 1), c.want_d1);
        EXPECT_EQ(dreg(&m68k, 2), c.want_d2);
        EXPECT_EQ(flags(), c.want_flags);
        EXPECT_EQ(x_bit(), 1u);
        EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    }
}

// ---- CMP2 and CHK2 ----

struct bounds_case {
    // One row of the CMP2 and CHK2 table. d0 and a2 are both loaded in each case; the second
    // instruction word decides which of them is compared.
    const char *what;
    std::vector<uint16_t> words;
    uint32_t bounds_at;
    int size;                // 1, 2, 4
    uint32_t lower, upper;
    uint32_t d0, a2;         // the registers compared
    uint32_t want_flags;     // from N | V before
    bool traps;
    uint32_t figure, length;
};

// Z means equal to either bound and C means outside them, with a signed comparison. A data
// register is taken at the operand size: 0x12345615 compares as 0x15. An address register is taken
// whole against sign-extended bounds, so A2 = 0x00010000 is above 0x7FFF although its low word is
// 0. Reversed bounds 0x20 and 0x10 leave 0x15 below the lower one, which sets C. CHK2 traps when C
// is set; equality to a bound is inside and does not trap.
TEST(Cmp2Chk2, SignedBoundsChangeOnlyZAndC)
{
    // CMP2.B (A0),D0 0x00D0 / 0x0000; CHK2 sets ext bit 11; A2 is ext 0xA000.
    const bounds_case cases[] = {
        {"CMP2.B equal to the lower bound", {0x00D0, 0x0000}, A, 1, 0x10, 0x20, 0x10, 0, N | V | Z, false, 8, 4},
        {"CMP2.B above the upper bound", {0x00D0, 0x0000}, A, 1, 0x10, 0x20, 0x21, 0, N | V | C, false, 8, 4},
        {"CHK2.B above the upper bound traps", {0x00D0, 0x0800}, A, 1, 0x10, 0x20, 0x21, 0, N | V | C, true, 8, 4},
        {"CHK2.B inside", {0x00D0, 0x0800}, A, 1, 0x10, 0x20, 0x15, 0, N | V, false, 8, 4},
        {"CMP2.B takes only the low byte of Dn", {0x00D0, 0x0000}, A, 1, 0x10, 0x20, 0x12345615, 0, N | V, false, 8, 4},
        {"CMP2.B 0x80 is -128: equal to the lower bound", {0x00D0, 0x0000}, A, 1, 0x80, 0x7F, 0x12345680, 0,
         N | V | Z, false, 8, 4},
        {"CMP2.B bounds 0x10, 0xF0 are 16 and -16", {0x00D0, 0x0000}, A, 1, 0x10, 0xF0, 0x20, 0, N | V | C, false, 8, 4},
        {"CMP2.B bounds in reverse order", {0x00D0, 0x0000}, A, 1, 0x20, 0x10, 0x15, 0, N | V | C, false, 8, 4},
        {"CMP2.W equal to the upper bound", {0x02D0, 0x0000}, A, 2, 0xFF00, 0x0100, 0x0100, 0, N | V | Z, false, 8, 4},
        {"CMP2.W compares all of An", {0x02D0, 0xA000}, A, 2, 0x0000, 0x7FFF, 0, 0x00010000, N | V | C, false, 8, 4},
        {"CHK2.L A2 inside", {0x04D0, 0xA800}, A, 4, 0x00001000, 0x00100000, 0, 0x00002000, N | V, false, 8, 4},
        {"CHK2.L A2 above", {0x04D0, 0xA800}, A, 4, 0x00001000, 0x00100000, 0, 0x00200000, N | V | C, true, 8, 4},
        {"CHK2.L negative lower bound", {0x04D0, 0x0800}, A, 4, 0xFFFFFF00, 0x00000100, 0xFFFFFFFF, 0, N | V, false,
         8, 4},
        {"CMP2.L (0x100,PC): base after the second word", {0x04FA, 0x0000, 0x0100}, CODE + 4 + 0x100, 4, 5, 9, 5, 0,
         N | V | Z, false, 12, 6},
        {"CMP2.W (0x4000).W", {0x02F8, 0x0000, 0x4000}, A, 2, 1, 3, 4, 0, N | V | C, false, 12, 6},
        {"CMP2.B (0x4000).L", {0x00F9, 0x0000, 0x0000, 0x4000}, A, 1, 1, 3, 2, 0, N | V, false, 16, 8},
        {"CHK2.W (4,A0,D1.W) brief traps", {0x02F0, 0x0800, 0x1004}, A + 4, 2, 1, 3, 9, 0, N | V | C, true, 14, 6},
        {"CHK2.B ([A0]) full format", {0x00F0, 0x0800, 0x0151}, 0x6000, 1, 1, 3, 3, 0, N | V | Z, false, 14, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code(c.words);
        areg(&m68k, 0) = A;
        // This must come before the bounds are stored. Most cases keep their lower bound at A, and
        // a pointer written later would destroy it.
        put_long(A, 0x6000);   // pointer of the memory-indirect case (overwritten by others)
        put_sized({'w', c.size, c.bounds_at, c.lower});
        // The upper bound follows the lower one directly, one operand size further on: at A + 1, A
        // + 2 or A + 4.
        put_sized({'w', c.size, c.bounds_at + static_cast<uint32_t>(c.size), c.upper});
        dreg(&m68k, 0) = c.d0;
        // D1 is the index of the (4,A0,D1.W) case, and zero makes its operand address A + 4, which
        // is where the bounds are placed.
        dreg(&m68k, 1) = 0;
        areg(&m68k, 2) = c.a2;
        m68k.cc_flags = N | V;
        m68k.x_flag = X_SET;
        log_accesses();
        // The figure is the same whether CHK2 traps or not: both CHK2.B (A0) rows expect 8, so
        // step() adds nothing to it for the exception.
        EXPECT_EQ(step(), c.figure * 256);
        // Z and C are checked here for trapping and non-trapping cases alike. N and V are checked
        // further down, from the stacked SR or from the live flags.
        EXPECT_EQ(flags() & (Z | C), c.want_flags & (Z | C));
        EXPECT_EQ(x_bit(), 1u);
        // The two bound reads, lower first, at the operand size.
        accesses_t reads = accesses_in(c.bounds_at, c.bounds_at + 8);
        // An assertion and not an expectation, because the lines below index both elements. Eight
        // bytes are enough for two long bounds, and the pointer read of the memory-indirect case
        // at A falls outside the window around 0x6000.
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].addr, c.bounds_at);
        EXPECT_EQ(reads[1].addr, c.bounds_at + static_cast<uint32_t>(c.size));
        EXPECT_EQ(reads[0].size, c.size);
        EXPECT_EQ(reads[1].size, c.size);
        if (c.traps) {
            // Exception 6: the stacked PC is the next instruction, the frame (format 2) holds
            // the CHK2's own address, and the stacked SR has the new Z and C.
            ASSERT_EQ(guest_pc(&m68k), handler_of(6));
            // The frame is read only after the assertion above has shown that exception 6 was
            // taken; without it the stack would hold no such frame.
            frame f = stacked();
            EXPECT_EQ(f.pc, CODE + c.length);
            // The format number is in the top four bits and the vector offset below it: 0x2000 +
            // 24 = 0x2018.
            EXPECT_EQ(f.format, 0x2000u + 6 * 4);
            EXPECT_EQ(f.third, CODE);
            // One constant serves every trapping row: X, N and V were set before the step, and C
            // is the new flag that causes the trap. Z is clear because a value outside the bounds
            // equals neither of them.
            EXPECT_EQ(f.sr & 0x1F, 0x10u | 0x08u | 0x02u | 0x01u);   // X N V C
        } else {
            // Without a trap the full set is compared, which shows that N and V kept the values
            // they had before the instruction.
            EXPECT_EQ(flags(), c.want_flags);
            EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
        }
    }
}

// ---- MOVE16 ----

struct move16_case {
    const char *what;
    std::vector<uint16_t> words;
    uint32_t src, dst;                 // the aligned lines
    uint32_t want_a0, want_a1;
    uint32_t figure, length;
};

// The transfer address is the operand address with its low four bits dropped, so 0x600F means the
// line at 0x6000. Post-increment adds 16 to the register as it stood, not to the aligned address:
// 0x4008 becomes 0x4018. With the same register on both sides it advances by 16 once, not by 32.
TEST(Move16, CopiesTheAlignedLineInFourLongTransfers)
{
    // A0 = 0x4008, A1 = 0x5004: both lines start at the multiple of 16 below.
    const move16_case cases[] = {
        {"(A0)+,(A1)+", {0xF620, 0x9000}, 0x4000, 0x5000, 0x4018, 0x5014, 8, 4},
        {"(A0)+,(A0)+ advances once", {0xF620, 0x8000}, 0x4000, 0x4000, 0x4018, 0x5004, 8, 4},
        {"(A0)+,(0x500C).L", {0xF600, 0x0000, 0x500C}, 0x4000, 0x5000, 0x4018, 0x5004, 12, 6},
        {"(0x4004).L,(A1)+", {0xF609, 0x0000, 0x4004}, 0x4000, 0x5000, 0x4008, 0x5014, 12, 6},
        {"(A0),(0x600F).L", {0xF610, 0x0000, 0x600F}, 0x4000, 0x6000, 0x4008, 0x5004, 12, 6},
        {"(0x700A).L,(A1)", {0xF619, 0x0000, 0x700A}, 0x7000, 0x5000, 0x4008, 0x5004, 12, 6},
    };
    for (uint32_t sr : {0x2700u, 0x0000u})   // MOVE16 is not privileged
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " sr " << std::hex << sr);
            machine(4, sr);
            code(c.words);
            areg(&m68k, 0) = 0x4008;
            areg(&m68k, 1) = 0x5004;
            // Each long of the source line gets its own value, 0xA0B0C000 to 0xA0B0C00C, so that a
            // swapped or repeated transfer shows up.
            for (uint32_t k = 0; k < 16; k += 4)
                put_long(c.src + k, 0xA0B0C000 + k);
            log_accesses();
            EXPECT_EQ(step(), c.figure * 256);
            accesses_t want;
            // The expected order alternates: read a long, write it, then go on to the next. Four
            // reads followed by four writes would copy the same data but fail the comparison.
            for (uint32_t k = 0; k < 16; k += 4) {
                want.push_back({'r', 4, c.src + k, 0xA0B0C000 + k});
                want.push_back({'w', 4, c.dst + k, 0xA0B0C000 + k});
            }
            EXPECT_EQ(accesses, want);
            EXPECT_EQ(areg(&m68k, 0), c.want_a0);
            EXPECT_EQ(areg(&m68k, 1), c.want_a1);
            EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
        }
}

// ---- MOVES ----

struct moves_case {
    // One row of the MOVES table. In the user-mode rows length 0 marks the privilege violation,
    // and their want_a7 of 0 is a filler that is not compared.
    const char *what;
    std::vector<uint16_t> words;
    uint32_t sr;
    accesses_t memory;
    uint32_t want_d1, want_a0, want_a2, want_a7;
    accesses_t want;   // data accesses (0x1000-0x8000, or the stack for A7)
    uint32_t figure, length;   // length 0: privilege violation
};

// In the second word the top nibble names the register (1 is D1, 8 is A0, 0xA is A2) and bit 11
// selects register to memory. A word loaded into an address register is sign-extended, 0x8182 to
// 0xFFFF8182, while one loaded into a data register keeps the upper half. The privilege test comes
// before any address work: in user mode -(A0) must leave A0 alone, and the memory-indirect case
// must not even read its pointer.
TEST(Moves, BothDirectionsAndThePrivilegeTest)
{
    // D1 = 0x12345678, D3 = 2 (index), D4 = 0xCAFEBABE; A0 = 0x4000, A2 = 0x2222, A7 = SSP.
    const moves_case cases[] = {
        {"MOVES.W (A0),D1 in user mode", {0x0E50, 0x1000}, 0x0000, {{'w', 2, A, 0xBEEF}}, 0x12345678, A, 0x2222, 0,
         {}, 16, 0},
        {"MOVES.L D1,-(A0) in user mode", {0x0EA0, 0x1800}, 0x0000, {}, 0x12345678, A, 0x2222, 0, {}, 28, 0},
        {"MOVES.W ([0x10,A0],D3.W,4),A2 in user mode", {0x0E70, 0xA000, 0x3126, 0x0010, 0x0004}, 0x0000, {},
         0x12345678, A, 0x2222, 0, {}, 28, 0},
        {"MOVES.W (A0),A2 sign-extends", {0x0E50, 0xA000}, 0x2700, {{'w', 2, A, 0x8182}}, 0x12345678, A, 0xFFFF8182,
         SSP, {{'r', 2, A, 0x8182}}, 16, 4},
        {"MOVES.W (A0)+,D1 keeps D1's upper word", {0x0E58, 0x1000}, 0x2700, {{'w', 2, A, 0xBEEF}}, 0x1234BEEF, A + 2,
         0x2222, SSP, {{'r', 2, A, 0xBEEF}}, 16, 4},
        {"MOVES.B D1,(A0)+", {0x0E18, 0x1800}, 0x2700, {}, 0x12345678, A + 1, 0x2222, SSP, {{'w', 1, A, 0x78}}, 16, 4},
        {"MOVES.B D1,(A7)+ steps A7 by 2", {0x0E1F, 0x1800}, 0x2700, {}, 0x12345678, A, 0x2222, SSP + 2,
         {{'w', 1, SSP, 0x78}}, 16, 4},
        {"MOVES.L A0,-(A0) writes the old A0", {0x0EA0, 0x8800}, 0x2700, {}, 0x12345678, A - 4, 0x2222, SSP,
         {{'w', 4, A - 4, A}}, 28, 4},
        {"MOVES.L (0x10,A0),D1", {0x0EA8, 0x1000, 0x0010}, 0x2700, {{'w', 4, A + 0x10, 0x01020304}}, 0x01020304, A,
         0x2222, SSP, {{'r', 4, A + 0x10, 0x01020304}}, 32, 6},
        {"MOVES.L D1,(0x4000).L", {0x0EB9, 0x1800, 0x0000, 0x4000}, 0x2700, {}, 0x12345678, A, 0x2222, SSP,
         {{'w', 4, A, 0x12345678}}, 40, 8},
        {"MOVES.W ([0x10,A0],D3.W,4),A2", {0x0E70, 0xA000, 0x3126, 0x0010, 0x0004}, 0x2700,
         {{'w', 4, A + 0x10, 0x5000}, {'w', 2, 0x5006, 0x8000}}, 0x12345678, A, 0xFFFF8000, SSP,
         {{'r', 4, A + 0x10, 0x5000}, {'r', 2, 0x5006, 0x8000}}, 28, 10},
        {"MOVES.L D4,(2,A0,D3.W)", {0x0EB0, 0x4800, 0x3002}, 0x2700, {}, 0x12345678, A, 0x2222, SSP,
         {{'w', 4, A + 4, 0xCAFEBABE}}, 36, 6},
    };
    for (int cpu : {2, 4})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << ", " << c.what);
            machine(cpu, c.sr);
            code(c.words);
            for (const bank_access &m : c.memory)
                put_sized(m);
            areg(&m68k, 0) = A;
            areg(&m68k, 1) = 0x1111;
            areg(&m68k, 2) = 0x2222;
            dreg(&m68k, 1) = 0x12345678;
            dreg(&m68k, 3) = 2;
            dreg(&m68k, 4) = 0xCAFEBABE;
            m68k.cc_flags = N | C;
            // A7 is saved before the step because, in user mode, it is the user stack pointer. The
            // exception switches stacks, and this value must then be found in m68k.usp.
            uint32_t a7 = areg(&m68k, 7);
            log_accesses();
            // These checks hold for both outcomes. A privilege violation returns the same figure
            // as the executed instruction, 28 for MOVES.L with -(A0) in either mode, and MOVES
            // changes no flags.
            EXPECT_EQ(step(), c.figure * 256);
            EXPECT_EQ(dreg(&m68k, 1), c.want_d1);
            EXPECT_EQ(areg(&m68k, 0), c.want_a0);
            EXPECT_EQ(flags(), N | C);
            if (c.length == 0) {
                // Privilege violation: nothing read or written but the exception frame,
                // which stacks the MOVES's own address.
                EXPECT_EQ(accesses_in(0x1000, 0x8000), accesses_t{});
                EXPECT_EQ(guest_pc(&m68k), handler_of(8));
                EXPECT_EQ(stacked().pc, CODE);
                EXPECT_EQ(areg(&m68k, 2), 0x2222u);
                EXPECT_EQ(m68k.usp, a7);
                // The remaining checks describe an executed MOVES: its data accesses, the
                // supervisor A7 and the PC after the instruction. None of them fits a step that
                // ended in the exception handler.
                continue;
            }
            // The complete log must match, pointer read included: the ([0x10,A0],D3.W,4) row first
            // reads 0x5000 at A + 0x10, then the word at 0x5000 + 2 + 4 = 0x5006.
            EXPECT_EQ(accesses, c.want);
            EXPECT_EQ(areg(&m68k, 2), c.want_a2);
            EXPECT_EQ(areg(&m68k, 7), c.want_a7);
            EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
        }
}

} // namespace
