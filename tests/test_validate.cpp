// Preference validation: each correction with its exact messages and the closing help line.
#include <gtest/gtest.h>

#include <functional>

#include "config_support.h"

namespace {

// Validation logs this line once, after its other reports. The message about the 24-bit address
// space does not call for it by itself.
const char *const CLOSING = "Please use \"kyt -h\" to get usage information.\n";

// Makes a getter instead of reading a value: the table is built before validation runs, so the
// field must be read later, when run_cases calls it. The cast to int64_t lets signed and unsigned
// fields share one type and keeps 0x80000000 positive and -1 negative. The argument is pasted
// after the dot, so an indexed member such as floppy_type[2] works too.
#define F(expr) [] { return static_cast<int64_t>(current_prefs.expr); }

// One row of a table: set changes the preferences from their reset state, validation runs, then
// log and fields are compared. The name only labels failures.
struct validate_case {
    const char *name;
    std::function<void()> set;
    // Pairs of a getter and the value expected after validation. A field that is not listed here
    // is not checked, so a row must name each one it cares about.
    std::vector<std::pair<std::function<int64_t()>, int64_t>> fields;
    std::string log;  // exactly what validation logs
};

// The preferences are global, so they are reset before each test and again afterwards; otherwise
// the odd values set here would reach tests that run later in the same process.
class Validation : public testing::Test {
protected:
    void SetUp() override { reset_config_state(); }
    void TearDown() override { reset_config_state(); }
};

// Runs each row from a fresh reset, so rows do not depend on their order. The checks are EXPECT,
// not ASSERT: a failing row is reported by name and the rows after it still run.
void run_cases(const std::vector<validate_case> &cases)
{
    for (const validate_case &c : cases) {
        reset_config_state();
        // The mouse speed gets a valid value before set runs, so a row about the mouse speed can
        // still replace it.
        current_prefs.input_mouse_speed = 100;
        c.set();
        LogCapture cap;
        validate_prefs();
        // The whole text is compared, so a row with an empty log also proves that a correction is
        // silent or that nothing was corrected.
        EXPECT_EQ(cap.text(), c.log) << c.name;
        for (size_t i = 0; i < c.fields.size(); i++)
            EXPECT_EQ(c.fields[i].first(), c.fields[i].second) << c.name << " field " << i;
    }
}

TEST_F(Validation, DefaultsNeedNoCorrection)
{
    // 100 is a mouse speed that validation keeps, so nothing here should need correcting.
    current_prefs.input_mouse_speed = 100;
    LogCapture cap;
    validate_prefs();
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(current_prefs.chipset, 1u);
    EXPECT_EQ(current_prefs.gfx_width_windowed, 720);
}

TEST_F(Validation, MemorySizes)
{
    const std::string chip = std::string("Unsupported chipmem size!\n") + CLOSING;
    const std::string fast = std::string("Unsupported fastmem size!\n") + CLOSING;
    const std::string z3 = std::string("Unsupported Zorro III fastmem size!\n") + CLOSING;
    const std::string a3000 = std::string("Unsupported a3000mem size!\n") + CLOSING;
    const std::string bogo = std::string("Unsupported bogomem size!\n") + CLOSING;
    // This text stands without CLOSING, unlike the ones above: the address-space correction does
    // not ask for the help line.
    const std::string addr24 = "Can't use a graphics card or Zorro III fastmem when using a 24 bit\n"
                               "address space - sorry.\n";
    // Chip memory above 512 KB also raises chipset 0 to 1 without a message. The row with size 0
    // on chipset 0 fixes the order: the size becomes 2 MB first, and the chipset check then sees
    // the corrected size. With 512 KB chipset 0 stays.
    run_cases({
        {"chip 0", [] { current_prefs.chipmem_size = 0; },
         {{F(chipmem_size), 0x200000}, {F(chipset), 1}}, chip},
        {"chip 0 on OCS", [] { current_prefs.chipmem_size = 0; current_prefs.chipset = 0; },
         {{F(chipmem_size), 0x200000}, {F(chipset), 1}}, chip},
        {"chip 1 MB", [] { current_prefs.chipmem_size = 0x100000; current_prefs.chipset = 0; },
         {{F(chipmem_size), 0x100000}, {F(chipset), 1}}, ""},
        {"chip 512 KB", [] { current_prefs.chipmem_size = 0x80000; current_prefs.chipset = 0; },
         {{F(chipset), 0}}, ""},
        {"chip 256 KB", [] { current_prefs.chipmem_size = 0x40000; }, {{F(chipmem_size), 0x40000}},
         ""},
        {"chip 16 MB", [] { current_prefs.chipmem_size = 0x1000000; },
         {{F(chipmem_size), 0x200000}}, chip},
        {"chip 3 MB", [] { current_prefs.chipmem_size = 0x300000; },
         {{F(chipmem_size), 0x200000}}, chip},
        {"fast 16 MB", [] { current_prefs.fastmem_size = 0x1000000; }, {{F(fastmem_size), 0}}, fast},
        {"fast 8 MB", [] { current_prefs.fastmem_size = 0x800000; },
         {{F(fastmem_size), 0x800000}}, ""},
        {"fast 3 MB", [] { current_prefs.fastmem_size = 0x300000; }, {{F(fastmem_size), 0}}, fast},
        {"fast 512 KB", [] { current_prefs.fastmem_size = 0x80000; }, {{F(fastmem_size), 0}}, fast},
        {"a3000 16 MB", [] { current_prefs.a3000mem_size = 0x1000000; },
         {{F(a3000mem_size), 0x1000000}}, ""},
        {"a3000 1 MB", [] { current_prefs.a3000mem_size = 0x100000; }, {{F(a3000mem_size), 0x100000}}, ""},
        {"a3000 32 MB", [] { current_prefs.a3000mem_size = 0x2000000; }, {{F(a3000mem_size), 0}}, a3000},
        {"a3000 2047 MB", [] { current_prefs.a3000mem_size = 0x7FF00000; }, {{F(a3000mem_size), 0}}, a3000},
        {"a3000 2 GB", [] { current_prefs.a3000mem_size = 0x80000000; }, {{F(a3000mem_size), 0}}, a3000},
        {"a3000 3 MB", [] { current_prefs.a3000mem_size = 0x300000; }, {{F(a3000mem_size), 0}}, a3000},
        {"a3000 512 KB", [] { current_prefs.a3000mem_size = 0x80000; }, {{F(a3000mem_size), 0}}, a3000},
        {"gfx 48 MB",
         [] {
             // 0x3000000 is 48 MB, between the powers 32 MB and 64 MB. The processor type and the
             // wide address space are set so that only the size check can object. The message
             // prints the size in hexadecimal without a prefix.
             current_prefs.gfxcard_size = 0x3000000;
             current_prefs.cpu_type = 2;
             current_prefs.cpu_24bit_addressing = 0;
         },
         {{F(gfxcard_size), 0}},
         std::string("Unsupported graphics card memory size 3000000!\n") + CLOSING},
        {"gfx 32 MB on 68020",
         [] {
             // The same processor settings with a power of two: 32 MB is accepted and nothing is
             // logged.
             current_prefs.gfxcard_size = 0x2000000;
             current_prefs.cpu_type = 2;
             current_prefs.cpu_24bit_addressing = 0;
         },
         {{F(gfxcard_size), 0x2000000}}, ""},
        {"gfx on 68ec020",
         [] {
             // 4 MB would be a valid size, but a card cannot be reached through 24 address bits.
             // Only the address-space message appears, so the card is already gone when the
             // processor check runs.
             current_prefs.gfxcard_size = 0x400000;
             current_prefs.cpu_type = 2;
             current_prefs.cpu_24bit_addressing = 1;
         },
         {{F(gfxcard_size), 0}}, addr24},
        {"z3 1 GB",
         [] {
             // 1 GB is a power of two but above the limit; the next row shows that 512 MB is still
             // accepted.
             current_prefs.z3mem_size = 0x40000000;
             current_prefs.cpu_type = 4;
             current_prefs.cpu_24bit_addressing = 0;
         },
         {{F(z3mem_size), 0}}, z3},
        {"z3 512 MB on 68040",
         [] {
             current_prefs.z3mem_size = 0x20000000;
             current_prefs.cpu_type = 4;
             current_prefs.cpu_24bit_addressing = 0;
         },
         {{F(z3mem_size), 0x20000000}}, ""},
        {"z3 on 68000 with 32-bit space",
         [] {
             // The wide address space lets this get past the 24-bit check, so it is the processor
             // check that turns the memory off. The type is left at its reset value.
             current_prefs.z3mem_size = 0x100000;
             current_prefs.cpu_24bit_addressing = 0;
         },
         {{F(z3mem_size), 0}},
         std::string("Z3 fast memory can't be used with a 68000/68010 emulation. It\n"
                     "requires a 68020 emulation. Turning off Z3 fast memory.\n") + CLOSING},
        {"gfx on 68010 with 32-bit space",
         [] {
             // Type 1 is refused like the 68000, even with the wide address space; the rows above
             // pass with type 2.
             current_prefs.gfxcard_size = 0x100000;
             current_prefs.cpu_type = 1;
             current_prefs.cpu_24bit_addressing = 0;
         },
         {{F(gfxcard_size), 0}},
         std::string("Picasso96 can't be used with a 68000/68010 or 68EC020 emulation. It\n"
                     "requires a 68020 emulation. Turning off Picasso96.\n") + CLOSING},
        {"bogo 1.5 MB", [] { current_prefs.bogomem_size = 0x180000; },
         {{F(bogomem_size), 0x180000}}, ""},
        {"bogo 0", [] { current_prefs.bogomem_size = 0; }, {{F(bogomem_size), 0}}, ""},
        {"bogo 256 KB", [] { current_prefs.bogomem_size = 0x40000; }, {{F(bogomem_size), 0}}, bogo},
        {"bogo 2 MB", [] { current_prefs.bogomem_size = 0x200000; }, {{F(bogomem_size), 0}}, bogo},
        {"4 MB chip with 2 MB fast",
         [] {
             // Each size passes its own check, as the log holds only the message about the
             // combination. The conflict is settled by dropping the fast memory, and the 4 MB of
             // chip memory stay.
             current_prefs.chipmem_size = 0x400000;
             current_prefs.fastmem_size = 0x200000;
         },
         {{F(fastmem_size), 0}, {F(chipmem_size), 0x400000}},
         std::string("You can't use fastmem and more than 2MB chip at the same time!\n") + CLOSING},
    });
}

// Some corrections are reported and others are silent. Sound, bsdsocket, drive count and collision
// level log a message with the help line, while floppy speed, mouse speed and display sizes are
// changed without one. A bad value is mostly replaced by a fixed one rather than moved to the
// nearest limit: sound 4 becomes 0, not 3, and mouse speed 1001 becomes 100, not 1000.
TEST_F(Validation, OtherSettings)
{
    run_cases({
        {"sound 4", [] { current_prefs.sound_output = 4; }, {{F(sound_output), 0}},
         std::string("Bad value for -S parameter: enable value must be within 0..3\n") + CLOSING},
        {"sound -1", [] { current_prefs.sound_output = -1; }, {{F(sound_output), 0}},
         std::string("Bad value for -S parameter: enable value must be within 0..3\n") + CLOSING},
        {"cycle-exact 68000",
         [] {
             // Cycle-exact mode does not switch on cpu_compatible; both flags must come out as
             // they went in.
             current_prefs.cpu_cycle_exact = 1;
             current_prefs.cpu_compatible = 0;
         },
         {{F(cpu_cycle_exact), 1}, {F(cpu_compatible), 0}}, ""},
        {"cycle-exact 68020",
         [] {
             current_prefs.cpu_type = 2;
             current_prefs.cpu_cycle_exact = 1;
         },
         {{F(cpu_cycle_exact), 1}}, ""},
        {"bsdsocket", [] { current_prefs.bsdsocket_emu = 1; }, {{F(bsdsocket_emu), 0}},
         std::string("Compile-time option of BSDSOCKET was not enabled.  You can't use bsd-socket "
                     "emulation.\n") + CLOSING},
        {"floppies -1",
         [] {
             // A bad count also resets the drive types to 0, so the 3 put in drive 2 must vanish.
             // In the next row the count 4 is valid, and drive 3 keeps its type of -1.
             current_prefs.nr_floppies = -1;
             current_prefs.floppy_type[2] = 3;
         },
         {{F(nr_floppies), 4}, {F(floppy_type[0]), 0}, {F(floppy_type[2]), 0},
          {F(floppy_type[3]), 0}},
         std::string("Invalid number of floppies.  Using 4.\n") + CLOSING},
        {"floppies 4", [] { current_prefs.nr_floppies = 4; },
         {{F(nr_floppies), 4}, {F(floppy_type[3]), -1}}, ""},
        {"floppy speed 0", [] { current_prefs.floppy_speed = 0; }, {{F(floppy_speed), 0}}, ""},
        {"floppy speed 5", [] { current_prefs.floppy_speed = 5; }, {{F(floppy_speed), 100}}, ""},
        {"floppy speed 10", [] { current_prefs.floppy_speed = 10; }, {{F(floppy_speed), 10}}, ""},
        {"mouse speed 0", [] { current_prefs.input_mouse_speed = 0; },
         {{F(input_mouse_speed), 100}}, ""},
        {"mouse speed 1000", [] { current_prefs.input_mouse_speed = 1000; },
         {{F(input_mouse_speed), 1000}}, ""},
        {"mouse speed 1001", [] { current_prefs.input_mouse_speed = 1001; },
         {{F(input_mouse_speed), 100}}, ""},
        {"collision 4", [] { current_prefs.collision_level = 4; }, {{F(collision_level), 1}},
         std::string("Invalid collision support level.  Using 1.\n") + CLOSING},
        {"collision -1", [] { current_prefs.collision_level = -1; }, {{F(collision_level), 1}},
         std::string("Invalid collision support level.  Using 1.\n") + CLOSING},
        {"display sizes",
         [] {
             // Widths are rounded up to a multiple of 8: 1000 is 125 * 8 and stays, 321 becomes
             // 328. Heights are only brought into range here: 100 rises to 200 and 2000 falls to
             // 1280.
             current_prefs.gfx_width_fullscreen = 1000;
             current_prefs.gfx_height_fullscreen = 100;
             current_prefs.gfx_width_windowed = 321;
             current_prefs.gfx_height_windowed = 2000;
         },
         {{F(gfx_width_fullscreen), 1000}, {F(gfx_height_fullscreen), 200},
          {F(gfx_width_windowed), 328}, {F(gfx_height_windowed), 1280}},
         ""},
        {"narrow and overwide display",
         [] {
             // The extremes of the width: -5 rises to 320, and the largest int falls to 65528,
             // which is 8191 * 8. Adding to that int before limiting it would overflow.
             current_prefs.gfx_width_fullscreen = -5;
             current_prefs.gfx_width_windowed = 2147483647;
         },
         {{F(gfx_width_fullscreen), 320}, {F(gfx_width_windowed), 65528}}, ""},
    });
}

// With no host joysticks, a port set to one gets a substitute: port 0 the mouse (200), port 1 the
// first keyboard layout (0). If the other port already uses that substitute, the port gets 300
// instead, so two ports never share a device.
TEST_F(Validation, GamePortsWithoutHostJoysticks)
{
    run_cases({
        {"joysticks 0 and 1",
         [] {
             // Both substitutes are free, so the ports become 200 and 0.
             current_prefs.joyport0 = 100;
             current_prefs.joyport1 = 101;
         },
         {{F(joyport0), 200}, {F(joyport1), 0}}, ""},
        {"joystick beside the mouse",
         [] {
             // Port 1 already has the mouse, so port 0 cannot take it and gets 300.
             current_prefs.joyport0 = 100;
             current_prefs.joyport1 = 200;
         },
         {{F(joyport0), 300}, {F(joyport1), 200}}, ""},
        {"joystick beside the first keyboard layout",
         [] {
             // Port 0 holds layout 0, the substitute for port 1, which therefore gets 300. The
             // value 150 shows that joystick numbers are not limited to the first few.
             current_prefs.joyport0 = 0;
             current_prefs.joyport1 = 150;
         },
         {{F(joyport0), 0}, {F(joyport1), 300}}, ""},
        {"mouse and keyboard stay",
         [] {
             // Neither value names a joystick, so both stay.
             current_prefs.joyport0 = 200;
             current_prefs.joyport1 = 2;
         },
         {{F(joyport0), 200}, {F(joyport1), 2}}, ""},
    });
}

TEST_F(Validation, AddressSpaceMessageAloneDoesNotAskForHelp)
{
    // Two settings break the same rule at once: both are cleared, yet the message appears once and
    // no help line follows it.
    current_prefs.cpu_type = 2;
    current_prefs.cpu_24bit_addressing = 1;
    current_prefs.gfxcard_size = 0x400000;
    current_prefs.z3mem_size = 0x100000;
    LogCapture cap;
    validate_prefs();
    EXPECT_EQ(cap.text(), "Can't use a graphics card or Zorro III fastmem when using a 24 bit\n"
                          "address space - sorry.\n");
    EXPECT_EQ(current_prefs.gfxcard_size, 0u);
    EXPECT_EQ(current_prefs.z3mem_size, 0u);
}

TEST_F(Validation, SeveralReportsEndWithOneHelpLine)
{
    // Three unrelated faults are reported in the order of the checks, chip memory, bogomem, then
    // collision level, whatever order they are set in. The help line comes once at the end, not
    // after each report.
    current_prefs.chipmem_size = 3;
    current_prefs.bogomem_size = 1;
    current_prefs.collision_level = 9;
    LogCapture cap;
    validate_prefs();
    EXPECT_EQ(cap.text(), std::string("Unsupported chipmem size!\nUnsupported bogomem size!\n"
                                      "Invalid collision support level.  Using 1.\n") + CLOSING);
}

}  // namespace
