// Building the opcode handler table from the op table the CPU settings choose.
// Entry points: build_instruction_table (CPU set-up: the decoded table), build_handler_table
// (CPU set-up and CPU model changes: handler_table), illegal_table_entry (the handler of
// every opcode no table covers).
#include "cpu_table.h"

#include "exceptions.h"
#include "log.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "readcpu.h"

// The table is filled in three passes: every slot gets the illegal-instruction handler, the op
// table chosen by CPU type overwrites the opcodes it lists, and opcodes that share a handler copy
// the one of their group leader. The last pass reads instr_table, so build_instruction_table has
// to run before build_handler_table.
cpuop_func handler_table[65536];

namespace {

void log_readcpu(const char *text)
{
    log_message("%s", text);
}

} // namespace

uint32_t illegal_table_entry(uint32_t opcode, cpu_regs *r)
{
    // The 4 returned afterwards is what the run loops mask into this opcode's time.
    illegal_instruction(opcode, r);
    return 4;
}

void build_instruction_table()
{
    // The hooks are set first, so that the parser can already report through them.
    readcpu_log = log_readcpu;
    readcpu_fatal = internal_error;
    parse_instr_definitions();
    merge_shared_handlers();
    log_message("%d CPU functions\n", cpu_function_count);
}

void build_handler_table()
{
    const prefs_record &p = current_prefs;
    const op_table_entry *table;
    switch (p.cpu_type) {
    case 0:
        // Cycle-exact wins over compatible when both are set.
        table = p.cpu_cycle_exact ? op_table_000_ce
                : p.cpu_compatible ? op_table_000_pf
                                   : op_table_000;
        break;
    case 1: table = op_table_010; break;
    case 2: table = op_table_020; break;
    case 3: table = op_table_020_fpu; break;
    case 4:
    case 6: table = op_table_040; break;
    default:
        log_message("no CPU emulation cores available!\n");
        internal_error(__FILE__, 176);
    }

    for (cpuop_func &h : handler_table)
        h = illegal_table_entry;
    // An entry with a null handler ends the op table.
    for (const op_table_entry *e = table; e->handler != nullptr; e++)
        handler_table[e->opcode] = e->handler;

    int count = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &rec = instr_table[op];
        if (!shares_leader_handler(rec, p.cpu_type))
            continue;
        // A leader still illegal here was not covered by the op table, so its group has nothing to
        // copy.
        cpuop_func leader = handler_table[rec.group_leader];
        if (leader == illegal_table_entry)
            internal_error(__FILE__, 194);
        handler_table[op] = leader;
        count++;
    }
    log_message("Building CPU function table, %d opcodes (%d %d %d).\n", count, p.cpu_type,
                p.cpu_cycle_exact ? -1 : p.cpu_compatible ? 1 : 0, p.cpu_24bit_addressing);
}
