// Disassembler, condition tests and register dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "byteorder.h"
#include "cpu-handlers/cc.h"
#include "cpu_table.h"
#include "disasm.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "readcpu.h"
#include "support.h"

namespace {

// 64 KB of guest RAM at address 0; every other bank reads 0.
uint8_t ram[65536 + HOST_BLOCK_GUARD];

// Addresses are masked to 16 bits, so 0x12345 reaches offset 0x2345. Only the start address wraps:
// a longword at 0xFFFE takes its last two bytes from beyond the 64 KB, not from address 0.
uint32_t ram_lget(uint32_t a) { return get_be32(ram + (a & 0xFFFF)); }
uint32_t ram_wget(uint32_t a) { return get_be16(ram + (a & 0xFFFF)); }
uint32_t ram_bget(uint32_t a) { return ram[a & 0xFFFF]; }
void ram_lput(uint32_t a, uint32_t v) { put_be32(ram + (a & 0xFFFF), v); }
void ram_wput(uint32_t a, uint32_t v) { put_be16(ram + (a & 0xFFFF), v); }
void ram_bput(uint32_t a, uint32_t v) { ram[a & 0xFFFF] = static_cast<uint8_t>(v); }
uint8_t *ram_xlate(uint32_t a) { return ram + (a & 0xFFFF); }
int ram_check(uint32_t, uint32_t) { return 1; }

// An unmapped address reads as 0, drops writes, has no host pointer and fails the range check, so
// one getter and one putter can serve all three access sizes.
uint32_t none_get(uint32_t) { return 0; }
void none_put(uint32_t, uint32_t) {}
uint8_t *none_xlate(uint32_t) { return nullptr; }
int none_check(uint32_t, uint32_t) { return 0; }

// The initialisers are positional: long, word and byte reads, then writes in the same order. The
// getters share one signature, so the compiler would not notice a swapped pair.
mem_bank ram_bank = {ram_lget, ram_wget, ram_bget, ram_lput, ram_wput, ram_bput,
                     ram_xlate, ram_check, ram, nullptr};
mem_bank none_bank = {none_get, none_get, none_get, none_put, none_put, none_put,
                      none_xlate, none_check, nullptr, nullptr};

// This must equal the address the assembler gave the fixture's first instruction;
// InstructionLengthsAgreeWithTheAssembler checks that.
const uint32_t fixture_org = 0x1000;

// A listing line: address, the instruction's words, padding up to five words, the text.
std::string listing_line(uint32_t addr, std::initializer_list<uint32_t> words, const std::string &text)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x ", addr);
    std::string line = buf;
    for (uint32_t w : words) {
        std::snprintf(buf, sizeof buf, "%04x ", w);
        line += buf;
    }
    // One word leaves four blank groups, so the text starts at column 34 (9 + 5 * 5). With six
    // words the loop does not run and the text follows directly.
    for (size_t n = words.size(); n < 5; n++)
        line += "     ";
    return line + text + "\n";
}

// A file that cannot be opened gives an empty string, not an error, which is why the callers test
// for emptiness.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Captures what a function prints to a stream.
template <typename F> std::string printed(F f)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *s = open_memstream(&data, &size);
    f(s);
    // The stream must be closed before data and size are read, because open_memstream only settles
    // them on a flush or close. The buffer is then the caller's to free.
    std::fclose(s);
    std::string text(data, size);
    std::free(data);
    return text;
}

// The tests work on the global CPU state, preferences and bank table. Each one starts from the
// state SetUp builds, and the expected texts below depend on its register values.
class Disasm : public ::testing::Test {
protected:
    // The decoded instruction table is built once for the whole suite, so a test that replaces
    // instr_table has to put it back.
    static void SetUpTestSuite()
    {
        LogCapture log;
        build_instruction_table();
    }

