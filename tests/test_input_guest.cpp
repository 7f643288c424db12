// Guest ROMs of our own booted in the whole machine with the input component: JOY0DAT
// copied into COLOR00 follows joystick events and host mouse motion, a hotkey quits, and
// key events reach the program through CIA-A's serial register after the power-up codes, and
// the level-7 special event interrupts it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "byteorder.h"
#include "cia.h"
#include "custom_beam.h"
#include "events.h"
#include "drawing.h"
#include "gameports.h"
#include "gfxutil.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "linerec.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "support.h"

namespace {

// The input settings a configuration file would give, on top of the ROM's defaults.
void input_settings(prefs_record &p)
{
    p.input_mouse_speed = 100;
    p.input_joystick_deadzone = 33;
    p.input_joymouse_deadzone = 33;
    p.input_autofire = 10;
}

// COLOR00 as each report found it.
std::vector<int> colour0_writes;

// A host mouse motion to window position (x, y) waiting in SDL's queue, with the motion
// from the last position pushed as its relative part (the pump takes one or the other).
int last_x, last_y;
void push_motion(int x, int y)
{
    SDL_Event m{};
    m.type = m.motion.type = SDL_MOUSEMOTION;
    m.motion.x = static_cast<Uint16>(x);
    m.motion.y = static_cast<Uint16>(y);
    m.motion.xrel = static_cast<Sint16>(x - last_x);
    m.motion.yrel = static_cast<Sint16>(y - last_y);
    last_x = x;
    last_y = y;
    ASSERT_EQ(SDL_PushEvent(&m), 0);
}

// Boots the named ROM with the preferences' defaults (the mouse on port 0 through the
// input configuration built from the port settings, the keypad layout on port 1).
void boot_with_input_defaults(const std::string &name)
{
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    defaults.chipset = 1;
    defaults.cpu_24bit_addressing = 1;
    defaults.gfx_vsync = 1;   // paced by the absent display: no waits
    ASSERT_EQ(defaults.joyport0, 200) << "the mouse is on port 0";
    ASSERT_TRUE(run_guest_machine(name, dir.file("kick.rom"), defaults, [](prefs_record &) {})) << name;
    EXPECT_EQ(quit_state, 1);
}

// A host key waiting in SDL's queue.
void push_key(int symbol, bool down)
{
    SDL_Event e{};
    e.type = e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(symbol);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

TEST(InputGuest, F12AndQWithinOneFrameQuitTheMachine)
{
    LogCapture log;
    int reports = 0;
    guest_report = [&](cpu_regs *) {
        if (++reports == 2) {
            push_key(SDLK_F12, true);
            push_key(SDLK_q, true);
            push_key(SDLK_q, false);
            push_key(SDLK_F12, false);
        }
        if (reports == 50)
            request_quit();   // the hotkey did not quit: end the run anyway
    };
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    boot_with_input_defaults("input_joydat");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The frame end after the keys performs the quit; the vertical blank that starts the
    // next frame still reports before the quit takes effect.
    EXPECT_EQ(reports, 3) << log.text();
}

TEST(InputGuest, JoydatFollowsTheJoystickAndTheMouse)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    LogCapture log;
    std::vector<uint32_t> seen;
    uint32_t in_chip_ram = 0;
    colour0_writes.clear();
    last_x = last_y = 0;
    guest_report = [&](cpu_regs *r) {
        seen.push_back(dreg(r, 0) & 0xFFFF);
        colour0_writes.push_back(line_records.chip_colors.ecs_colors[0]);
        switch (seen.size()) {
        case 2: input_do_event(input_event_by_name("JOY1_RIGHT"), 1, 1, 0); break;
        case 3: input_do_event(input_event_by_name("JOY1_RIGHT"), 0, 1, 0); break;
        // The host mouse: the event pump takes its motion at the frame end; the counters
        // show once no direction is held.
        case 4: push_motion(40, 20); break;
        case 6: push_motion(30, 25); break;
        case 7:
            in_chip_ram = get_be16(chip_ram + 0x300);
            request_quit();
            break;
        default: break;
        }
    };
    boot_with_input_defaults("input_joydat");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_EQ(seen.size(), 7u) << log.text();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x0000, 0x0000, 0x0003, 0x0000, 0x1428, 0x1428, 0x191E}));
    // Every value also went to COLOR00 (which keeps its low 12 bits) and chip RAM.
    std::vector<int> expect_colours;
    for (uint32_t v : seen)
        expect_colours.push_back(static_cast<int>(v & 0xFFF));
    EXPECT_EQ(colour0_writes, expect_colours);
    EXPECT_EQ(in_chip_ram, 0x191Eu);
}

