// What every chip component shares and the register space only uses: the chipset the machine
// has, the colour clock within the line, the value last driven on the chip bus, and the
// chipset's message for an internal inconsistency. A leaf: it reaches no chip.
#pragma once
#include <cstdint>

#include "events.h"
#include "options.h"

class state_io;

// The chipset mask ("chipset" preference).
constexpr uint32_t CHIPSET_ECS_AGNUS = 1;
constexpr uint32_t CHIPSET_ECS_DENISE = 2;
constexpr uint32_t CHIPSET_AGA = 4;

// The chipset the running machine has, from the preference.
inline bool ecs_agnus() { return (current_prefs.chipset & CHIPSET_ECS_AGNUS) != 0; }
inline bool ecs_denise() { return (current_prefs.chipset & CHIPSET_ECS_DENISE) != 0; }
inline bool aga() { return (current_prefs.chipset & CHIPSET_AGA) != 0; }

// The colour clock within the current line.
inline int current_hpos()
{
    return static_cast<int>((cycle_clock - event_table[EV_HSYNC].previous) >> COLOUR_CLOCK_SHIFT);
}

// The value last driven on the chip bus; a read of a write-only register returns it. Written
// through drive_bus_value (the register writes, the bitplane and sprite DMA), the line start
// (bus_value_line_start) and the "CHIP" chunk restore (describe_bus_value); read by the
// register space's read path and the sprite DMA.
extern uint16_t last_bus_value;

inline void drive_bus_value(uint16_t value) { last_bus_value = value; }
// The line start's bus value: 0xFFFF on ECS Agnus without AGA, else the next noise value.
void bus_value_line_start();
// The seeded source of the bus value at line starts, so that runs repeat.
uint16_t bus_noise_next();
void bus_noise_seed(uint32_t seed);
// The bus value's field of the "CHIP" state chunk.
void describe_bus_value(state_io &io);

// Shows a suspicious chipset situation to the user (printf-style; logged as well); the
// emulation goes on.
void chipset_error_requester(const char *format, ...) __attribute__((format(printf, 1, 2)));
