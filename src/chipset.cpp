// The chip bus's value with its seeded noise, and the chipset's message for an internal
// inconsistency. Entry points: bus_value_line_start, bus_noise_next, bus_noise_seed,
// describe_bus_value, chipset_error_requester.
#include "chipset.h"

#include <cstdarg>
#include <cstdio>

#include "host_ui.h"
#include "savestate.h"

uint16_t last_bus_value;

// The xorshift state of bus_noise_next.
static uint32_t bus_noise_state = 0x2545F491u;

// A xorshift generator: the same seed gives the same bus values, so runs repeat.
void bus_noise_seed(uint32_t seed)
{
    bus_noise_state = seed != 0 ? seed : 0x2545F491u;
}

uint16_t bus_noise_next()
{
    uint32_t x = bus_noise_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bus_noise_state = x;
    return static_cast<uint16_t>(x >> 8);
}

void bus_value_line_start()
{
    last_bus_value = (current_prefs.chipset & (CHIPSET_ECS_AGNUS | CHIPSET_AGA)) == CHIPSET_ECS_AGNUS
                         ? 0xFFFF
                         : bus_noise_next();
}

void describe_bus_value(state_io &io)
{
    io.u16(last_bus_value);
}

void chipset_error_requester(const char *format, ...)
{
    char buf[999];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    host_ui_info("%s", buf);
}
