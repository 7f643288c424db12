// Building the opcode handler table from the op tables.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cpu_table.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "readcpu.h"
#include "support.h"

namespace {

// The tests share global tables and settings. The instruction table is built once for the suite,
// while each test builds the handler table it needs from settings that are put back afterwards.
class HandlerTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Keeps the build's log output out of the test run.
        LogCapture log;
        build_instruction_table();
    }
    void SetUp() override
    {
        // A full copy, since the tests change current_prefs directly; TearDown writes it back so
        // that no setting leaks into another test.
        saved_ = current_prefs;
        current_prefs.cpu_type = 0;
        current_prefs.cpu_compatible = 0;
        current_prefs.cpu_cycle_exact = 0;
        current_prefs.cpu_24bit_addressing = 0;
    }
    void TearDown() override { current_prefs = saved_; }

    // Leaves the result in the global handler_table, which stays in place until the next build,
    // and returns what was logged meanwhile.
    static std::string build(int type, int compatible, int cycle_exact, int addr24)
    {
        current_prefs.cpu_type = type;
        current_prefs.cpu_compatible = compatible;
        current_prefs.cpu_cycle_exact = cycle_exact;
        current_prefs.cpu_24bit_addressing = addr24;
        LogCapture log;
        build_handler_table();
        return log.text();
    }

    prefs_record saved_;
};

struct settings_case {
    int type, compatible, cycle_exact, addr24;
    // Compared with the whole captured text, so any additional log output fails the row.
    const char *log;
};

struct table_case {
    const char *name;
    const op_table_entry *table;
    // The highest min_cpu_level a record of this table may have.
    int level;
    // Counts the records without the terminator.
    int records;
};

} // namespace

TEST_F(HandlerTable, SharedOpcodeCountsPerSetting)
{
    // The count covers the opcodes that borrow their leader's handler, not the leaders themselves.
    // The brackets show the type, the compatible setting and 24-bit addressing, with -1 in the
    // middle when cycle-exact is on, whatever compatible says. The choice among the three 68000
    // tables does not change the count.
    const settings_case cases[] = {
        {0, 0, 0, 1, "Building CPU function table, 44736 opcodes (0 0 1).\n"},
        {0, 1, 0, 0, "Building CPU function table, 44736 opcodes (0 1 0).\n"},
        {0, 1, 1, 1, "Building CPU function table, 44736 opcodes (0 -1 1).\n"},
        {0, 0, 1, 0, "Building CPU function table, 44736 opcodes (0 -1 0).\n"},
        {1, 0, 0, 0, "Building CPU function table, 44778 opcodes (1 0 0).\n"},
        {2, 0, 0, 1, "Building CPU function table, 45674 opcodes (2 0 1).\n"},
        {3, 0, 0, 0, "Building CPU function table, 45954 opcodes (3 0 0).\n"},
        {4, 1, 0, 0, "Building CPU function table, 46416 opcodes (4 1 0).\n"},
        {6, 0, 0, 0, "Building CPU function table, 46416 opcodes (6 0 0).\n"},
    };
    for (const settings_case &c : cases)
        EXPECT_EQ(build(c.type, c.compatible, c.cycle_exact, c.addr24), c.log);
}

