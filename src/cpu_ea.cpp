// The 68000 prefetch words.
// Entry point: load_prefetch_words (CPU reset, exceptions and state restores); the
// effective-address helpers are inline in cpu_ea.h.
#include "cpu_ea.h"

#include "options.h"

// The cycle-exact 68000 loads them through its routed reads, every other model through the
// banks.
void load_prefetch_words(cpu_regs *r)
{
    uint32_t pc = guest_pc(r);
    if (current_prefs.cpu_cycle_exact) {
        r->prefetch_op = static_cast<uint16_t>(ce_bus.read_word(pc));
        r->prefetch_ext = static_cast<uint16_t>(ce_bus.read_word(pc + 2));
    } else {
        r->prefetch_op = static_cast<uint16_t>(get_word(pc));
        r->prefetch_ext = static_cast<uint16_t>(get_word(pc + 2));
    }
}
