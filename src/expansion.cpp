// Autoconfig expansion boards: this build records the configured sizes and adds no board.
// Entry points: expansion_boards_init and expansion_boards_free (start-up and end),
// expamem_boards_reset (chipset reset), gfxcard_map_bank.
#include "expansion.h"

#include "log.h"
#include "memory.h"
#include "picasso96.h"
#include "options.h"

expansion_state expansion;
static bool boards_absence_logged;

void expansion_boards_init()
{
    expansion.expansion_configured.fastmem_size = current_prefs.fastmem_size;
    expansion.expansion_configured.z3mem_size = current_prefs.z3mem_size;
    expansion.expansion_configured.gfxcard_size = current_prefs.gfxcard_size;
    bool any = expansion.expansion_configured.fastmem_size != 0 || expansion.expansion_configured.z3mem_size != 0 ||
               expansion.expansion_configured.gfxcard_size != 0;
    if (any && !boards_absence_logged) {
        log_message("Expansion boards are not part of this build\n");
        boards_absence_logged = true;
    }
}

void expansion_boards_free()
{
    expansion.expansion_configured = expansion_board_sizes{0, 0, 0};
}

// No board takes part in the autoconfig chain, so there is nothing to unconfigure.
void expamem_boards_reset() {}

void gfxcard_map_bank()
{
    if (expansion.gfxcard_allocated == 0 || expansion.gfxcard_memory == nullptr)
        return;
    map_bank_range(&gfxcard_bank, static_cast<int>(expansion.gfxcard_start >> 16),
                   static_cast<int>((expansion.gfxcard_allocated + 0xFFFF) >> 16),
                   static_cast<int>(expansion.gfxcard_allocated));
}