TEST_F(HandlerTable, OpTablesHoldExactlyTheLeadersOfTheirLevel)
{
    const table_case tables[] = {
        {"op_table_000", op_table_000, 0, 1567},       {"op_table_010", op_table_010, 1, 1577},
        {"op_table_020", op_table_020, 2, 1800},       {"op_table_020_fpu", op_table_020_fpu, 3, 1840},
        {"op_table_040", op_table_040, 4, 1866},       {"op_table_000_pf", op_table_000_pf, 0, 1567},
        {"op_table_000_ce", op_table_000_ce, 0, 1567},
    };
    for (const table_case &t : tables) {
        SCOPED_TRACE(t.name);
        int n = 0;
        // Below any opcode, so a first record for opcode 0 passes the order check.
        int previous = -1;
        for (const op_table_entry *e = t.table; e->handler != nullptr; e++, n++) {
            const instr &r = instr_table[e->opcode];
            // Strictly rising opcodes also rule out duplicates, so the record count below is a
            // count of distinct leaders.
            EXPECT_GT(static_cast<int>(e->opcode), previous);
            previous = e->opcode;
            EXPECT_EQ(e->extra, 0);
            // -1 marks an opcode that leads its own group; a member holds its leader's opcode
            // here.
            EXPECT_EQ(r.group_leader, -1) << std::hex << e->opcode;
            EXPECT_NE(r.mnemonic_id, 0) << std::hex << e->opcode;
            EXPECT_LE(static_cast<int>(r.min_cpu_level), t.level) << std::hex << e->opcode;
        }
        EXPECT_EQ(n, t.records);
        // n now indexes the terminator, whose other fields must be zero as well as its handler.
        EXPECT_EQ(t.table[n].opcode, 0);
        EXPECT_EQ(t.table[n].extra, 0);
    }
}

TEST_F(HandlerTable, OpcodesLegalPerCpuLevel)
{
    struct legal_case {
        uint32_t opcode;
        bool legal[5];   // 68000, 68010, 68020, 68020+FPU, 68040
    };
    // The rows sit at the borders between models: MOVE CCR starts with the 68010, CAS.B with the
    // 68020, the FPU opcode with type 3 and MOVE16 with the 68040.
    const legal_case cases[] = {
        {0x4AFC, {false, false, false, false, false}},   // ILLEGAL
        {0x5208, {false, false, false, false, false}},   // ADDQ.B #1,A0
        {0xFFFF, {false, false, false, false, false}},
        {0xA000, {false, false, false, false, false}},   // line A
        {0x4A7A, {false, false, true, true, true}},      // TST.W (d16,PC)
        {0x0C3A, {false, false, true, true, true}},      // CMPI.B #,(d16,PC)
        {0x4A48, {false, false, true, true, true}},      // TST.W A0
        {0x42C0, {false, true, true, true, true}},       // MOVE CCR,D0
        {0x4E7A, {false, true, true, true, true}},       // MOVEC
        {0x0AD0, {false, false, true, true, true}},      // CAS.B
        {0xF200, {false, false, false, true, true}},     // FPU
        {0xF620, {false, false, false, false, true}},    // MOVE16
        {0x6000, {true, true, true, true, true}},        // BRA.W
        {0x60FF, {true, true, true, true, true}},        // BRA.L
        {0x7080, {true, true, true, true, true}},        // MOVEQ #-128,D0
        {0x0108, {true, true, true, true, true}},        // MOVEP.W (d16,A0),D0
        {0x4E75, {true, true, true, true, true}},        // RTS
    };
    // The type doubles as the index into legal, so the loop must stop at the array's five entries.
    for (int type = 0; type < 5; type++) {
        build(type, 0, 0, 0);
        for (const legal_case &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu_type " << type << " opcode " << std::hex << c.opcode);
            // An opcode counts as legal when its slot holds something other than the illegal
            // entry.
            EXPECT_EQ(handler_table[c.opcode] != illegal_table_entry, c.legal[type]);
        }
    }
}

TEST_F(HandlerTable, GroupMembersTakeTheLeadersHandler)
{
    // The 68040 table is used because it has a leader for each valid group, so an opcode with a
    // mnemonic must have a real handler here.
    build(4, 0, 0, 0);
    int installed = 0;
    for (const op_table_entry *e = op_table_040; e->handler != nullptr; e++)
        installed++;
    int legal = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &r = instr_table[op];
        // No mnemonic means no instruction, and such a slot must keep the illegal entry.
        if (r.mnemonic_id == 0) {
            EXPECT_EQ(handler_table[op], illegal_table_entry) << std::hex << op;
            continue;
        }
        legal++;
        // A leader stands for itself. The -1 has to be caught before the cast, which would turn it
        // into an index far outside the table.
        uint32_t leader = r.group_leader == -1 ? op : static_cast<uint32_t>(r.group_leader);
        EXPECT_EQ(handler_table[op], handler_table[leader]) << std::hex << op;
        EXPECT_NE(handler_table[op], illegal_table_entry) << std::hex << op;
    }
    // Leaders plus members make up the legal opcodes: 1866 + 46416 = 48282.
    EXPECT_EQ(legal, installed + 46416);
}