    void SetUp() override
    {
        saved_prefs_ = current_prefs;
        saved_regs_ = m68k;
        // The fill has to come before the mapping, since it covers every slot and would otherwise
        // remove the RAM from slot 0.
        fill_bank_table(&none_bank);
        map_bank_slot(0, &ram_bank);
        std::memset(ram, 0, sizeof ram);
        set_cpu(1, 0);
        m68k = cpu_regs{};
        for (int n = 0; n < 8; n++) {
            // Dn becomes n * 0x00010002, so D1 is 0x00010002 and D7 is 0x0007000e. The low word
            // differs from the whole register except in D0, which lets a test tell a word index
            // from a long one.
            dreg(&m68k, n) = 0x00010000u * n + 2u * n;
            areg(&m68k, n) = 0x2000u + 0x100u * n;
        }
        // Replaces the 0x2700 set by the loop with a value that the dump tests can recognise when
        // it turns up in USP, ISP or MSP.
        areg(&m68k, 7) = 0x8000;
        m68k.cc_flags = FLAG_Z;
        m68k.pc = fixture_org;
        m68k.pc_host = m68k.pc_host_base = ram + fixture_org;
    }

    // The bank table is not saved but emptied. The handler table is left as the test made it, and
    // the next SetUp rebuilds it through set_cpu.
    void TearDown() override
    {
        current_prefs = saved_prefs_;
        m68k = saved_regs_;
        fill_bank_table(nullptr);
    }

    // The preferences must be written before the handler table is built from them. Tests that need
    // another CPU call this again after SetUp, which has chosen type 1.
    static void set_cpu(int type, int compatible)
    {
        current_prefs.cpu_type = type;
        current_prefs.cpu_compatible = compatible;
        current_prefs.cpu_cycle_exact = 0;
        current_prefs.cpu_24bit_addressing = 0;
        LogCapture log;
        build_handler_table();
    }

    // The address is not masked here, unlike in the bank functions, so the words must lie inside
    // ram.
    static void put_words(uint32_t addr, std::initializer_list<uint32_t> words)
    {
        for (uint32_t w : words) {
            put_be16(ram + addr, w);
            addr += 2;
        }
    }

    static std::string line_at(uint32_t addr, uint32_t *next = nullptr)
    {
        return printed([&](FILE *s) { disasm_lines(s, addr, next, 1); });
    }

    // Returns the address just past the image, which the callers use as the end of the listing.
    static uint32_t load_fixture()
    {
        std::string image = read_file(std::string(ORVO_GUEST_DIR) + "/disasm_fixture.bin");
        EXPECT_FALSE(image.empty());
        EXPECT_LT(image.size(), sizeof ram - fixture_org);
        std::memcpy(ram + fixture_org, image.data(), image.size());
        return fixture_org + static_cast<uint32_t>(image.size());
    }

    // Instruction addresses as the assembler's own disassembly lists them.
    static std::vector<uint32_t> fixture_addresses()
    {
        std::ifstream in(std::string(ORVO_GUEST_DIR) + "/disasm_fixture.dis");
        // Only instruction lines have a colon and a tab straight after the hex digits. A label
        // line such as "00001000 <name>:" does not match and is skipped.
        std::regex insn("^ *([0-9a-f]+):\t");
        std::vector<uint32_t> out;
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, insn))
                out.push_back(static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)));
        return out;
    }

    prefs_record saved_prefs_;
    cpu_regs saved_regs_;
};

} // namespace

TEST_F(Disasm, FixtureMatchesTheGoldenListing)
{
    uint32_t end = load_fixture();
    // Each call prints one instruction and stores the following address in addr, so one wrong
    // length shifts all the lines after it.
    std::string listing = printed([&](FILE *s) {
        uint32_t addr = fixture_org;
        while (addr < end)
            disasm_lines(s, addr, &addr, 1);
    });
    std::string golden = read_file(std::string(ORVO_TEST_DATA) + "/disasm_fixture.txt");
    if (listing != golden) {
        // Left for review next to the build.
        std::ofstream(std::string(ORVO_BINARY_DIR) + "/disasm_fixture.actual.txt") << listing;
    }
    // Checked only after the listing is written out, so a missing golden file still leaves the
    // actual listing behind.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(listing, golden);
}

