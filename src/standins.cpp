// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include "exceptions.h"
#include "fpu.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

// CPU core (newcpu.cpp): the register record.
cpu_regs regs;

// Preferences (prefs.cpp): the two preference records.
prefs_record current_prefs;
prefs_record pending_prefs;

// Memory banks (memory.cpp): the bank table.
mem_bank *bank_table[BANK_SLOTS];

// Exceptions (exceptions.cpp): the illegal-instruction exception.
uint32_t illegal_instruction(uint32_t, cpu_regs *)
{
    return 4;
}

// FPU (fpu.cpp): the guest's view of FPSR.
uint32_t fpu_status_word(cpu_regs *)
{
    return 0;
}