TEST_F(HandlerTable, IllegalEntryReturnsFourUnits)
{
    fill_unmapped();
    cpu_regs r{};
    EXPECT_EQ(illegal_table_entry(0x4AFC, &r), 4u);
}

TEST_F(HandlerTable, UnsupportedCpuTypeIsFatal)
{
    // 5 is the gap between the supported types 4 and 6; 7 and -1 lie just beyond the two ends.
    for (int type : {5, 7, -1}) {
        current_prefs.cpu_type = type;
        // The call ends the process, so it runs in a child. The pattern includes the source line
        // in cpu_table.cpp, so an edit there that moves the check needs a new number here.
        EXPECT_EXIT(build_handler_table(), ::testing::ExitedWithCode(1),
                    "no CPU emulation cores available!\nInternal error; file .*cpu_table\\.cpp, line 176\n");
    }
}

TEST_F(HandlerTable, MemberOfAMissingLeaderIsFatal)
{
    // The table is altered inside the child process, so instr_table stays intact for the other
    // tests. Opcode 0x4AFC is given a mnemonic but has no record in an op table, so the member
    // finds no handler to copy.
    EXPECT_EXIT(
        {
            // Point MOVEQ #1,D0 at a leader that no op table holds.
            instr_table[0x7001].group_leader = 0x4AFC;
            instr_table[0x4AFC].mnemonic_id = 30;
            build_handler_table();
        },
        ::testing::ExitedWithCode(1), "Internal error; file .*cpu_table\\.cpp, line 194\n");
}

TEST_F(HandlerTable, ManifestListsEveryLeaderWithItsTables)
{
    // The manifest is produced by the build, so it is looked up in the build directory.
    std::ifstream in(std::string(ORVO_BINARY_DIR) + "/cpu-handlers/op_manifest.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "# leader handler tables figure privileged");
    std::map<uint32_t, std::string> tables_of;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string leader, handler, tables, figure, privileged;
        fields >> leader >> handler >> tables >> figure >> privileged;
        // The last of the five fields is empty if any is missing, so this one check covers the
        // whole line.
        ASSERT_FALSE(privileged.empty()) << line;
        uint32_t op = static_cast<uint32_t>(std::stoul(leader, nullptr, 16));
        EXPECT_EQ(instr_table[op].group_leader, -1) << line;
        EXPECT_NE(instr_table[op].mnemonic_id, 0) << line;
        // A leader has one line per handler; its tables are listed across them.
        tables_of[op] += (tables_of[op].empty() ? "" : ",") + tables;
    }
    // As many leaders as op_table_040 has records: that table holds each leader of the smaller
    // ones too.
    EXPECT_EQ(tables_of.size(), 1866u);
    // The handler lines of a leader come in name order, so the tables are compared as a set.
    auto sorted = [](const std::string &list) {
        // The set puts the names in order and drops repeats, so neither the line order nor a table
        // named twice affects the comparison.
        std::set<std::string> names;
        std::istringstream in(list);
        for (std::string n; std::getline(in, n, ',');)
            names.insert(n);
        return names;
    };
    EXPECT_EQ(sorted(tables_of[0x4E75]), sorted("op_table_000,op_table_010,op_table_020,op_table_020_fpu,"
                                                "op_table_040,op_table_000_pf,op_table_000_ce"));
    // MOVE from CCR starts with the 68010, so the three 68000 tables must be absent.
    EXPECT_EQ(sorted(tables_of[0x42C0]), sorted("op_table_010,op_table_020,op_table_020_fpu,op_table_040"));
    EXPECT_EQ(tables_of[0xF620], "op_table_040");
    // count is used because indexing the map would insert the opcode.
    EXPECT_EQ(tables_of.count(0x4AFC), 0u);
}
