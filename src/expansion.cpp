#include "expansion.h"

#include "log.h"
#include "memory.h"
#include "picasso96.h"
#include "options.h"

expansion_board_sizes expansion_configured;
static bool boards_absence_logged;

void expansion_boards_init()
{
    expansion_configured.fastmem_size = current_prefs.fastmem_size;
    expansion_configured.z3mem_size = current_prefs.z3mem_size;
    expansion_configured.gfxcard_size = current_prefs.gfxcard_size;
    bool any = expansion_configured.fastmem_size != 0 || expansion_configured.z3mem_size != 0 ||
               expansion_configured.gfxcard_size != 0;
    if (any && !boards_absence_logged) {
        log_message("Expansion boards are not part of this build\n");
        boards_absence_logged = true;
    }
}

void expansion_boards_free()
{
    expansion_configured = expansion_board_sizes{0, 0, 0};
}

uint32_t gfxcard_start;
uint32_t gfxcard_allocated;
uint32_t gfxcard_mask;
uint8_t *gfxcard_memory;

// No board takes part in the autoconfig chain, so there is nothing to unconfigure.
void expamem_boards_reset() {}

void gfxcard_map_bank()
{
    if (gfxcard_allocated == 0 || gfxcard_memory == nullptr)
        return;
    map_bank_range(&gfxcard_bank, static_cast<int>(gfxcard_start >> 16),
                   static_cast<int>((gfxcard_allocated + 0xFFFF) >> 16), static_cast<int>(gfxcard_allocated));
}