TEST_F(Disasm, InstructionLengthsAgreeWithTheAssembler)
{
    uint32_t end = load_fixture();
    std::vector<uint32_t> addrs = fixture_addresses();
    // Stops here if the address list was not found or not parsed; front() needs a non-empty list,
    // and the loop would otherwise check next to nothing.
    ASSERT_GT(addrs.size(), 150u);
    EXPECT_EQ(addrs.front(), fixture_org);
    // The end address serves as the successor of the last instruction. It is not an instruction
    // itself, hence the size minus one in the count further down.
    addrs.push_back(end);
    for (size_t i = 0; i + 1 < addrs.size(); i++) {
        char words[DISASM_WORDS_SIZE];
        char text[DISASM_TEXT_SIZE];
        uint32_t next = 0;
        disasm_to_fields(words, text, addrs[i], &next);
        EXPECT_EQ(next, addrs[i + 1]) << std::hex << addrs[i] << ": " << text;
        // Each two-byte word prints as four digits and a space, so a four-byte instruction gives
        // 10 characters.
        EXPECT_EQ(std::strlen(words), 5 * (next - addrs[i]) / 2) << std::hex << addrs[i];
    }
    // Counting several instructions at once ends at the same place.
    uint32_t next = 0;
    printed([&](FILE *s) { disasm_lines(s, fixture_org, &next, static_cast<int>(addrs.size() - 1)); });
    EXPECT_EQ(next, end);
}

// The displacement is printed raw but added sign-extended: 0x2000 - 2 = 0x1ffe. The final offset
// check relies on unsigned wrap-around, as 0x104 - 0x1000 is 0xfffff104.
TEST_F(Disasm, ToFieldsSplitsWordsAndText)
{
    put_words(0x100, {0x3228, 0xfffe});   // MOVE.W (-2,A0),D1
    char words[DISASM_WORDS_SIZE];
    char text[DISASM_TEXT_SIZE];
    uint32_t next = 0;
    disasm_to_fields(words, text, 0x100, &next);
    EXPECT_STREQ(words, "3228 fffe ");
    EXPECT_STREQ(text, "MOVE.W (A0,$fffe) == $00001ffe,D1");
    EXPECT_EQ(next, 0x104u);
    // Without a words buffer and a next pointer.
    disasm_to_fields(nullptr, text, 0x100, nullptr);
    EXPECT_STREQ(text, "MOVE.W (A0,$fffe) == $00001ffe,D1");
    // Reads are relative to the guest PC.
    EXPECT_EQ(disasm_offset, 0x104u - fixture_org);
}

// The target is the instruction's address plus 2 plus the signed displacement: 0x200 + 2 + 4 =
// 0x206, while 0xFE is -2 and leads back to 0x200. BSR has no condition, so its line ends without
// a verdict.
TEST_F(Disasm, BranchConditionsOnTheLiveFlags)
{
    struct branch_case {
        uint32_t opcode;
        uint32_t flags;
        const char *line;
    };
    const branch_case cases[] = {
        {0x6604, 0, "BNE.B #$00000004 == 00000206 (TRUE)"},
        {0x6604, FLAG_Z, "BNE.B #$00000004 == 00000206 (FALSE)"},
        {0x6004, FLAG_NZVC, "BT.B #$00000004 == 00000206 (TRUE)"},
        {0x60FE, 0, "BT.B #$fffffffe == 00000200 (TRUE)"},
        {0x6D04, FLAG_N, "BLT.B #$00000004 == 00000206 (TRUE)"},
        {0x6D04, FLAG_N | FLAG_V, "BLT.B #$00000004 == 00000206 (FALSE)"},
        {0x6104, 0, "BSR.B #$00000004 == 00000206"},
    };
    for (const branch_case &c : cases) {
        put_words(0x200, {c.opcode});
        m68k.cc_flags = c.flags;
        EXPECT_EQ(line_at(0x200), listing_line(0x200, {c.opcode}, c.line));
    }
}