// The same guest drawing into a host frame buffer the test owns: the host mouse's motion
// changes JOY0DAT, which the guest copies into COLOR00, and so the colour of the drawn frame.
TEST(InputGuest, HostMouseMotionChangesTheDrawnColour)
{
    constexpr int width = 720, height = 600;
    static std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    std::fill(frame.begin(), frame.end(), 0xA5A5A5A5u);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    LogCapture log;
    static std::vector<uint32_t> seen, drawn;
    seen.clear();
    drawn.clear();
    last_x = last_y = 0;
    // At each vertical blank the frame before it has been drawn: a pixel of its row 100
    // (no bitplanes: the whole line is COLOR00), and the value the guest reports.
    guest_report = [](cpu_regs *r) {
        drawn.push_back(frame[static_cast<size_t>(100) * width + width / 2]);
        seen.push_back(dreg(r, 0) & 0xFFFF);
        if (seen.size() == 2)
            push_motion(40, 20);
        if (seen.size() == 4)
            push_motion(30, 25);
        if (seen.size() == 7)
            request_quit();
    };
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    defaults.chipset = 1;
    defaults.cpu_24bit_addressing = 1;
    defaults.gfx_vsync = 1;
    defaults.gfx_framerate = 1;
    defaults.gfx_linemode = 0;
    bool ran = run_guest_machine(
        "input_joydat", dir.file("kick.rom"), defaults, [](prefs_record &) {},
        [](int) { draw_into_test_frame(frame.data(), width, height); });
    release_test_frame();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_TRUE(ran);
    ASSERT_EQ(seen.size(), 7u) << log.text();
    EXPECT_NE(seen.front(), seen.back()) << "the motion moved the counters";
    // Each frame shows the colour the guest wrote at the vertical blank that began it.
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_EQ(drawn[i], colour12_pixels[seen[i - 1] & 0xFFF]) << "frame " << i;
}

TEST(InputGuest, TheLevel7EventInterruptsThroughAMaskOf7)
{
    LogCapture log;
    uint32_t level = 0, sr = 0;
    int reports = 0;
    guest_report = [&](cpu_regs *r) {
        reports++;
        level = dreg(r, 0);
        sr = dreg(r, 1) & 0xFFFF;
        request_quit();
    };
    // Raised before the start: performed at the first frame end, taken by the next
    // instruction.
    input_do_event(input_event_by_name("SPC_IRQ7"), 1, 1, 0);
    boot_guest_rom("input_nmi", input_settings);
    ASSERT_EQ(reports, 1) << log.text();
    EXPECT_EQ(level, 7u);
    EXPECT_EQ(sr & 0x0700, 0x0700u) << "the program ran with the mask at 7";
}

// The bytes CIA-A delivered and the emulated time at each, for one run of the keyboard ROM.
struct key_run {
    std::vector<uint32_t> bytes;
    std::vector<uint32_t> clock;
};

// A pressed and released before the machine starts, through the event engine or as host
// keys that the event pump takes at the first frame end.
void run_keys(bool acknowledge, bool host_keys, key_run &run)
{
    guest_report = [&run, acknowledge](cpu_regs *r) {
        run.bytes.push_back(cia[CIA_A].sdr & 0xFF);
        run.clock.push_back(cycle_clock);
        r->regs[2] = acknowledge ? 1 : 0;
        if (run.bytes.size() == 4)
            request_quit();
    };
    keybuf_reset();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    if (host_keys) {
        push_key(SDLK_a, true);
        push_key(SDLK_a, false);
    } else {
        input_do_event(input_event_by_name("KEY_A"), 1, 1, 0);
        input_do_event(input_event_by_name("KEY_A"), 0, 1, 0);
    }
    boot_guest_rom("cia_keyboard", input_settings);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(InputGuest, KeysFollowThePowerUpCodesAndWaitForTheHandshake)
{
    const struct {
        bool acknowledge, host_keys;
        int last_gap;   // lines from A down to A up
    } cases[] = {{true, false, 32}, {false, false, 272}, {true, true, 32}, {false, true, 272}};
    for (const auto &c : cases) {
        LogCapture log;
        key_run run;
        run_keys(c.acknowledge, c.host_keys, run);
        const std::string what = std::string(c.host_keys ? "host keys" : "engine events") +
                                 (c.acknowledge ? ", acknowledged" : ", not acknowledged");
        ASSERT_EQ(run.bytes.size(), 4u) << what << "\n" << log.text();
        // 0xFD and 0xFE of the power-up stream, then A (0x20) down and up, each byte
        // inverted on the keyboard line.
        EXPECT_EQ(run.bytes, (std::vector<uint32_t>{0x04, 0x02, 0xBF, 0xBE})) << what;
        const uint32_t line_units = cck_per_line * 512;
        const int gaps[] = {16, 16, c.last_gap};
        for (int i = 0; i < 3; i++) {
            const uint32_t units = run.clock[i + 1] - run.clock[i];
            EXPECT_EQ(static_cast<int>((units + line_units / 2) / line_units), gaps[i]) << "gap " << i << ", " << what;
        }
    }
}

}   // namespace
