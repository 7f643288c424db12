// The host side of input in the whole machine: a guest ROM copies JOY0DAT into COLOR00 at
// every vertical blank while SDL events pushed into the dummy video driver's queue move the
// host mouse, and an F12+q pressed and released within one frame ends the run.
#include <gtest/gtest.h>

#include <SDL.h>
#include <vector>

#include "guest_machine.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "main.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "support.h"

namespace {

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

void push_key(int symbol, bool down)
{
    SDL_Event e{};
    e.type = e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(symbol);
    push(e);
}

void push_motion(int x, int y)
{
    SDL_Event e{};
    e.type = e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<uint16_t>(x);
    e.motion.y = static_cast<uint16_t>(y);
    push(e);
}

TEST(InputGuest, HostMouseMotionReachesJoy0datAndAQuickHotkeyQuits)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    LogCapture log;
    std::vector<uint32_t> seen;
    guest_report = [&](cpu_regs *r) {
        seen.push_back(dreg(r, 0) & 0xFFFF);
        switch (seen.size()) {
        case 1:
            push_motion(40, 20); // the window's pointer moves from (0, 0)
            break;
        case 3:
            push_motion(30, 25);
            break;
        case 5:
            push_key(SDLK_F12, true);
            push_key(SDLK_q, true);
            push_key(SDLK_q, false);
            push_key(SDLK_F12, false);
            break;
        case 50:
            request_quit(); // the hotkey failed: end anyway
            break;
        default:
            break;
        }
    };
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    defaults.chipset = 1;
    defaults.cpu_24bit_addressing = 1;
    defaults.gfx_vsync = 1; // paced by the absent display: no waits
    ASSERT_EQ(defaults.joyport0, 200) << "the mouse is on port 0";
    ASSERT_TRUE(run_guest_machine("input_joy0dat", dir.file("kick.rom"), defaults, [](prefs_record &) {},
                                  [](int) {
                                      keybuf_reset(); // applies the input configuration
                                  }));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(quit_state, 1);
    ASSERT_GE(seen.size(), 6u) << log.text();
    EXPECT_LT(seen.size(), 50u) << "F12+q did not quit";
    // The motion pushed during a frame is counted at its end: x in the low byte, y in the high.
    EXPECT_EQ(seen[0], 0x0000u);
    EXPECT_EQ(seen[1], 0x1428u);
    EXPECT_EQ(seen[2], 0x1428u);
    EXPECT_EQ(seen[3], 0x191Eu);
    // The run ends at the frame end that performs the quit.
    EXPECT_EQ(seen.size(), 6u);
}

} // namespace
