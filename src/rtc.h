// The battery-backed clock at 0xDC0000 and, with a 256 KB extended ROM, its 2 KB of battery
// memory kept in the flash file.
#pragma once
#include <cstdint>

struct cpu_regs;

struct mem_bank;
extern mem_bank rtc_bank;
// Adds the clock to the memory map (start-up): 0xDC0000, 64 KB.
void rtc_register_banks();

constexpr uint32_t BATTERY_MEMORY_SIZE = 2048;

// Forgets the battery memory and the flash file's state, as at program start: the memory
// is zero and is loaded from the flash file at its next use.
void rtc_forget_battery_memory();

// The time-of-day trap of the emulated ROM area: D0 = 0 answers the frames left of the last
// alive call; else it writes the host time at A0 (seconds, then microseconds) and answers 0.
// The seconds count from 1 January 1978.
uint32_t amiga_seconds_from_unix(int64_t unix_seconds);
uint32_t time_of_day_trap(cpu_regs *r);
// The frame end counts the keep-alive count down (to 0); the chipset reset sets it to 0.
void time_of_day_frame_end();
void time_of_day_reset();
