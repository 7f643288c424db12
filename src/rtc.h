// The battery-backed clock at 0xDC0000 and, with a 256 KB extended ROM, its 2 KB of battery
// memory kept in the flash file.
#pragma once
#include <cstdint>

struct mem_bank;
extern mem_bank rtc_bank;

constexpr uint32_t BATTERY_MEMORY_SIZE = 2048;
extern uint8_t battery_memory[BATTERY_MEMORY_SIZE];
// Registers 13-15 as last written (9, 0 and 4 at program start).
extern uint8_t rtc_registers[16];

// Forgets the battery memory and the flash file's state, as at program start: the memory
// is zero and is loaded from the flash file at its next use.
void rtc_forget_battery_memory();
