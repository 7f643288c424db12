// The instruction definitions and their expansion into the decoded table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "cpu_table.h"
#include "readcpu.h"
#include "support.h"

namespace {

class Decoder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LogCapture log;
        build_instruction_table();
        build_log = new std::string(log.text());
    }
    static void TearDownTestSuite()
    {
        delete build_log;
        build_log = nullptr;
    }
    static std::string *build_log;
};
std::string *Decoder::build_log = nullptr;

int mnemonic_id(const char *name)
{
    for (int i = 0; mnemonic_names[i].name[0] != '\0'; i++)
        if (std::strcmp(mnemonic_names[i].name, name) == 0)
            return mnemonic_names[i].id;
    return -1;
}

bool is_leader(uint32_t op)
{
    return is_group_leader(instr_table[op]);
}

} // namespace

TEST_F(Decoder, BuildLogsTheGroupCountAndNoDoubleMatch)
{
    EXPECT_EQ(*build_log, "1866 CPU functions\n");
    EXPECT_EQ(cpu_function_count, 1866);
}

TEST_F(Decoder, LeadersPerCpuLevel)
{
    const int expected[5] = {1567, 1577, 1800, 1840, 1866};
    for (int level = 0; level < 5; level++) {
        int n = 0;
        for (uint32_t op = 0; op < 65536; op++)
            if (is_leader(op) && static_cast<int>(instr_table[op].min_cpu_level) <= level)
                n++;
        EXPECT_EQ(n, expected[level]) << "level " << level;
    }
}

TEST_F(Decoder, EveryGroupMemberMatchesItsLeader)
{
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &r = instr_table[op];
        if (r.group_leader == -1)
            continue;
        ASSERT_GE(r.group_leader, 0);
        const instr &l = instr_table[r.group_leader];
        ASSERT_TRUE(is_leader(static_cast<uint32_t>(r.group_leader))) << std::hex << op;
        EXPECT_EQ(r.mnemonic_id, l.mnemonic_id) << std::hex << op;
        EXPECT_EQ(r.size, l.size) << std::hex << op;
        EXPECT_EQ(r.source_mode, l.source_mode) << std::hex << op;
        EXPECT_EQ(r.dest_mode, l.dest_mode) << std::hex << op;
        EXPECT_LT(static_cast<uint32_t>(r.group_leader), op) << std::hex << op;
    }
}

TEST_F(Decoder, MnemonicNames)
{
    int n = 0;
    std::set<int> ids;
    while (mnemonic_names[n].name[0] != '\0') {
        ids.insert(mnemonic_names[n].id);
        n++;
    }
    EXPECT_EQ(n, 119);
    EXPECT_EQ(ids.size(), 119u);   // every id once
    EXPECT_STREQ(mnemonic_text(0), "ILLEGAL");
    EXPECT_STREQ(mnemonic_text(43), "NOP");
    EXPECT_STREQ(mnemonic_text(118), "MMUOP");
}

TEST_F(Decoder, AddressingModeNames)
{
    const char *names[12] = {"Dreg", "Areg", "Aind", "Aipi", "Apdi", "Ad16",
                             "Ad8r", "absw", "absl", "PC16", "PC8r", "Immd"};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(parse_amode_name(names[i]), i) << names[i];
    // Only four characters are compared: the name may run on into a list.
    EXPECT_EQ(parse_amode_name("Areg-Ad16]"), 1);
}

TEST_F(Decoder, UnknownModeNameIsAnInternalError)
{
    EXPECT_EXIT(parse_amode_name("Xreg"), ::testing::ExitedWithCode(1),
                "Internal error; file .*readcpu\\.cpp, line [0-9]+");
}

// Decoded records of single opcodes: the forms the expansion rules single out.
struct decode_case {
    uint32_t opcode;
    const char *mnemonic;
    int size;
    int source_mode, source_value, source_shift, source_kind;
    int dest_mode, dest_value, dest_shift;
    int condition;
    int level;
};

