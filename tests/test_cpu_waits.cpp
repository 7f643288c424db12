// The CPU's waits give way to a user's request: the break key ends kyt while the blitter
// holds the CPU off the bus and while a beam of one-colour-clock lines leaves the cycle-exact
// bus no free slot, and a reset key is taken at the next frame end during the blit. A double
// fault halts the CPU until the reset it asks for, with the fault logged once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "custom.h"
#include "drawing.h"
#include "events.h"
#include "guest_machine.h"
#include "kyt_run.h"
#include "main.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "sdl_key_events.h"
#include "support.h"

namespace {

// The colour clocks of a PAL frame in event-time units.
constexpr uint32_t PAL_FRAME_UNITS = 312u * 227u * 512u;

std::string guest_kickstart(const std::string &name)
{
    std::vector<uint8_t> rom = guest_rom_image(name);
    EXPECT_FALSE(rom.empty()) << name;
    return std::string(rom.begin(), rom.end());
}

struct cpu_model {
    const char *name;
    std::vector<std::string> settings;   // kyt's "-s" settings
    int32_t cpu_type;
    bool compatible, cycle_exact;
};

const cpu_model prefetch_68000 = {"68000 prefetch", {"cpu_type=68000", "cpu_compatible=yes"}, 0, true, false};
const cpu_model fast_68000 = {"68000 fast", {"cpu_type=68000", "cpu_compatible=no"}, 0, false, false};
const cpu_model prefetch_68020 = {"68020", {"cpu_type=68020", "cpu_compatible=yes"}, 2, true, false};
// The cycle-exact models come with the cycle-exact blitter, which takes its slots on the bus.
const cpu_model cycle_exact_68000 = {"cycle-exact 68000",
                                     {"cpu_type=68000", "cpu_cycle_exact=yes", "blitter_cycle_exact=yes"}, 0, true, true};
const cpu_model chip_bus_68020 = {"68020 on the cycle-exact chip bus",
                                  {"cpu_type=68020", "cpu_cycle_exact=yes", "blitter_cycle_exact=yes"}, 2, true, true};

// kyt on the ECS machine with the named guest ROM: once the log shows text (the CPU is about
// to wait), the break key must end the run normally within a second.
void break_key_ends_the_wait(const std::string &rom, const std::string &text, const cpu_model &model,
                             const std::vector<std::string> &more = {})
{
    SCOPED_TRACE(model.name);
    std::vector<std::string> args = {"-r", "kick.rom", "-s", "use_gui=no", "-s", "chipset=ecs"};
    for (const auto &list : {model.settings, more}) {
        for (const std::string &s : list) {
            args.push_back("-s");
            args.push_back(s);
        }
    }
    KytProcess kyt(args, {{"kick.rom", guest_kickstart(rom)}}, {}, 60);
    ASSERT_TRUE(kyt.started()) << kyt.log();
    ASSERT_TRUE(kyt.wait_for_log(text)) << kyt.log();
    auto asked = std::chrono::steady_clock::now();
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took.count(), 1.0) << kyt.log();
    EXPECT_NE(kyt.log().find("The built-in debugger is not part of this build.\n"), std::string::npos) << kyt.log();
}

// The largest ECS blit with BLTPRI keeps the CPU waiting for some 76 s; the chipset's warning
// that BLTPRI was set during the blit comes right before the wait.
TEST(CpuWaits, BreakKeyEndsKytWhileTheBlitterHoldsTheCpu)
{
    const std::string hold = "warning: program is doing blitpri hacks.\n";
    for (const cpu_model *m : {&prefetch_68000, &fast_68000, &prefetch_68020, &cycle_exact_68000, &chip_bus_68020})
        break_key_ends_the_wait("bus_wait_blit", hold, *m);
    // At maximum speed the wait also meets the hold of each frame's last line.
    for (const cpu_model *m : {&fast_68000, &cycle_exact_68000})
        break_key_ends_the_wait("bus_wait_blit", hold, *m, {"cpu_speed=max"});
}

// Once the beam of two colour clocks a line is set up (its log line), no slot of the chip bus
// is ever free.
TEST(CpuWaits, BreakKeyEndsKytOnABeamWithoutAFreeBusSlot)
{
    const std::string beam = "(h=2 v=2)\n";
    for (const cpu_model *m : {&cycle_exact_68000, &chip_bus_68020})
        break_key_ends_the_wait("bus_wait_beam", beam, *m);
    break_key_ends_the_wait("bus_wait_beam", beam, cycle_exact_68000, {"cpu_speed=max"});
}

// Frames drawn (each drawn frame locks the host display once).
uint32_t frames_drawn;
int (*display_lock)(host_display_record *);
int count_frame(host_display_record *display)
{
    frames_drawn++;
    return display_lock(display);
}

