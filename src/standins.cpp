// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include <cstdlib>
#include <cstring>

#include "cfgfile.h"
#include "log.h"
#include "main.h"
#include "missing.h"
#include "host_timer.h"
#include "custom.h"
#include "custom_beam.h"
#include "bitplanes.h"
#include "chipbus.h"
#include "cia.h"
#include "drawing.h"
#include "linerec.h"
#include "gfxutil.h"
#include "picasso96.h"
#include "sprites.h"
#include "gfx-sdl/sdlgfx.h"
#include "gfx-sdl/rtg_screen.h"
#include "exceptions.h"
#include "events.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

void (*standin_call_hook)(const char *name, int a, int b);
static inline void called(const char *name, int a = -1, int b = -1)
{
    if (standin_call_hook != nullptr)
        standin_call_hook(name, a, b);
}

// ---- Custom chipset components not built yet ----
// Chip bus (replaced by chipbus.cpp): every slot is granted at once, and an access spends
// the two colour clocks of a granted one, the first before it and the second after it. A
// negative size only waits, and a free slot needs no waiting.
uint8_t line_dma_slots[LINE_DMA_SLOTS];
constexpr uint32_t COLOUR_CLOCK_UNITS = 512;
uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    called("cpu_chip_read_wait", size, static_cast<int>(addr & 0xFFFFFF));
    if (size < 0)
        return 0;
    advance_event_clock(COLOUR_CLOCK_UNITS);
    uint32_t v = size == 1 ? get_word(addr) & 0xFFFF : get_byte(addr) & 0xFF;
    advance_event_clock(COLOUR_CLOCK_UNITS);
    return v;
}
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value)
{
    called("cpu_chip_write_wait", size, static_cast<int>(addr & 0xFFFFFF));
    if (size < 0)
        return;
    advance_event_clock(COLOUR_CLOCK_UNITS);
    if (size == 1)
        put_word(addr, value & 0xFFFF);
    else
        put_byte(addr, value & 0xFF);
    advance_event_clock(COLOUR_CLOCK_UNITS);
}
void step_cycle_exact(int32_t units)
{
    if (units <= 0)
        return;
    uint32_t whole = (static_cast<uint32_t>(units) + COLOUR_CLOCK_UNITS - 1) & ~(COLOUR_CLOCK_UNITS - 1);
    advance_event_clock(whole);
}
