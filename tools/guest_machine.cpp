/*
 * Builds a ROM file around a guest program, boots the whole emulated machine from it in this
 * process and returns when the CPU loop ends. The guest reports back through a trap that calls
 * guest_report. Preferences, CPU, memory and display state are all global, so only one machine can
 * run at a time, and each run must set that state again in a fixed order.
 */
#include "guest_machine.h"

#include <cstdio>
#include <cstring>

#include "autoconf.h"
#include "byteorder.h"
#include "custom.h"
#include "drawing.h"
#include "gfxutil.h"
#include "host_timer.h"
#include "inputdevice.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "traps.h"

std::function<void(cpu_regs *)> guest_report;

// The result is read after the callback, so a callback that writes D0 changes what the trap
// returns.
static uint32_t report_trap(cpu_regs *r)
{
    if (guest_report)
        guest_report(r);
    return dreg(r, 0);
}

std::vector<uint8_t> guest_rom_image(const std::string &name)
{
    std::vector<uint8_t> rom(ROM_SPACE_SIZE, 0);
    std::string path = std::string(ORVO_GUEST_DIR) + "/" + name + ".bin";
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return {};
    // The limit below is 0x80000 - 0x18 = 0x7FFE8 bytes, so a program of exactly that length still
    // fits.
    size_t n = std::fread(rom.data(), 1, rom.size(), f);
    bool too_long = std::fgetc(f) != EOF;
    std::fclose(f);
    // The checksum long at 0x7FFE8 must stay free.
    if (n == 0 || too_long || n > ROM_SPACE_SIZE - 0x18)
        return {};
    rom_checksum_repair(rom.data());
    return rom;
}

const char *guest_machine_name(int machine)
{
    static const char *const names[GUEST_COMPARE_MACHINES] = {"default", "ceblit", "020-ce", "ce",
                                                              "ce-timedblit", "fast", "020", "040"};
    return machine >= 0 && machine < GUEST_COMPARE_MACHINES ? names[machine] : "?";
}

void guest_machine_prefs(prefs_record &p, int machine)
{
    // Both ranges depend on the enum's order: machines 1 to 3 get the cycle-exact blitter and 2 to
    // 4 the cycle-exact CPU, so 3 has both and 4 only the CPU. Other CPU fields are left alone, so
    // p must arrive holding the defaults.
    p.blitter_cycle_exact = machine >= GUEST_CE_BLITTER && machine <= GUEST_CE;
    if (machine >= GUEST_020_CE && machine <= GUEST_CE_TIMED_BLIT) {
        p.cpu_type = machine == GUEST_020_CE ? 2 : 0;
        p.cpu_cycle_exact = 1;
    }
    switch (machine) {
    case GUEST_FAST: p.cpu_compatible = 0; break;
    case GUEST_020: p.cpu_type = 2; break;
    case GUEST_040:
        p.cpu_type = 4;
        p.cpu_24bit_addressing = 0;
        break;
    default: break;
    }
}

bool run_guest_machine(const std::string &name, const std::string &rom_path, const prefs_record &defaults,
                       const std::function<void(prefs_record &)> &configure,
                       const std::function<void(int report_trap_number)> &before_memory)
{
    std::vector<uint8_t> rom = guest_rom_image(name);
    if (rom.empty())
        return false;
    return run_guest_machine_image(std::move(rom), rom_path, defaults, configure, before_memory);
}

bool run_guest_machine_image(std::vector<uint8_t> rom, const std::string &rom_path, const prefs_record &defaults,
                             const std::function<void(prefs_record &)> &configure,
                             const std::function<void(int report_trap_number)> &before_memory)
{
    rom_checksum_repair(rom.data());
    // An image of the wrong size fails like a file that cannot be opened, and rom_path is left
    // untouched.
    FILE *f = rom.size() != ROM_SPACE_SIZE ? nullptr : std::fopen(rom_path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool written = std::fwrite(rom.data(), 1, rom.size(), f) == rom.size();
    std::fclose(f);
    if (!written)
        return false;

    std::memcpy(static_cast<void *>(&current_prefs), &defaults, sizeof current_prefs);
    prefs_record &p = current_prefs;
    p.chipmem_size = 0x80000;
    p.kickstart_rom_file[0] = '\0';
    configure(p);
    // Copied after configure so that its changes reach both records; the ROM path is then set in
    // pending_prefs alone, replacing any path configure chose.
    std::memcpy(static_cast<void *>(&pending_prefs), &current_prefs, sizeof pending_prefs);
    std::snprintf(pending_prefs.kickstart_rom_file, sizeof pending_prefs.kickstart_rom_file, "%s",
                  rom_path.c_str());
    std::memset(&m68k, 0, sizeof m68k);
    emulator.quit_state = QUIT_STATE_RUNNING;
    // The quit of an earlier run in this process keeps frames from being drawn; a new machine
    // draws them again.
    drawing.inhibit_frame = 0;
    state_mode = STATE_MODE_IDLE;
    host_eclock_init();

    rtarea_build();
    int n = trap_add(report_trap, 0, nullptr);
    // The trap must be emitted at this fixed address, because guest programs JSR to it.
    rtarea_set_cursor(GUEST_REPORT_STUB);
    rtarea_emit_trap(n);
    if (before_memory)
        before_memory(n);
    register_memory_banks();
    memory_setup();
    memory_rebuild();
    custom_chip_init();
    cpu_init();
    // The input configuration in force, as the start-up applies it before the CPU runs.
    input_apply_config(&current_prefs);
    emulator.quit_state = RESET_NOW;
    m68k_go(1);
    // The early returns above need no release, as they leave before the memory set-up.
    memory_release();
    return true;
}

void draw_into_test_frame(uint32_t *pixels, int width, int height)
{
    build_colour_tables(8, 8, 8, 16, 8, 0, 0, 0, 0, 0);
    host_display.pixels = reinterpret_cast<uint8_t *>(pixels);
    host_display.line_buffer = host_display.driver_buffer = nullptr;
    // Rows are packed without padding: a width of 320 gives 1280 bytes.
    host_display.row_bytes = width * 4;
    host_display.pixel_bytes = 4;
    host_display.width = width;
    host_display.height = height;
    host_display.block_lines = 0;
}

// Frees nothing; call it before the caller's buffer goes away, or host_display keeps a dangling
// pointer.
void release_test_frame()
{
    host_display.pixels = nullptr;
    host_display.height = 0;
}