// The position in the outcome string is the condition number. Conditions come in pairs where the
// odd one negates the even one, so each string is made of TF and FT pairs; with only C set, 2 and
// 4 fail while 3 and 5 hold.
TEST_F(Disasm, ConditionTests)
{
    // Flags as N Z V C; the expected outcome of conditions 0-15 for each.
    struct flags_case {
        uint32_t flags;
        const char *outcome;   // one character per condition, T or F
    };
    const flags_case cases[] = {
        {0, "TFTFTFTFTFTFTFTF"},
        {FLAG_Z, "TFFTTFFTTFTFTFFT"},
        {FLAG_C, "TFFTFTTFTFTFTFTF"},
        {FLAG_N, "TFTFTFTFTFFTFTFT"},
        {FLAG_V, "TFTFTFTFFTTFFTFT"},
        {FLAG_N | FLAG_V, "TFTFTFTFFTFTTFTF"},
        {FLAG_N | FLAG_V | FLAG_Z, "TFFTTFFTFTFTTFFT"},
        {FLAG_NZVC, "TFFTFTFTFTFTTFFT"},
        {~FLAG_NZVC, "TFTFTFTFTFTFTFTF"},   // other bits do not count
    };
    for (const flags_case &c : cases)
        for (int cond = 0; cond < 16; cond++)
            EXPECT_EQ(cc_test(c.flags, cond), c.outcome[cond] == 'T')
                << std::hex << c.flags << " condition " << std::dec << cond;
}

TEST_F(Disasm, ExtensionFormatsOf68020)
{
    // Index scaling and the full extension format do not exist on the 68000 and 68010, so the type
    // from SetUp will not do.
    set_cpu(2, 0);
    // Longwords for the memory-indirect forms.
    put_be32(ram + 0x2010, 0x00003000);
    // Post-indexing adds the index after the fetch: the longword at 0x2000 + 0x20 is 0x4000, plus
    // D1.W = 2 gives 0x4002. The pre-indexed case fetches 0x3000 from 0x2010 and adds 0x20, giving
    // 0x3020.
    put_be32(ram + 0x2020, 0x00004000);
    struct format_case {
        // The words stay valid as long as the cases array, because brace initialisation extends
        // the lifetime of each list's backing array.
        std::initializer_list<uint32_t> words;
        const char *text;
    };
    const format_case cases[] = {
        // Brief format with scale and a negative displacement.
        {{0x3030, 0x1cfc}, "MOVE.W (A0, D1.L*4, $fffffffc) == $00042004,D0"},
        // Full format, long base displacement, pre-indexed with a long outer displacement:
        // six words, printed without padding.
        {{0x2030, 0x0933, 0x0000, 0x0010, 0x0000, 0x0020},
         "MOVE.L (A0, D0.L*1+16)+32 == $00003020,D0"},
        // Base suppressed, word displacement, no memory indirection.
        {{0x3030, 0x19a0, 0x1000}, "MOVE.W (D1.L*1+4096)+0 == $00011002,D0"},
        // Post-indexed with a null outer displacement.
        {{0x3030, 0x1125, 0x0020}, "MOVE.W (A0, D1.W*1+32)+0 == $00004002,D0"},
        // PC-relative full format: the extension word's address is the base.
        {{0x303b, 0x0120, 0x0010}, "MOVE.W (PC, D0.W*1+16)+0 == $00000312,D0"},
        // Brief PC-relative.
        {{0x303b, 0x1004}, "MOVE.W (PC, D1.W*1, $04) == $00000308,D0"},
    };
    // With the instruction at 0x300 the PC base is the extension word at 0x302: 0x302 + 0x10 =
    // 0x312 in full format, and 0x302 + 2 + 4 = 0x308 in brief format.
    for (const format_case &c : cases) {
        put_words(0x300, c.words);
        uint32_t next = 0;
        EXPECT_EQ(line_at(0x300, &next), listing_line(0x300, c.words, c.text));
        EXPECT_EQ(next, 0x300 + 2 * c.words.size());
    }
}

