// The emulator service: one trap through which Amiga-side drivers ask the emulator for work.
// Entry points: emuctl_install (the ROM area's start-up), emuctl_dispatch (the trap handler).
#include "emuctl.h"

#include "autoconf.h"
#include "expansion.h"
#include "memory.h"
#include "newcpu.h"
#include "picasso96.h"
#include "traps.h"

uint32_t emuctl_trap_address;

static uint32_t card_present()
{
    return expansion.gfxcard_allocated != 0 ? 1 : 0;
}

// Services 16-34 belong to the graphics card (33 has none); every number without a service
// answers 0.
uint32_t emuctl_dispatch(cpu_regs *r)
{
    uint32_t n = get_long(areg(r, 7) + 4);
    if (n >= EMUCTL_CARD_FIRST && n <= EMUCTL_CARD_LAST)
        return picasso_service(n, r);
    if (n == EMUCTL_CARD_PRESENT)
        return card_present();
    return 0;
}

void emuctl_install()
{
    int trap = trap_add(emuctl_dispatch, 0, nullptr);
    emuctl_trap_address = rtarea_emit_trap(trap);
}
