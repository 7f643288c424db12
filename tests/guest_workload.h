// Running a C workload image (tests/guest/workload_*.c after guest/workload_start.s) on the
// flat test RAM: loading, the disassembly's symbols and mnemonics, and a bounded run that
// ends at workload_done or at the first exception.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "newcpu.h"
#include "support.h"
#include "flat_ram.h"

namespace guest_workload {

// The memory map of workload_start.s.
constexpr uint32_t ORIGIN = 0x1000;
constexpr uint32_t OUTPUT = 0x40000;
constexpr uint32_t STACK = 0x80000;
// Exception vector n points at TRAPS + 4 * n; nothing else lives there.
constexpr uint32_t TRAPS = 0xF00000;
// Far more instructions than either workload takes: a run that loops ends here.
constexpr uint64_t INSTRUCTION_LIMIT = 20'000'000;

inline std::string guest_file(const std::string &name)
{
    return std::string(ORVO_GUEST_DIR) + "/" + name;
}

inline std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One instruction line of objdump -d: its address and its text from the mnemonic on.
struct dis_line {
    uint32_t address;
    std::string text;
};

struct disassembly {
    std::map<std::string, uint32_t> symbols;
    std::vector<dis_line> lines;
};

inline disassembly read_disassembly(const std::string &path)
{
    disassembly d;
    std::ifstream in(path);
    std::string line;
    static const std::regex symbol(R"(^([0-9a-f]+) <([^>]+)>:$)");
    // "    101c:\t4fef ffcc      \tlea %sp@(-52),%sp"
    static const std::regex insn(R"(^ *([0-9a-f]+):\t[0-9a-f ]+\t(.*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, symbol))
            d.symbols[m[2]] = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
        else if (std::regex_match(line, m, insn))
            d.lines.push_back({static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), m[2]});
    }
    return d;
}

// Lines whose text matches pattern.
inline std::vector<dis_line> matching(const disassembly &d, const std::string &pattern)
{
    std::regex re(pattern);
    std::vector<dis_line> found;
    for (const dis_line &l : d.lines)
        if (std::regex_search(l.text, re))
            found.push_back(l);
    return found;
}

inline std::string line_at(const disassembly &d, uint32_t address)
{
    for (const dis_line &l : d.lines)
        if (l.address == address)
            return l.text;
    return "(no instruction there)";
}

inline uint32_t ram_long(uint32_t a) { return (flat_ram_get_word(a) << 16) | flat_ram_get_word(a + 2); }

inline void ram_put_long(uint32_t a, uint32_t v)
{
    flat_ram_put_word(a, v >> 16);
    flat_ram_put_word(a + 2, v & 0xFFFF);
}

struct run_result {
    bool finished = false;   // reached workload_done
    int vector = -1;         // the exception taken, or -1
    uint32_t fault_pc = 0;   // the PC its frame holds
    uint16_t fault_opcode = 0;
    uint64_t instructions = 0;
};

// Loads image at ORIGIN on a fresh RAM with every vector at its trap address, and runs it on
// cpu_type's table from _start until done, an exception or the instruction limit.
inline run_result run_image(const std::vector<uint8_t> &image, int cpu_type, uint32_t done)
{
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(cpu_type);
    }
    for (size_t i = 0; i < image.size(); i++)
        flat_ram[ORIGIN + i] = image[i];
    for (uint32_t v = 0; v < 256; v++)
        ram_put_long(4 * v, TRAPS + 4 * v);
    for (uint32_t &r : m68k.regs)
        r = 0;
    m68k.cc_flags = m68k.x_flag = 0;
    m68k.vbr = 0;
    m68k.fpcr = m68k.fpsr = m68k.fpiar = 0;
    flat_cpu_set_state(&m68k, 0x2700, 0, STACK);
    flat_cpu_set_pc(&m68k, ORIGIN);

    run_result res;
    LogCapture quiet;   // an illegal instruction logs a line
    while (res.instructions < INSTRUCTION_LIMIT) {
        uint32_t pc = guest_pc(&m68k);
        if (pc == done) {
            res.finished = true;
            break;
        }
        if (pc >= TRAPS && pc < TRAPS + 4 * 256) {
            uint32_t sp = areg(&m68k, 7);
            res.vector = static_cast<int>((pc - TRAPS) / 4);
            res.fault_pc = ram_long(sp + 2);
            res.fault_opcode = static_cast<uint16_t>(flat_ram_get_word(res.fault_pc));
            break;
        }
        flat_cpu_step(&m68k);
        res.instructions++;
    }
    return res;
}

// What a run that did not finish stopped at, for the failure message.
inline std::string describe(const run_result &r, const disassembly &d)
{
    std::ostringstream s;
    s << std::hex;
    if (r.vector >= 0)
        s << "exception vector " << std::dec << r.vector << std::hex << " after " << std::dec
          << r.instructions << std::hex << " instructions, at pc 0x" << r.fault_pc << " opcode 0x"
          << r.fault_opcode << " (" << line_at(d, r.fault_pc) << ")";
    else if (!r.finished)
        s << "no end within " << std::dec << INSTRUCTION_LIMIT << " instructions, pc 0x" << std::hex
          << guest_pc(&m68k);
    return s.str();
}

// The disassembly of workload image name (guest/<name>.dis), read once.
inline const disassembly &workload_disassembly(const std::string &name)
{
    static std::map<std::string, disassembly> read;
    auto found = read.find(name);
    if (found == read.end())
        found = read.emplace(name, read_disassembly(guest_file(name + ".dis"))).first;
    return found->second;
}

// An instruction form an image must hold: a description and a pattern for its text.
struct wanted {
    const char *what;
    const char *pattern;
};

template <size_t N>
inline void expect_instructions(const std::string &name, const wanted (&cases)[N])
{
    const disassembly &d = workload_disassembly(name);
    ASSERT_FALSE(d.lines.empty()) << guest_file(name + ".dis");
    for (const wanted &c : cases)
        EXPECT_FALSE(matching(d, c.pattern).empty()) << "no " << c.what << " (" << c.pattern << ")";
}

// The image starts at ORIGIN with _start, has workload_done, and ends (with room for its
// zeroed data) below the output.
inline void expect_layout(const std::string &name)
{
    const disassembly &d = workload_disassembly(name);
    ASSERT_EQ(d.symbols.count("_start"), 1u);
    EXPECT_EQ(d.symbols.at("_start"), ORIGIN);
    EXPECT_EQ(d.symbols.count("workload_done"), 1u);
    std::vector<uint8_t> image = read_file(guest_file(name + ".bin"));
    ASSERT_FALSE(image.empty());
    EXPECT_LT(ORIGIN + image.size() + 0x1000, OUTPUT);
}

// Runs image name on cpu_type's table to workload_done; answers false (with the failure
// reported) when it does not get there or leaves the stack unbalanced.
inline bool run_workload(const std::string &name, int cpu_type)
{
    const disassembly &d = workload_disassembly(name);
    std::vector<uint8_t> image = read_file(guest_file(name + ".bin"));
    EXPECT_FALSE(image.empty());
    if (image.empty() || d.symbols.count("workload_done") == 0)
        return false;
    run_result r = run_image(image, cpu_type, d.symbols.at("workload_done"));
    EXPECT_TRUE(r.finished) << describe(r, d);
    EXPECT_EQ(areg(&m68k, 7), STACK);
    return r.finished;
}

} // namespace guest_workload