TEST_F(Disasm, OperandToBufferOrStream)
{
    put_words(0x400, {0x1234, 0xfff0});
    m68k.pc = 0x400;
    m68k.pc_host = m68k.pc_host_base = ram + 0x400;

    // The field is a register number or a quick value, depending on the mode. The immediate modes
    // return their value, sign-extended for ImmQ; the other modes listed here return 0.
    struct operand_case {
        uint32_t field;
        int mode;
        int size;
        const char *text;
        uint32_t value;
    };
    const operand_case cases[] = {
        {3, Dreg, 1, "D3", 0},
        {2, Apdi, 1, "-(A2)", 0},
        {0, ImmQ, 2, "#$00000000", 0},
        {0xFF, ImmQ, 2, "#$ffffffff", 0xFFFFFFFF},
        {0x80, ImmQ, 2, "#$ffffff80", 0xFFFFFF80},
        {0, ImmW, 1, "#$1234", 0x1234},
        {0, ImmB, 0, "#$34", 0x34},
        {0, Immd, 0, "#$34", 0x34},
        {0, ImmL, 2, "#$1234fff0", 0x1234FFF0},
        {0, absw, 1, "$00001234", 0},
        {0, PC16, 1, "(PC,$1234) == $00001634", 0},
        {0, NoOperand, 1, "", 0},
    };
    for (const operand_case &c : cases) {
        SCOPED_TRACE(c.text);
        // Reading an extension word advances the offset, so it is reset before each call to make
        // both forms read from 0x400 again.
        disasm_offset = 0;
        // The text already in the buffer proves that the operand is appended, not written over it.
        char buf[DISASM_TEXT_SIZE] = "x:";
        EXPECT_EQ(disasm_operand(nullptr, 0, c.field, c.mode, c.size, buf), c.value);
        EXPECT_EQ(std::string(buf), std::string("x:") + c.text);
        disasm_offset = 0;
        std::string out = printed([&](FILE *s) { disasm_operand(s, 0, c.field, c.mode, c.size, nullptr); });
        EXPECT_EQ(out, c.text);
    }
    // ImmW returns the displacement sign-extended.
    put_words(0x400, {0xfffe});
    disasm_offset = 0;
    char buf[DISASM_TEXT_SIZE] = "";
    EXPECT_EQ(disasm_operand(nullptr, 0, 0, ImmW, 1, buf), 0xFFFFFFFEu);
    EXPECT_EQ(disasm_offset, 2u);
}

TEST_F(Disasm, OperandTextIsCutToTheBuffer)
{
    put_words(0x400, {0xfffe});
    m68k.pc = 0x400;
    disasm_offset = 0;
    char buf[DISASM_TEXT_SIZE];
    // Leaves room for nine characters and the terminator. The full operand text goes on after
    // "(A0,$fffe", which is exactly nine characters, so the rest must be dropped.
    std::memset(buf, 'x', sizeof buf - 10);
    buf[sizeof buf - 10] = '\0';
    disasm_operand(nullptr, 0, 0, Ad16, 1, buf);
    EXPECT_EQ(std::strlen(buf), sizeof buf - 1);
    EXPECT_EQ(std::string(buf + sizeof buf - 10), "(A0,$fffe");
    // A full buffer stays as it is.
    disasm_operand(nullptr, 0, 0, Dreg, 1, buf);
    EXPECT_EQ(std::strlen(buf), sizeof buf - 1);
}

