// Correction of the preferences that the emulation cannot honour.
// Entry points: validate_prefs (start-up: after the defaults, the options file and the command
// line), clamp_display_sizes (the display driver's size checks).
#include <cstdint>

#include "inputdevice.h"
#include "log.h"
#include "main.h"
#include "newcpu.h"
#include "options.h"

// A power of two has a single bit set, and v & (v - 1) clears the lowest set bit, so nothing may
// remain: 0x300000 leaves 0x200000 and fails. Zero would pass that test, so it is excluded first.
static bool is_power_of_two(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Size 0 means no board and is accepted. Any other size must be a power of two from 1 MB up to
// max, both ends included.
static bool bad_board_size(uint32_t size, uint32_t max)
{
    return size != 0 && (!is_power_of_two(size) || size < 0x100000 || size > max);
}

// SDL 1.2 keeps a screen's size in 16 bits (SDL_Rect): the widest multiple of 8 it can take.
static constexpr int32_t MAX_DISPLAY_WIDTH = 0xFFF8;

// Width within 320 to MAX_DISPLAY_WIDTH and a multiple of 8; height within 200 to 1280.
static void clamp_size(int32_t *width, int32_t *height)
{
    if (*width < 320)
        *width = 320;
    // The limits are applied before the rounding. This one is itself a multiple of 8, so rounding
    // up cannot pass it; a width of 801 becomes 808.
    if (*width > MAX_DISPLAY_WIDTH)
        *width = MAX_DISPLAY_WIDTH;
    if (*height < 200)
        *height = 200;
    if (*height > 1280)
        *height = 1280;
    *width = (*width + 7) / 8 * 8;
}

void clamp_display_sizes(prefs_record *p)
{
    clamp_size(&p->gfx_width_fullscreen, &p->gfx_height_fullscreen);
    clamp_size(&p->gfx_width_windowed, &p->gfx_height_windowed);
}

// Corrects current_prefs in place, one setting after another. The order matters: later checks
// compare settings that earlier ones have already corrected.
void validate_prefs()
{
    prefs_record *p = &current_prefs;
    // Set by any complaint that goes through report, so that the usage hint is logged once at the
    // end however many there were.
    bool reported = false;
    auto report = [&reported](const char *message) {
        log_message("%s", message);
        reported = true;
    };

    if (!is_power_of_two(p->chipmem_size) || p->chipmem_size < 0x40000 ||
        p->chipmem_size > 0x800000) {
        p->chipmem_size = 0x200000;
        report("Unsupported chipmem size!\n");
    }
    // Tests the corrected size, so a rejected chipmem size, now 2 MB, also sets bit 0 here. The
    // other chipset bits stay as they were.
    if (p->chipmem_size > 0x80000)
        p->chipset |= 1;
    if (bad_board_size(p->fastmem_size, 0x800000)) {
        p->fastmem_size = 0;
        report("Unsupported fastmem size!\n");
    }
    // Motherboard RAM lies below 0x08000000, from 0x07000000 on: at most 16 MB.
    if (bad_board_size(p->a3000mem_size, 0x1000000)) {
        p->a3000mem_size = 0;
        report("Unsupported a3000mem size!\n");
    }
    if (bad_board_size(p->gfxcard_size, 0x2000000)) {
        // Logged directly because the message carries the size, so the flag is set by hand; the
        // size must be printed before it is cleared.
        log_message("Unsupported graphics card memory size %lx!\n",
                    static_cast<unsigned long>(p->gfxcard_size));
        reported = true;
        p->gfxcard_size = 0;
    }
    if (bad_board_size(p->z3mem_size, 0x20000000)) {
        p->z3mem_size = 0;
        report("Unsupported Zorro III fastmem size!\n");
    }
    if (p->cpu_24bit_addressing && (p->gfxcard_size != 0 || p->z3mem_size != 0)) {
        p->gfxcard_size = 0;
        p->z3mem_size = 0;
        log_message("Can't use a graphics card or Zorro III fastmem when using a 24 bit\n"
                    "address space - sorry.\n");
    }
    // The sizes are listed one by one because 0x180000 is valid here but is not a power of two.
    if (p->bogomem_size != 0 && p->bogomem_size != 0x80000 && p->bogomem_size != 0x100000 &&
        p->bogomem_size != 0x180000) {
        p->bogomem_size = 0;
        report("Unsupported bogomem size!\n");
    }
    // Zorro II space begins at 0x200000, where larger chip RAM would overlap it. Chip RAM takes
    // precedence and fastmem is dropped.
    if (p->chipmem_size > 0x200000 && p->fastmem_size != 0) {
        report("You can't use fastmem and more than 2MB chip at the same time!\n");
        p->fastmem_size = 0;
    }
    // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
    // ends of the range.
    if (static_cast<uint32_t>(p->sound_output) > 3) {
        report("Bad value for -S parameter: enable value must be within 0..3\n");
        p->sound_output = 0;
    }
    if (p->cpu_type < 2 && p->z3mem_size != 0) {
        report("Z3 fast memory can't be used with a 68000/68010 emulation. It\n"
               "requires a 68020 emulation. Turning off Z3 fast memory.\n");
        p->z3mem_size = 0;
    }
    if (p->gfxcard_size != 0 && (p->cpu_type < 2 || p->cpu_24bit_addressing)) {
        report("Picasso96 can't be used with a 68000/68010 or 68EC020 emulation. It\n"
               "requires a 68020 emulation. Turning off Picasso96.\n");
        p->gfxcard_size = 0;
    }
    if (p->bsdsocket_emu) {
        report("Compile-time option of BSDSOCKET was not enabled.  You can't use bsd-socket "
               "emulation.\n");
        p->bsdsocket_emu = 0;
    }
    // The drive types are cleared along with a rejected count.
    if (static_cast<uint32_t>(p->nr_floppies) > 4) {
        report("Invalid number of floppies.  Using 4.\n");
        p->nr_floppies = 4;
        for (int32_t &t : p->floppy_type)
            t = 0;
    }
    // Speeds 1 to 9 silently become 100; 0 and values from 10 up are kept.
    if (p->floppy_speed >= 1 && p->floppy_speed <= 9)
        p->floppy_speed = 100;
    if (p->input_mouse_speed < 1 || p->input_mouse_speed > 1000)
        p->input_mouse_speed = 100;
    if (static_cast<uint32_t>(p->collision_level) > 3) {
        p->collision_level = 1;
        report("Invalid collision support level.  Using 1.\n");
    }

    clamp_display_sizes(p);
    p->bsdsocket_emu = 0;

    int joysticks = input_driver_device_count(0);
    // Values 100 to 199 select joystick number value - 100: with one joystick 100 stays and 101 is
    // replaced. The replacement avoids what the other port holds.
    if (p->joyport0 >= 100 && p->joyport0 < 200 && p->joyport0 - 100 >= joysticks)
        p->joyport0 = p->joyport1 == 200 ? 300 : 200;
    // Runs after port 0 is settled and looks at its new value. Without joysticks, ports 100 and
    // 101 become 200 and 0.
    if (p->joyport1 >= 100 && p->joyport1 < 200 && p->joyport1 - 100 >= joysticks)
        p->joyport1 = p->joyport0 == 0 ? 300 : 0;

    if (reported)
        log_message("Please use \"kyt -h\" to get usage information.\n");
}
