// Running single instructions and short guest programs on the generic handlers of every
// table: flat RAM, vectors that point at one address per vector, the exception frames of the
// 68010-and-up models, and the generator's manifest of every table.
#pragma once
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flat_ram.h"
#include "memory.h"
#include "newcpu.h"
#include "readcpu.h"
#include "support.h"

namespace handler_test {

constexpr uint32_t CODE = 0x1000;
constexpr uint32_t USP = 0x200000;
constexpr uint32_t SSP = 0x300000;

// Condition-code bits of cc_flags.
constexpr uint32_t N = 1u << 31, Z = 1u << 29, V = 1u << 22, C = 1u << 21;
constexpr uint32_t NZVC = N | Z | V | C;

// Every exception vector n points at its own handler address.
inline uint32_t handler_of(int vector) { return 0x10000 + 16 * static_cast<uint32_t>(vector); }

// Guest memory through the banks (put_long, get_byte, ... of memory.h).
inline uint32_t get_long_at(uint32_t a) { return get_long(a); }

inline void fresh_registers()
{
    for (int i = 0; i < 8; i++)
        dreg(&m68k, i) = 0x01010101u * static_cast<uint32_t>(i + 1);
    for (int i = 0; i < 7; i++)
        areg(&m68k, i) = 0x100000u + 0x1000u * static_cast<uint32_t>(i);
    m68k.vbr = 0;
    m68k.cc_flags = m68k.x_flag = 0;
}

// A fresh machine of the given cpu_type in supervisor mode (SR 0x2700) on the SSP.
inline void machine(int cpu, uint32_t sr = 0x2700)
{
    {
        LogCapture quiet;
        flat_ram_install();
        flat_cpu_setup(cpu);
    }
    for (int v = 0; v < 256; v++)
        put_long(4 * static_cast<uint32_t>(v), handler_of(v));
    fresh_registers();
    flat_cpu_set_state(&m68k, sr, USP, SSP);
}

// Puts the instruction words at `at` and points the CPU there.
template <class Words> inline void code_at(uint32_t at, const Words &words)
{
    uint32_t a = at;
    for (uint16_t w : words) {
        flat_ram_put_word(a, w);
        a += 2;
    }
    flat_cpu_set_pc(&m68k, at);
}
inline void code_at(uint32_t at, std::initializer_list<uint16_t> words)
{
    code_at<std::initializer_list<uint16_t>>(at, words);
}
inline void code(std::initializer_list<uint16_t> words) { code_at(CODE, words); }
inline void code(const std::vector<uint16_t> &words) { code_at(CODE, words); }

// Runs one instruction; the log (illegal-instruction messages) is kept out of the output.
inline uint32_t step()
{
    LogCapture quiet;
    return flat_cpu_step(&m68k);
}

// The frame that the 68010-and-up models stack: SR, PC, format/vector word, and for
// formats 2 the instruction address.
struct frame {
    uint32_t sr, pc, format, third;
};
inline frame stacked()
{
    uint32_t sp = areg(&m68k, 7);
    return {flat_ram_get_word(sp), get_long_at(sp + 2), flat_ram_get_word(sp + 6), get_long_at(sp + 8)};
}

// Every data access of a handler, in order, through a bank that logs and then passes it on
// to the flat RAM (instruction words are read through pc_host and do not show).
struct bank_access {
    char kind;   // 'r' or 'w'
    int size;    // 1, 2 or 4
    uint32_t addr, value;
    bool operator==(const bank_access &o) const
    {
        return kind == o.kind && size == o.size && addr == o.addr && value == o.value;
    }
};
inline std::ostream &operator<<(std::ostream &os, const bank_access &a)
{
    return os << a.kind << a.size << "@" << std::hex << a.addr << "=" << a.value << std::dec;
}
inline std::vector<bank_access> accesses;
// While set, told of every access the logging bank logs, as it happens.
inline void (*access_observer)(char kind, uint32_t addr);
inline void log_access(const bank_access &a)
{
    accesses.push_back(a);
    if (access_observer != nullptr)
        access_observer(a.kind, a.addr);
}
inline mem_bank *logged_bank;
inline mem_bank logging_bank;
inline uint32_t logging_lget(uint32_t a)
{
    uint32_t v = logged_bank->lget(a);
    log_access({'r', 4, a, v});
    return v;
}
inline uint32_t logging_wget(uint32_t a)
{
    uint32_t v = logged_bank->wget(a);
    log_access({'r', 2, a, v});
    return v;
}
inline uint32_t logging_bget(uint32_t a)
{
    uint32_t v = logged_bank->bget(a);
    log_access({'r', 1, a, v});
    return v;
}
inline void logging_lput(uint32_t a, uint32_t v)
{
    log_access({'w', 4, a, v});
    logged_bank->lput(a, v);
}
inline void logging_wput(uint32_t a, uint32_t v)
{
    log_access({'w', 2, a, v & 0xFFFF});
    logged_bank->wput(a, v);
}
inline void logging_bput(uint32_t a, uint32_t v)
{
    log_access({'w', 1, a, v & 0xFF});
    logged_bank->bput(a, v);
}
// Puts the logging bank over the whole bank table of a fresh machine and clears the log.
inline void log_accesses()
{
    if (bank_table[0] != &logging_bank) {
        logged_bank = bank_table[0];
        logging_bank = *logged_bank;
        logging_bank.lget = logging_lget;
        logging_bank.wget = logging_wget;
        logging_bank.bget = logging_bget;
        logging_bank.lput = logging_lput;
        logging_bank.wput = logging_wput;
        logging_bank.bput = logging_bput;
        fill_bank_table(&logging_bank);
    }
    accesses.clear();
}
// The accesses inside [from, to).
inline std::vector<bank_access> accesses_in(uint32_t from, uint32_t to)
{
    std::vector<bank_access> out;
    for (const bank_access &a : accesses)
        if (a.addr >= from && a.addr < to)
            out.push_back(a);
    return out;
}

inline uint32_t flags() { return m68k.cc_flags & NZVC; }
inline uint32_t x_bit() { return (m68k.x_flag >> 21) & 1; }

// The generator's manifest: per (table, leader) the handler name, figure and privilege.
struct manifest_entry {
    std::string handler;
    int figure;       // -1 where the manifest has none
    int privileged;
};
using manifest_map = std::map<std::pair<std::string, uint32_t>, manifest_entry>;

inline const manifest_map &manifest()
{
    static manifest_map m;
    if (!m.empty())
        return m;
    std::ifstream in(std::string(ORVO_BINARY_DIR) + "/cpu-handlers/op_manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string leader, handler, tables, figure, priv;
        s >> leader >> handler >> tables >> figure >> priv;
        std::istringstream t(tables);
        std::string name;
        while (std::getline(t, name, ','))
            m[{name, static_cast<uint32_t>(std::stoul(leader, nullptr, 16))}] = {
                handler, figure == "-" ? -1 : std::stoi(figure), priv == "-" ? -1 : std::stoi(priv)};
    }
    return m;
}

inline const manifest_entry *manifest_find(const char *table, uint32_t leader)
{
    auto it = manifest().find({table, leader});
    return it == manifest().end() ? nullptr : &it->second;
}

inline uint32_t leader_of(uint32_t op)
{
    const instr &rec = instr_table[op];
    return rec.group_leader == -1 ? op : static_cast<uint32_t>(rec.group_leader);
}

// Records of an op table up to its all-zero closing record.
inline int record_count(const op_table_entry *t)
{
    int n = 0;
    while (t[n].handler != nullptr || t[n].opcode != 0 || t[n].extra != 0)
        n++;
    return n;
}

// A guest image assembled at build time and the addresses of its labels, as the
// assembler's listing gives them.
struct guest_image {
    std::string bytes;
    std::map<std::string, uint32_t> labels;
};
inline guest_image load_guest_image(const std::string &name)
{
    guest_image g;
    std::ifstream bin(std::string(ORVO_GUEST_DIR) + "/" + name + ".bin", std::ios::binary);
    g.bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
    std::ifstream dis(std::string(ORVO_GUEST_DIR) + "/" + name + ".dis");
    std::regex label("^([0-9a-f]+) <([A-Za-z_0-9]+)>:");
    std::string line;
    std::smatch m;
    while (std::getline(dis, line))
        if (std::regex_search(line, m, label))
            g.labels[m[2]] = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    return g;
}
inline void copy_to_guest(const guest_image &g, uint32_t org)
{
    for (size_t i = 0; i < g.bytes.size(); i++)
        put_byte(org + static_cast<uint32_t>(i), static_cast<uint8_t>(g.bytes[i]));
}

} // namespace handler_test