// Dumping has a side effect: in user mode A7 is stored in usp first, so the 0x1234 set here gives
// way to 0x8000 while isp and msp keep their values.
TEST_F(Disasm, DumpOn68000InUserMode)
{
    put_words(fixture_org, {0x4e75});
    m68k.s = 0;
    m68k.usp = 0x1234;
    m68k.isp = 0x5000;
    m68k.msp = 0x6000;
    m68k.vbr = 0x100;
    m68k.t1 = 1;
    m68k.x_flag = FLAG_X;
    m68k.cc_flags = FLAG_N | FLAG_C;
    m68k.imask = 3;
    set_cpu(0, 0);
    uint32_t next = 0;
    std::string dump = printed([&](FILE *s) { dump_registers(s, &next); });
    EXPECT_EQ(dump,
              "D0: 00000000 D1: 00010002 D2: 00020004 D3: 00030006 \n"
              "D4: 00040008 D5: 0005000a D6: 0006000c D7: 0007000e \n"
              "A0: 00002000 A1: 00002100 A2: 00002200 A3: 00002300 \n"
              "A4: 00002400 A5: 00002500 A6: 00002600 A7: 00008000 \n"
              "USP=00008000 ISP=00005000 MSP=00006000 VBR=00000100\n"
              "T=10 S=0 M=0 X=1 N=1 Z=0 V=0 C=1 IMASK=3\n"
              "00001000 4e75                     RTS.L \n"
              "next PC: 00001002\n");
    EXPECT_EQ(next, 0x1002u);
    EXPECT_EQ(m68k.usp, 0x8000u);
}

// With both S and M set, A7 goes to MSP. Z=1 comes from the flags set in SetUp, and the null next
// pointer means that no "next PC" line is printed.
TEST_F(Disasm, DumpOn68020WithFpuAndPrefetch)
{
    put_words(fixture_org, {0x7001});
    m68k.s = 1;
    m68k.m = 1;
    m68k.fp_regs[0] = 1.5;
    m68k.fp_regs[7] = -2.0;
    m68k.fpu_last_result = 1.0;   // as after a reset: no condition bit
    m68k.prefetch_ext = 0x4e71;
    m68k.prefetch_op = 0x4e75;
    set_cpu(3, 1);
    std::string dump = printed([&](FILE *s) { dump_registers(s, nullptr); });
    EXPECT_NE(dump.find("USP=00000000 ISP=00000000 MSP=00008000 VBR=00000000\n"
                        "T=00 S=1 M=1 X=0 N=0 Z=1 V=0 C=0 IMASK=0\n"
                        "FP0: 1.5 FP1: 0 FP2: 0 FP3: 0 \n"
                        "FP4: 0 FP5: 0 FP6: 0 FP7: -2 \n"
                        "N=0 Z=0 I=0 NAN=0\n"
                        "prefetch 4e71 (NOP) 4e75 (RTS)\n"
                        "00001000 7001                     MOVE.L #$00000001,D0\n"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("next PC"), std::string::npos);
}

TEST_F(Disasm, DumpBeforeTheCpuSetUpDecodesTheInstructionSetFirst)
{
    // As before cpu_init: no decoded instruction table yet, with the compatible setting on.
    instr *built = instr_table;
    // The preferences are then set directly, not through set_cpu, which would build the handler
    // table while there is no instruction table.
    instr_table = nullptr;
    current_prefs.cpu_type = 0;
    current_prefs.cpu_compatible = 1;
    m68k.prefetch_ext = 0x4e71;
    m68k.prefetch_op = 0x4e75;
    std::string dump = printed([&](FILE *s) { dump_registers(s, nullptr); });
    EXPECT_NE(dump.find("prefetch 4e71 (NOP) 4e75 (RTS)\n"), std::string::npos) << dump;
    EXPECT_NE(instr_table, nullptr);
    // The dump allocated this table, so it is freed before the suite's own one returns; in the
    // other order the shared table would be freed. The checks above are EXPECTs so that a failure
    // still reaches this restore.
    std::free(instr_table);
    instr_table = built;
}

TEST_F(Disasm, DumpInSupervisorModeCopiesA7ToIsp)
{
    m68k.s = 1;
    m68k.m = 0;
    set_cpu(0, 0);
    // Only the side effect matters here, so the text is dropped. With S set and M clear A7 goes to
    // ISP, and usp keeps the zero from SetUp.
    printed([&](FILE *s) { dump_registers(s, nullptr); });
    EXPECT_EQ(m68k.isp, 0x8000u);
    EXPECT_EQ(m68k.usp, 0u);
}