TEST_F(Decoder, DecodedRecords)
{
    const decode_case cases[] = {
        // MOVE.W (d16,A0),D1: destination register in bits 11-9
        {0x3228, "MOVE", 1, Ad16, 0, 0, SK_REG, Dreg, 1, 9, 0, 0},
        // MOVEQ #-128,D0 keeps the immediate as a signed byte
        {0x7080, "MOVE", 2, ImmQ, -128, 0, SK_IMM8, Dreg, 0, 9, 0, 0},
        // ADDQ.W #8,D6: quick value 0 means 8
        {0x5046, "ADD", 1, ImmQ, 8, 9, SK_QUICK, Dreg, 6, 0, 0, 0},
        // MOVEP.W (d16,A0),D0: the Areg field selects (d16,An)
        {0x0108, "MVPMR", 1, Ad16, 0, 0, SK_REG, Dreg, 0, 9, 0, 0},
        // Bcc.B: the I field feeds the immediate, the C field the condition
        {0x6602, "Bcc", 0, ImmQ, 2, 0, SK_IMM8, NoOperand, -1, -1, 6, 0},
        {0x6000, "Bcc", 1, ImmW, -1, -1, SK_REG, NoOperand, -1, -1, 0, 0},
        {0x60FF, "Bcc", 2, ImmL, -1, -1, SK_REG, NoOperand, -1, -1, 0, 0},
        {0x61FE, "BSR", 0, ImmQ, -2, 0, SK_IMM8, NoOperand, -1, -1, 0, 0},
        // DBF D0,#disp
        {0x51C8, "DBcc", 1, Dreg, 0, 0, SK_REG, ImmW, -1, -1, 1, 0},
        // BTST is long on a data register and byte in memory
        {0x0302, "BTST", 2, Dreg, 1, 9, SK_REG, Dreg, 2, 0, 0, 0},
        {0x0310, "BTST", 0, Dreg, 1, 9, SK_REG, Aind, 0, 0, 0, 0},
        {0x083C, "BTST", 0, ImmW, -1, -1, SK_REG, Immd, 4, -1, 0, 0},
        // Shifts: the f field names the direction
        {0xE348, "LSL", 1, ImmQ, 1, 9, SK_QUICK, Dreg, 0, 0, 0, 0},
        {0xE0D0, "ASRW", 1, Aind, 0, 0, SK_REG, NoOperand, -1, -1, 0, 0},
        // RTS has no suffix and counts as long
        {0x4E75, "RTS", 2, NoOperand, -1, -1, SK_REG, NoOperand, -1, -1, 0, 0},
        {0x4E4F, "TRAP", 2, ImmQ, 15, 0, SK_TRAP, NoOperand, -1, -1, 0, 0},
        // TST and CMPI with PC-relative operands need a 68020
        {0x4A7A, "TST", 1, PC16, 2, -1, SK_REG, NoOperand, -1, -1, 0, 2},
        {0x4A48, "TST", 1, Areg, 0, 0, SK_REG, NoOperand, -1, -1, 0, 2},
        {0x4A3C, "TST", 0, Immd, 4, -1, SK_REG, NoOperand, -1, -1, 0, 2},
        {0x4A39, "TST", 0, absl, 1, -1, SK_REG, NoOperand, -1, -1, 0, 0},
        {0x0C3A, "CMP", 0, Immd, -1, -1, SK_REG, PC16, 2, -1, 0, 2},
        {0x0C39, "CMP", 0, Immd, -1, -1, SK_REG, absl, 1, -1, 0, 0},
        // 68010 and 68040 forms
        {0x42C0, "MVSR2", 0, Dreg, 0, 0, SK_REG, NoOperand, -1, -1, 0, 1},
        {0xF620, "MOVE16", 2, Aipi, 0, 0, SK_REG, Aipi, -1, -1, 0, 4},
        {0xF4D8, "CINVA", 2, ImmQ, 3, 6, SK_CACHE, NoOperand, -1, -1, 0, 4},
        // FBcc #K,#1
        {0xF281, "FBcc", 2, ImmQ, 1, 0, SK_FPU_COND, ImmW, -1, -1, 0, 3},
    };
    for (const decode_case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        const instr &r = instr_table[c.opcode];
        EXPECT_EQ(r.mnemonic_id, mnemonic_id(c.mnemonic));
        EXPECT_EQ(static_cast<int>(r.size), c.size);
        EXPECT_EQ(static_cast<int>(r.source_mode), c.source_mode);
        EXPECT_EQ(static_cast<int>(r.dest_mode), c.dest_mode);
        EXPECT_EQ(r.has_source, c.source_mode != NoOperand);
        EXPECT_EQ(r.has_dest, c.dest_mode != NoOperand);
        if (c.source_mode != NoOperand) {
            EXPECT_EQ(static_cast<int8_t>(r.source_value), c.source_value);
            EXPECT_EQ(static_cast<int>(r.source_kind), c.source_kind);
        }
        EXPECT_EQ(r.source_shift, c.source_shift);
        if (c.dest_mode != NoOperand) {
            EXPECT_EQ(static_cast<int8_t>(r.dest_value), c.dest_value);
        }
        EXPECT_EQ(r.dest_shift, c.dest_shift);
        EXPECT_EQ(static_cast<int>(r.condition), c.condition);
        EXPECT_EQ(static_cast<int>(r.min_cpu_level), c.level);
    }
}

TEST_F(Decoder, OpcodesWithoutInstruction)
{
    // ILLEGAL itself, ADDQ.B to an address register, Bcc condition 1 is BSR's,
    // MOVE to an address register as a byte, the size field value 3.
    for (uint32_t op : {0x4AFCu, 0x5208u, 0x1040u, 0x4AC8u, 0xFFFFu, 0xA000u, 0x0EC0u}) {
        SCOPED_TRACE(testing::Message() << std::hex << op);
        EXPECT_EQ(instr_table[op].mnemonic_id, 0);
        EXPECT_EQ(instr_table[op].group_leader, -1);
    }
}

