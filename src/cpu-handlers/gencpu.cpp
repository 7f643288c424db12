// Handler generator: expands the shared instruction definitions and writes the handler
// families and the seven op tables into the build tree.
//
//   gencpu <output directory> [--complete=<table>[,<table>...]]
//
// Every group leader of a table gets the handler its family's back end writes; a leader that
// no back end covers yet gets insn_placeholder, which raises the illegal-instruction
// exception. The generic family may have none; a table named in --complete must have no
// placeholder left. The generator checks
// the decoder's counts and every table's record count and fails (exit 1) when one is off.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gen_backend.h"
#include "readcpu.h"

namespace {

// A back end for one family of handlers. It answers false for a leader it does not cover
// (yet); that leader keeps the placeholder. Later work adds one back end per instruction class.
struct family_backend {
    const char *family;   // "generic", "pf" or "ce"
    bool (*write)(uint32_t opcode, const instr &rec, int level, handler_code &out);
};

const family_backend backends[] = {
    {"generic", generic_write},
    {"generic", fpu_write},
    {"pf", prefetch_write},
    {"ce", cycle_exact_write},
};

struct table_info {
    const char *name;
    int level;            // minimum CPU level of the leaders it holds (= cpu_type it serves)
    const char *family;
    int records;          // expected number of records, the closing one not counted
    int shared;           // expected number of opcodes that share a leader's handler
};

const table_info tables[] = {
    {"op_table_000", 0, "generic", 1567, 44736},
    {"op_table_010", 1, "generic", 1577, 44778},
    {"op_table_020", 2, "generic", 1800, 45674},
    {"op_table_020_fpu", 3, "generic", 1840, 45954},
    {"op_table_040", 4, "generic", 1866, 46416},
    {"op_table_000_pf", 0, "pf", 1567, 44736},
    {"op_table_000_ce", 0, "ce", 1567, 44736},
};

const int expected_leaders = 1866;
// The generic family, and its full-extension forms (BFINS's
// indexed form, which belongs with the other bit-field handlers, not counted).
const int expected_generic_handlers = 2141;
const int expected_full_extension = 284;
const int expected_leaders_per_level[5] = {1567, 1577, 1800, 1840, 1866};
// The cycle-exact family in three counts: the handlers of opcode lines 0 to 4 that write words
// or longs, the other handlers that write memory, and those that write none (BSR with the
// displacement byte 0xFF among them: it faults before its pushes).
const int expected_cycle_exact_handlers = 704;
const int expected_cycle_exact_line_0_4_writes = 328;
const int expected_cycle_exact_other_writes = 535;

const char *const placeholder_name = "insn_placeholder";

int failures = 0;

void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::fputs("gencpu: ", stderr);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    failures++;
}

// One emitted handler function.
struct handler_fn {
    std::string name;
    handler_code code;
    uint32_t leader;
    std::vector<std::string> tables;
};

bool is_cycle_exact(const handler_fn &fn)
{
    return fn.name.size() > 3 && fn.name.compare(fn.name.size() - 3, 3, "_ce") == 0;
}

// Asks the back ends of the family for a leader's handler.
bool backend_code(const char *family, uint32_t opcode, int level, handler_code &out)
{
    for (const family_backend &b : backends) {
        if (b.family == nullptr || std::strcmp(b.family, family) != 0)
            continue;
        if (b.write(opcode, instr_table[opcode], level, out))
            return true;
    }
    return false;
}

std::string handler_name(uint32_t opcode, const char *family, int level)
{
    char buf[32];
    if (std::strcmp(family, "generic") == 0)
        std::snprintf(buf, sizeof buf, "insn_%04x_g%d", opcode, level);
    else
        std::snprintf(buf, sizeof buf, "insn_%04x_%s", opcode, family);
    return buf;
}

void check_decoder_counts()
{
    if (cpu_function_count != expected_leaders)
        fail("%d group leaders, expected %d", cpu_function_count, expected_leaders);
    for (int level = 0; level < 5; level++) {
        int n = 0;
        for (uint32_t op = 0; op < 65536; op++)
            if (is_group_leader(instr_table[op]) &&
                static_cast<int>(instr_table[op].min_cpu_level) <= level)
                n++;
        if (n != expected_leaders_per_level[level])
            fail("%d group leaders at CPU level %d, expected %d", n, level,
                 expected_leaders_per_level[level]);
    }
}

// Counts the opcodes that take a leader's handler in a table, as the handler-table build does.
void check_shared(const table_info &t, const std::set<uint32_t> &leaders)
{
    int shared = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &rec = instr_table[op];
        if (!shares_leader_handler(rec, t.level))
            continue;
        if (leaders.count(static_cast<uint32_t>(rec.group_leader)) == 0) {
            fail("%s: opcode %04x shares the handler of %04x, which the table lacks", t.name, op,
                 static_cast<unsigned>(rec.group_leader));
            return;
        }
        shared++;
    }
    if (shared != t.shared)
        fail("%s: %d opcodes share a handler, expected %d", t.name, shared, t.shared);
}