// Boots the named ROM in-process on the ECS machine with the preferences' defaults (the input
// configuration with the F12 hotkeys), the given model, and no real-time waits; frames_drawn
// counts the frames drawn.
void boot_ecs_machine(const std::string &name, const cpu_model &model)
{
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    defaults.chipset = CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE;
    defaults.cpu_24bit_addressing = 1;
    defaults.cpu_type = model.cpu_type;
    defaults.cpu_compatible = model.compatible;
    defaults.cpu_cycle_exact = defaults.blitter_cycle_exact = model.cycle_exact;
    defaults.gfx_vsync = 1;
    defaults.gfx_fullscreen_amiga = 1;
    frames_drawn = 0;
    bool ran = run_guest_machine(name, dir.file("kick.rom"), defaults, [](prefs_record &) {}, [](int) {
        // Drawing's first set-up gives the host display its callbacks.
        drawing_setup();
        display_lock = host_display.lock_display;
        host_display.lock_display = count_frame;
    });
    host_display.lock_display = display_lock;
    ASSERT_TRUE(ran) << name;
    EXPECT_EQ(emulator.quit_state, QUIT_NOW);
}

// F12+R pressed as the guest starts the largest BLTPRI blit: the reset the keys ask for is
// taken at the frame end after the one that reads them, though the CPU waits for the blitter.
// The guest reports at every start.
TEST(CpuWaits, ResetKeyIsTakenAtTheFrameEndDuringTheBlit)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    for (const cpu_model *m : {&prefetch_68000, &fast_68000, &prefetch_68020, &cycle_exact_68000, &chip_bus_68020}) {
        SCOPED_TRACE(m->name);
        LogCapture log;
        std::vector<uint32_t> starts;   // the frames drawn before each start
        guest_report = [&](cpu_regs *) {
            starts.push_back(frames_drawn);
            if (starts.size() == 1) {
                push_key(SDLK_F12, true);
                push_key(SDLK_r, true);
                push_key(SDLK_r, false);
                push_key(SDLK_F12, false);
            } else {
                request_quit();
            }
        };
        boot_ecs_machine("bus_wait_blit_report", *m);
        guest_report = nullptr;
        ASSERT_EQ(starts.size(), 2u) << log.text();
        // The first frame end reads the keys and asks for the reset, the next takes it (both
        // frames are drawn: a frame end draws before it acts on a request).
        EXPECT_EQ(starts[0], 0u);
        EXPECT_EQ(starts[1], 2u) << "the reset waited for the blit";
        std::string text = log.text();
        size_t first = text.find("reset at ");
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find("reset at ", first + 1), std::string::npos) << text;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Every instruction the CPU runs goes through this count.
cpuop_func counted_handlers[65536];
uint32_t instructions_run;

uint32_t count_instruction(uint32_t opcode, cpu_regs *r)
{
    instructions_run++;
    return counted_handlers[opcode](opcode, r);
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The guest reports at every start, then jumps to an odd address with an odd address-error
// vector. Between two starts the CPU runs the same few instructions (the fault's and the
// start's) while the chipset runs the frame to its end, where the hard reset comes; the fault
// is logged once per start.
TEST(CpuWaits, DoubleFaultHaltsTheCpuUntilTheResetAndIsLoggedOnce)
{
    constexpr size_t STARTS = 5;
    for (const cpu_model *m : {&prefetch_68000, &fast_68000, &prefetch_68020, &cycle_exact_68000}) {
        SCOPED_TRACE(m->name);
        LogCapture log;
        struct start_seen {
            uint32_t clock, instructions;
            size_t faults_logged, resets_logged;
        };
        std::vector<start_seen> starts;
        guest_report = [&](cpu_regs *) {
            if (starts.empty()) {
                std::memcpy(counted_handlers, handler_table, sizeof handler_table);
                for (cpuop_func &h : handler_table)
                    h = count_instruction;
                instructions_run = 0;
            }
            std::string text = log.text();
            starts.push_back({cycle_clock, instructions_run, count_of(text, "Exception 3 "), count_of(text, "reset at ")});
            instructions_run = 0;
            if (starts.size() == STARTS)
                request_quit();
        };
        boot_ecs_machine("double_fault", *m);
        guest_report = nullptr;
        std::memcpy(handler_table, counted_handlers, sizeof handler_table);
        ASSERT_EQ(starts.size(), STARTS) << log.text();
        for (size_t i = 1; i < STARTS; i++) {
            SCOPED_TRACE("start " + std::to_string(i));
            EXPECT_EQ(starts[i].faults_logged, i) << log.text().substr(0, 4000);
            EXPECT_EQ(starts[i].resets_logged, i + 1);
            EXPECT_EQ(starts[i].instructions, starts[1].instructions);
            EXPECT_LT(starts[i].instructions, 20u);
            // The frame runs on to its end while the CPU is halted.
            uint32_t between = starts[i].clock - starts[i - 1].clock;
            EXPECT_GT(between, PAL_FRAME_UNITS - PAL_FRAME_UNITS / 100);
            EXPECT_LT(between, PAL_FRAME_UNITS + PAL_FRAME_UNITS / 100);
        }
        // The last start's fault halts the CPU until the quit.
        EXPECT_EQ(count_of(log.text(), "Exception 3 "), STARTS);
    }
}

} // namespace
