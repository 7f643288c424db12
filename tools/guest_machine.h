// The whole machine around a guest ROM of our own, run in-process: shared by the chipset's
// end-to-end tests and the pacing benchmark.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct cpu_regs;
struct prefs_record;

// Guest address of the report trap's stub; a guest program calls it with JSR.
constexpr uint32_t GUEST_REPORT_STUB = 0xF0FF00;

// What the guest's calls of the report trap do.
extern std::function<void(cpu_regs *)> guest_report;

// A 512 KB Kickstart image holding the assembled program (guest/<name>.bin) at its start,
// with a correct checksum; empty when the program is missing or does not fit.
std::vector<uint8_t> guest_rom_image(const std::string &name);

// Writes the image of the named program to rom_path, fills p with the preferences the run
// uses (the defaults given, the ROM named, 512 KB of chip RAM), lets configure change them,
// builds the machine in the start-up's order and runs the CPU main loop until a quit request
// has taken effect. Answers false when the ROM could not be made. before_memory, when given,
// runs once the report trap has its number and before the memory set-up loads the ROMs.
bool run_guest_machine(const std::string &name, const std::string &rom_path, const prefs_record &defaults,
                       const std::function<void(prefs_record &)> &configure,
                       const std::function<void(int report_trap_number)> &before_memory = nullptr);
// The same with the ROM image given (a guest_rom_image the caller may have added to; the
// checksum is repaired before it is written).
bool run_guest_machine_image(std::vector<uint8_t> rom, const std::string &rom_path, const prefs_record &defaults,
                             const std::function<void(prefs_record &)> &configure,
                             const std::function<void(int report_trap_number)> &before_memory = nullptr);

// The machines the display, blit and shortcut comparisons run on, by number: the display and
// blit comparisons run on the first five (GUEST_MACHINES), the shortcut comparison on all
// eight (GUEST_COMPARE_MACHINES).
enum guest_machine_kind : int {
    GUEST_DEFAULT = 0,        // the 68000 prefetch model with the timed blitter
    GUEST_CE_BLITTER = 1,     // the cycle-exact blitter
    GUEST_020_CE = 2,         // also the 68020 on the cycle-exact chip bus
    GUEST_CE = 3,             // the cycle-exact 68000 on the chip bus with the cycle-exact blitter
    GUEST_CE_TIMED_BLIT = 4,  // the cycle-exact 68000 on the chip bus with the timed blitter
    GUEST_MACHINES = 5,
    GUEST_FAST = 5,           // the fast 68000 (no prefetch model) with the timed blitter
    GUEST_020 = 6,            // the 68020 off the chip bus with the timed blitter
    GUEST_040 = 7,            // the 68040 with the timed blitter
    GUEST_COMPARE_MACHINES = 8,
};
// A short name of each machine for the tools' output ("default", "ceblit", "020-ce", "ce",
// "ce-timedblit", "fast", "020", "040").
const char *guest_machine_name(int machine);
// Sets the CPU and blitter preferences of the numbered machine.
void guest_machine_prefs(prefs_record &p, int machine);

// Gives drawing a 32-bit host frame buffer of width x height pixels that the caller owns (8 bits
// a gun, rows reported one by one); release_test_frame() takes it back after the run.
void draw_into_test_frame(uint32_t *pixels, int width, int height);
void release_test_frame();