struct group_case {
    uint32_t opcode;
    int leader;   // -1: a leader itself
};

TEST_F(Decoder, Groups)
{
    const group_case cases[] = {
        {0x7000, -1},    {0x7080, 0x7000}, {0x7EFF, 0x7000},   // all MOVEQ share one
        {0x3028, -1},    {0x3E2F, 0x3028},                     // MOVE.W (d16,An),Dn
        {0x3038, -1},    {0x3238, 0x3038},                     // abs.w: no source field
        {0x3039, -1},                                          // abs.l is a group of its own
        {0x6001, -1},    {0x60FE, 0x6001}, {0x6000, -1}, {0x60FF, -1}, {0x6602, 0x6601},
        {0x5040, -1},    {0x5E47, 0x5040},                     // ADDQ.W #j,Dn
        {0x4E40, -1},    {0x4E4F, 0x4E40},                     // TRAP #n
        {0x0108, -1},    {0x0F0F, 0x0108},                     // MOVEP.W (d16,Ay),Dx
    };
    for (const group_case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        EXPECT_EQ(instr_table[c.opcode].group_leader, c.leader);
        EXPECT_NE(instr_table[c.opcode].mnemonic_id, 0);
    }
    int moveq_members = 0;
    for (uint32_t op = 0x7000; op < 0x8000; op++)
        if (instr_table[op].mnemonic_id != 0 && instr_table[op].group_leader == 0x7000)
            moveq_members++;
    EXPECT_EQ(moveq_members, 2047);
}

TEST_F(Decoder, RebuildGivesTheSameTable)
{
    std::vector<instr> before(instr_table, instr_table + 65536);
    parse_instr_definitions();
    merge_shared_handlers();
    EXPECT_EQ(cpu_function_count, 1866);
    EXPECT_EQ(std::memcmp(before.data(), instr_table, 65536 * sizeof(instr)), 0);
}

// Expansion of hand-made definition lists: the error paths the built-in list never takes.
class DefinitionList : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LogCapture log;
        build_instruction_table();   // routes the hooks to the log and the internal-error exit
    }
    void TearDown() override
    {
        parse_instr_definitions();
        merge_shared_handlers();
    }
    static instr_definition fixed(uint32_t bits, const char *text, int level = 0)
    {
        instr_definition d{};
        d.fixed_bits = bits;
        d.fixed_mask = 0xFFFF;
        d.cpu_level = level;
        d.text = text;
        return d;
    }
};

TEST_F(DefinitionList, SecondDefinitionOfAnOpcodeIsLoggedAndWins)
{
    const instr_definition defs[] = {fixed(0x4E71, "NOP"), fixed(0x4E71, "RTS", 1)};
    LogCapture log;
    parse_definition_list(defs, 2);
    EXPECT_EQ(log.text(), "Double match: 4e71: RTS\n");
    EXPECT_EQ(instr_table[0x4E71].mnemonic_id, mnemonic_id("RTS"));
    EXPECT_EQ(instr_table[0x4E71].min_cpu_level, 1u);
    merge_shared_handlers();
    EXPECT_EQ(cpu_function_count, 1);
}

TEST_F(DefinitionList, FieldsExpandFromTheMostSignificantBit)
{
    // 0100 1000 0100 0rrr with a register field: SWAP-like opcodes 0x4840-0x4847.
    instr_definition d = fixed(0x4840, "SWAP.W  Dr");
    d.fixed_mask = 0xFFF8;
    d.field_count = 3;
    d.field_kinds[0] = d.field_kinds[1] = d.field_kinds[2] = FK_REG_r;
    parse_definition_list(&d, 1);
    for (uint32_t r = 0; r < 8; r++) {
        EXPECT_EQ(instr_table[0x4840 + r].source_value, r);
        EXPECT_EQ(instr_table[0x4840 + r].source_shift, 0);
    }
    merge_shared_handlers();
    EXPECT_EQ(cpu_function_count, 1);
    EXPECT_EQ(instr_table[0x4847].group_leader, 0x4840);
}

TEST_F(DefinitionList, MalformedTextsAreInternalErrors)
{
    const char *texts[] = {
        "NOP     #x",           // unknown letter after #
        "NOP     Dq",           // unknown letter after D
        "NOP     Aq",           // unknown letter after A
        "NOP.Q",                // unknown size letter
        "NOPE",                 // unknown mnemonic
        "NOP     s[Breg]",      // unknown mode name
        "NOP     Q",            // unknown operand
        "ASf.W",                // direction letter without an f field
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        instr_definition d = fixed(0x4E71, text);
        EXPECT_EXIT(parse_definition_list(&d, 1), ::testing::ExitedWithCode(1),
                    "Internal error; file .*readcpu\\.cpp, line [0-9]+\n");
    }
}
