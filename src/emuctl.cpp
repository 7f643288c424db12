#include "emuctl.h"

#include "autoconf.h"
#include "expansion.h"
#include "memory.h"
#include "newcpu.h"
#include "traps.h"

uint32_t emuctl_trap_address;

static uint32_t card_present()
{
    return gfxcard_allocated != 0 ? 1 : 0;
}

// Services 16-34 belong to the graphics card, which this build does not carry; like 33 and
// every number without a service they answer 0.
uint32_t emuctl_dispatch(cpu_regs *r)
{
    uint32_t n = get_long(areg(r, 7) + 4);
    switch (n) {
    case EMUCTL_CARD_PRESENT:
        return card_present();
    default:
        return 0;
    }
}

void emuctl_install()
{
    int trap = trap_add(emuctl_dispatch, 0, nullptr);
    emuctl_trap_address = rtarea_emit_trap(trap);
}
