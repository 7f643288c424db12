// The battery-backed clock: sixteen 4-bit registers on the odd byte of every long word of a
// 64-byte pattern repeated over 0xDC0000-0xDCFFFF. The time registers are answered from the
// host's local time at every read; registers 13-15 only store. With a 256 KB extended ROM
// the upper half of the block also holds 2 KB of battery memory, loaded from the flash file
// at its first use and written through to it byte by byte, so that it survives the run and
// a crash alike.
// Entry points: rtc_bank (the memory map's bank at 0xDC0000), rtc_forget_battery_memory
// (program start), time_of_day_trap (the emulated ROM area's time-of-day trap), and
// time_of_day_frame_end and time_of_day_reset (its keep-alive count, by the line handler).
#include "rtc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "beam.h"
#include "host_timer.h"
#include "log.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "zfile.h"

namespace {
// The clock's registers and the battery memory with its flash-file state.
struct rtc_state {
    uint8_t battery_memory[BATTERY_MEMORY_SIZE];
    // Registers 13-15 as last written (9, 0 and 4 at program start).
    uint8_t rtc_registers[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 4};
    bool battery_loaded;
    bool flash_reported;
    // The time-of-day trap's keep-alive count: frames left of the last alive call.
    int32_t alive_countdown;
};
rtc_state rtc;
}

static void report_flash_problem(const char *name, const char *what, const char *reason)
{
    if (rtc.flash_reported)
        return;
    rtc.flash_reported = true;
    log_message("Flash file %s cannot be %s (%s): the battery memory is kept for this run only\n",
                name, what, reason);
}

void rtc_forget_battery_memory()
{
    std::memset(rtc.battery_memory, 0, sizeof rtc.battery_memory);
    rtc.battery_loaded = false;
    rtc.flash_reported = false;
}

// The configured flash file opened with a stdio mode, or null (reported once when a file is
// named). Only a regular file is taken: a FIFO or a device there would block the access
// that first touches the battery memory, or feed it endless data.
static FILE *open_flash(const char *mode, const char *what)
{
    const char *name = current_prefs.flash_file;
    if (name[0] == '\0')
        return nullptr;
    bool not_regular = false;
    FILE *f = open_regular_file(name, mode, &not_regular);
    if (f == nullptr)
        report_flash_problem(name, what, not_regular ? "not a regular file" : std::strerror(errno));
    return f;
}

// The flash file's first 2 KB.
static void load_battery_memory()
{
    rtc.battery_loaded = true;
    FILE *f = open_flash("rb", "opened");
    if (f == nullptr)
        return;
    // A short file leaves the rest as it is: zero, as at program start.
    (void)std::fread(rtc.battery_memory, 1, sizeof rtc.battery_memory, f);
    std::fclose(f);
}

// One changed byte into the existing file, in place: the file is neither created nor
// truncated.
static void write_through(uint32_t offset, uint8_t value)
{
    FILE *f = open_flash("rb+", "opened for writing");
    if (f == nullptr)
        return;
    bool written = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
                   std::fputc(value, f) != EOF && std::fflush(f) == 0;
    if (!written)
        report_flash_problem(current_prefs.flash_file, "written", std::strerror(errno));
    std::fclose(f);
}

static inline bool battery_address(uint32_t addr)
{
    return mem.ext_rom_256k_mapped && (addr & 0xFFFFFF) > 0xDC7FFF;
}

static uint32_t rtc_bget(uint32_t addr)
{
    if (battery_address(addr)) {
        if (!rtc.battery_loaded)
            load_battery_memory();
        uint32_t offset = addr & 0xFFF;
        return offset < BATTERY_MEMORY_SIZE ? rtc.battery_memory[offset] : 0;
    }
    uint32_t slot = addr & 0x3F;
    if ((slot & 3) != 3)
        return 0;
    int reg = static_cast<int>(slot >> 2);
    if (reg >= 13)
        return rtc.rtc_registers[reg];
    host_wallclock now = host_timer.host_wallclock_source();
    time_t seconds = static_cast<time_t>(now.seconds);
    tm t;
    if (localtime_r(&seconds, &t) == nullptr)
        return 0;
    int fields[7] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon + 1, t.tm_year, t.tm_wday};
    int value = fields[reg / 2];
    // The tens of the year are the whole quotient: 10 for 2000-2009.
    return static_cast<uint32_t>((reg & 1) ? value / 10 : value % 10);
}

static void rtc_bput(uint32_t addr, uint32_t value)
{
    uint8_t v = static_cast<uint8_t>(value);
    if (battery_address(addr)) {
        if (!rtc.battery_loaded)
            load_battery_memory();
        uint32_t offset = addr & 0xFFF;
        if (offset >= BATTERY_MEMORY_SIZE || rtc.battery_memory[offset] == v)
            return;
        rtc.battery_memory[offset] = v;
        write_through(offset, v);
        return;
    }
    uint32_t slot = addr & 0x3F;
    if (slot == 0x37 || slot == 0x3B || slot == 0x3F)
        rtc.rtc_registers[slot >> 2] = v;
}

static uint32_t rtc_wget(uint32_t addr)
{
    uint32_t high = rtc_bget(addr);
    return (high << 8) | rtc_bget(addr + 1);
}

static uint32_t rtc_lget(uint32_t addr)
{
    uint32_t high = rtc_wget(addr);
    return (high << 16) | rtc_wget(addr + 2);
}

static void rtc_wput(uint32_t addr, uint32_t value)
{
    rtc_bput(addr, (value >> 8) & 0xFF);
    rtc_bput(addr + 1, value & 0xFF);
}

static void rtc_lput(uint32_t addr, uint32_t value)
{
    rtc_wput(addr, value >> 16);
    rtc_wput(addr + 2, value & 0xFFFF);
}

mem_bank rtc_bank = {rtc_lget, rtc_wget, rtc_bget, rtc_lput, rtc_wput, rtc_bput, bad_translation,
                     check_none, nullptr, rtc_wget};

void rtc_register_banks()
{
    // On the chip bus, as the custom registers' range it lies in.
    memory_map_register(map_step::battery_clock, &rtc_bank, 0xDC, 1, bus_route::chip_bus);
}

// Seconds between 1 January 1970 and 1 January 1978.
constexpr int64_t AMIGA_EPOCH_OFFSET = 252460800;

uint32_t amiga_seconds_from_unix(int64_t unix_seconds)
{
    return static_cast<uint32_t>(unix_seconds - AMIGA_EPOCH_OFFSET);
}

void time_of_day_frame_end()
{
    if (rtc.alive_countdown > 0)
        rtc.alive_countdown--;
}

void time_of_day_reset() { rtc.alive_countdown = 0; }

uint32_t time_of_day_trap(cpu_regs *r)
{
    if (dreg(r, 0) == 0)
        return static_cast<uint32_t>(rtc.alive_countdown);
    rtc.alive_countdown = 10;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    uint32_t a0 = areg(r, 0);
    put_long(a0, amiga_seconds_from_unix(tv.tv_sec));
    put_long(a0 + 4, static_cast<uint32_t>(tv.tv_usec));
    return 0;
}
