// The battery-backed clock: sixteen 4-bit registers on the odd byte of every long word of a
// 64-byte pattern repeated over 0xDC0000-0xDCFFFF. The time registers are answered from the
// host's local time at every read; registers 13-15 only store. With a 256 KB extended ROM
// the upper half of the block also holds 2 KB of battery memory, loaded from the flash file
// at its first use and written through to it byte by byte, so that it survives the run and
// a crash alike.
#include "rtc.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "host_timer.h"
#include "log.h"
#include "memory.h"
#include "options.h"

uint8_t battery_memory[BATTERY_MEMORY_SIZE];
uint8_t rtc_registers[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 4};

static bool battery_loaded;
static bool flash_reported;

static void report_flash_problem(const char *name, const char *what)
{
    if (flash_reported)
        return;
    flash_reported = true;
    log_message("Flash file %s cannot be %s (%s): the battery memory is kept for this run only\n",
                name, what, std::strerror(errno));
}

void rtc_forget_battery_memory()
{
    std::memset(battery_memory, 0, sizeof battery_memory);
    battery_loaded = false;
    flash_reported = false;
}

// The configured flash file opened with flags, or -1 (reported once when a file is named).
static int open_flash(int flags, const char *what)
{
    const char *name = current_prefs.flash_file;
    if (name[0] == '\0')
        return -1;
    int fd = open(name, flags);
    if (fd < 0)
        report_flash_problem(name, what);
    return fd;
}

// The flash file's first 2 KB; a shorter file leaves the rest zero.
static void load_battery_memory()
{
    battery_loaded = true;
    int fd = open_flash(O_RDONLY, "opened");
    if (fd < 0)
        return;
    size_t got = 0;
    while (got < sizeof battery_memory) {
        ssize_t n = read(fd, battery_memory + got, sizeof battery_memory - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
}

// One changed byte into the existing file, in place: the file is neither created nor
// truncated.
static void write_through(uint32_t offset, uint8_t value)
{
    int fd = open_flash(O_WRONLY, "opened for writing");
    if (fd < 0)
        return;
    ssize_t n;
    do {
        n = pwrite(fd, &value, 1, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n != 1)
        report_flash_problem(current_prefs.flash_file, "written");
    close(fd);
}

static inline bool battery_address(uint32_t addr)
{
    return ext_rom_256k_mapped && (addr & 0xFFFFFF) > 0xDC7FFF;
}

static uint32_t rtc_bget(uint32_t addr)
{
    if (battery_address(addr)) {
        if (!battery_loaded)
            load_battery_memory();
        uint32_t offset = addr & 0xFFF;
        return offset < BATTERY_MEMORY_SIZE ? battery_memory[offset] : 0;
    }
    uint32_t slot = addr & 0x3F;
    if ((slot & 3) != 3)
        return 0;
    int reg = static_cast<int>(slot >> 2);
    if (reg >= 13)
        return rtc_registers[reg];
    host_wallclock now = host_wallclock_source();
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
        if (!battery_loaded)
            load_battery_memory();
        uint32_t offset = addr & 0xFFF;
        if (offset >= BATTERY_MEMORY_SIZE || battery_memory[offset] == v)
            return;
        battery_memory[offset] = v;
        write_through(offset, v);
        return;
    }
    uint32_t slot = addr & 0x3F;
    if (slot == 0x37 || slot == 0x3B || slot == 0x3F)
        rtc_registers[slot >> 2] = v;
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
                     check_none, nullptr};