FILE *open_output(const std::string &dir, const char *name)
{
    std::string path = dir + "/" + name;
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return f;
}

void close_output(FILE *f, const char *name)
{
    if (std::ferror(f) || std::fclose(f) != 0) {
        std::fprintf(stderr, "gencpu: cannot write %s\n", name);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gencpu <output directory> [--complete=table,...]\n");
        return 1;
    }
    std::string dir = argv[1];
    std::set<std::string> complete;
    for (int i = 2; i < argc; i++) {
        const char *opt = "--complete=";
        if (std::strncmp(argv[i], opt, std::strlen(opt)) != 0) {
            std::fprintf(stderr, "gencpu: unknown option %s\n", argv[i]);
            return 1;
        }
        std::string list = argv[i] + std::strlen(opt);
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string name = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                              : comma - start);
            if (!name.empty()) {
                bool known = false;
                for (const table_info &t : tables)
                    known = known || name == t.name;
                if (!known) {
                    std::fprintf(stderr, "gencpu: unknown table %s\n", name.c_str());
                    return 1;
                }
                complete.insert(name);
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }

    parse_instr_definitions();
    merge_shared_handlers();
    check_decoder_counts();

    // Handlers by name; the generic family shares one function between the levels whose code
    // is the same, named after the lowest of them.
    std::vector<handler_fn> handlers;
    std::map<std::string, size_t> by_name;
    std::map<std::pair<uint32_t, std::string>, size_t> generic_by_body;
    bool placeholder_used = false;
    struct record {
        std::string handler;
        uint32_t opcode;
    };
    std::vector<std::vector<record>> table_records(std::size(tables));

    for (size_t ti = 0; ti < std::size(tables); ti++) {
        const table_info &t = tables[ti];
        bool generic = std::strcmp(t.family, "generic") == 0;
        std::set<uint32_t> leaders;
        int placeholders = 0;
        uint32_t first_placeholder = 0;
        for (uint32_t op = 0; op < 65536; op++) {
            const instr &rec = instr_table[op];
            if (!is_group_leader(rec) || static_cast<int>(rec.min_cpu_level) > t.level)
                continue;
            leaders.insert(op);
            handler_code code;
            std::string name;
            if (!backend_code(t.family, op, t.level, code)) {
                name = placeholder_name;
                placeholder_used = true;
                if (placeholders++ == 0)
                    first_placeholder = op;
                // The generic family is complete on every level.
                if (generic)
                    fail("%s: leader %04x (%s) has no handler", t.name, op,
                         mnemonic_text(rec.mnemonic_id));
            } else {
                auto key = std::make_pair(op, code.body);
                auto found = generic_by_body.find(key);
                if (generic && found != generic_by_body.end()) {
                    name = handlers[found->second].name;
                } else {
                    name = handler_name(op, t.family, t.level);
                    if (by_name.count(name) != 0) {
                        fail("%s: two handlers named %s", t.name, name.c_str());
                        continue;
                    }
                    by_name[name] = handlers.size();
                    if (generic)
                        generic_by_body[key] = handlers.size();
                    handlers.push_back({name, code, op, {}});
                }
                handlers[by_name[name]].tables.push_back(t.name);
            }
            table_records[ti].push_back({name, op});
        }
        if (static_cast<int>(table_records[ti].size()) != t.records)
            fail("%s: %d records, expected %d", t.name, static_cast<int>(table_records[ti].size()),
                 t.records);
        check_shared(t, leaders);
        if (complete.count(t.name) != 0 && placeholders != 0)
            fail("%s must be complete but %d leaders have no handler (first %04x)", t.name,
                 placeholders, first_placeholder);
    }
    // Every generic handler has one entry in generic_by_body.
    int generic_count = static_cast<int>(generic_by_body.size()), full_count = 0;
    for (const auto &[key, index] : generic_by_body) {
        const handler_fn &fn = handlers[index];
        full_count += fn.code.full_extension && instr_table[fn.leader].mnemonic_id != M_BFINS;
    }
    if (full_count != expected_full_extension)
        fail("%d full-extension handlers, expected %d", full_count, expected_full_extension);
    int ce_count = 0, ce_line_0_4_writes = 0, ce_other_writes = 0;
    for (const handler_fn &fn : handlers) {
        if (!is_cycle_exact(fn))
            continue;
        if (fn.code.word_long_write && (fn.leader >> 12) <= 4)
            ce_line_0_4_writes++;
        else if (fn.code.memory_write)
            ce_other_writes++;
        else
            ce_count++;
    }
    if (ce_count != expected_cycle_exact_handlers)
        fail("%d cycle-exact handlers without memory writes, expected %d", ce_count,
             expected_cycle_exact_handlers);
    if (ce_other_writes != expected_cycle_exact_other_writes)
        fail("%d cycle-exact handlers with other memory writes, expected %d", ce_other_writes,
             expected_cycle_exact_other_writes);
    if (ce_line_0_4_writes != expected_cycle_exact_line_0_4_writes)
        fail("%d cycle-exact handlers with word or long writes in opcode lines 0-4, expected %d",
             ce_line_0_4_writes, expected_cycle_exact_line_0_4_writes);
    if (generic_count != expected_generic_handlers)
        fail("%d generic handlers, expected %d", generic_count, expected_generic_handlers);
    if (failures != 0)
        return 1;

    FILE *h = open_output(dir, "cpu_handlers.h");
    std::fprintf(h, "// Generated by gencpu: the handler functions of the op tables.\n"
                    "#pragma once\n#include <cstdint>\n\nstruct cpu_regs;\n\n");
    if (placeholder_used)
        std::fprintf(h, "uint32_t %s(uint32_t opcode, cpu_regs *regs);\n", placeholder_name);
    for (const handler_fn &fn : handlers)
        std::fprintf(h, "uint32_t %s(uint32_t opcode, cpu_regs *regs);\n", fn.name.c_str());
    close_output(h, "cpu_handlers.h");

    FILE *f = open_output(dir, "op_tables.cpp");
    std::fprintf(f, "// Generated by gencpu: the handler families and the seven op tables.\n"
                    "#include \"cpu_handlers.h\"\n#include \"exceptions.h\"\n#include \"newcpu.h\"\n\n");
    if (placeholder_used)
        std::fprintf(f,
                     "// Stands for every handler not written yet.\n"
                     "uint32_t %s(uint32_t opcode, cpu_regs *regs)\n{\n"
                     "    return illegal_instruction(opcode, regs);\n}\n\n",
                     placeholder_name);
    // The handlers go into one file per opcode line, so that the build compiles them in
    // parallel; the cycle-exact family has files of its own.
    for (int ce = 0; ce < 2; ce++) {
        for (int line = 0; line < 16; line++) {
            char name[32];
            std::snprintf(name, sizeof name, ce ? "handlers_ce_%x.cpp" : "handlers_%x.cpp", line);
            FILE *hf = open_output(dir, name);
            if (ce)
                std::fprintf(hf, "// Generated by gencpu: the cycle-exact handlers of opcode line %X.\n"
                                 "#include \"cpu_handlers.h\"\n%s", line, cycle_exact_prologue);
            else
                std::fprintf(hf, "// Generated by gencpu: the handlers of opcode line %X.\n"
                                 "#include \"cpu_handlers.h\"\n%s%s%s", line, generic_prologue,
                             prefetch_prologue, fpu_prologue);
            for (const handler_fn &fn : handlers) {
                if (static_cast<int>(fn.leader >> 12) != line || is_cycle_exact(fn) != (ce != 0))
                    continue;
                std::fprintf(hf, "uint32_t %s([[maybe_unused]] uint32_t opcode, [[maybe_unused]] cpu_regs *regs)\n{\n%s}\n\n",
                             fn.name.c_str(), fn.code.body.c_str());
            }
            close_output(hf, name);
        }
    }
    for (size_t ti = 0; ti < std::size(tables); ti++) {
        std::fprintf(f, "const op_table_entry %s[] = {\n", tables[ti].name);
        for (const record &r : table_records[ti])
            std::fprintf(f, "    {%s, 0x%04x, 0},\n", r.handler.c_str(), r.opcode);
        std::fprintf(f, "    {nullptr, 0, 0},\n};\n\n");
    }
    close_output(f, "op_tables.cpp");

    // The manifest: one line per leader and handler, with the tables that use it.
    FILE *m = open_output(dir, "op_manifest.txt");
    std::fprintf(m, "# leader handler tables figure privileged\n");
    std::map<std::pair<uint32_t, std::string>, std::vector<std::string>> uses;
    for (size_t ti = 0; ti < std::size(tables); ti++)
        for (const record &r : table_records[ti])
            uses[{r.opcode, r.handler}].push_back(tables[ti].name);
    for (const auto &[key, names] : uses) {
        std::string list;
        for (const std::string &n : names)
            list += (list.empty() ? "" : ",") + n;
        std::string figure = "-", priv = "-";
        auto it = by_name.find(key.second);
        if (it != by_name.end()) {
            const handler_code &c = handlers[it->second].code;
            if (c.figure >= 0)
                figure = std::to_string(c.figure);
            if (c.privileged >= 0)
                priv = std::to_string(c.privileged);
        }
        std::fprintf(m, "%04x %s %s %s %s\n", key.first, key.second.c_str(), list.c_str(),
                     figure.c_str(), priv.c_str());
    }
    close_output(m, "op_manifest.txt");
    return 0;
}
