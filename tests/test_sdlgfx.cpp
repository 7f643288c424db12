// The SDL display driver under SDL's dummy video driver: the probe, the mode choice, the
// screen it opens and the host display it fills, the palette for 8-bit screens, the
// true-colour tables' formats, full-screen and grab switches, the settings check, a failed
// reopen, and the close.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawing.h"
#include "gfx-sdl/hotkeys.h"
#include "gfx-sdl/sdlevents.h"
#include "gfx-sdl/sdlgfx.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "gfxutil.h"
#include "kyt_run.h"
#include "main.h"
#include "options.h"
#include "support.h"

namespace {

// The video driver the tests run with: SDL_VIDEODRIVER, dummy when it is not set.
std::string video_driver_setting()
{
    const char *v = std::getenv("SDL_VIDEODRIVER");
    return v != nullptr ? v : "dummy";
}

// Default preferences, the driver probed; closed at the end.
class SdlDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs_set_defaults(&current_prefs, 0);
        std::memcpy(static_cast<void *>(&pending_prefs), &current_prefs, sizeof pending_prefs);
        ASSERT_EQ(sdl_display_probe(), 1);
    }
    void TearDown() override
    {
        sdl_display_close();
    }
    // Holds an Amiga key and begins a hotkey sequence (its prefix key down), so a test can
    // see what a screen opening forgets.
    static void hold_keys()
    {
        hotkey_set_table(sdl_cooked_hotkeys());
        hotkey_check(SDLK_F12, 1);
        input_amiga_key(0x20, 1);
        while (keybuf_has_keys())
            keybuf_take();
    }
    // The hotkey sequence begun by hold_keys was forgotten: its next key completes nothing.
    static bool hotkeys_forgotten()
    {
        const int event = hotkey_check(SDLK_q, 1);
        hotkey_check(SDLK_q, 0);
        hotkey_check(SDLK_F12, 0);
        hotkey_forget_keys();
        return event == 0;
    }
    // The Amiga key held by hold_keys was released (its release code is in the ring).
    static bool held_key_released()
    {
        bool released = false;
        while (keybuf_has_keys())
            released |= keybuf_take() == (0x20 << 1 | 1);
        input_release_all_keys();
        while (keybuf_has_keys())
            keybuf_take();
        return released;
    }
};

TEST_F(SdlDisplay, ProbeLogsTheVersionAndTheDummyDriversDepth)
{
    sdl_display_close();
    LogCapture log;
    ASSERT_EQ(sdl_display_probe(), 1);
    std::string text = log.text();
    const SDL_version *v = SDL_Linked_Version();
    char version[80];
    std::snprintf(version, sizeof version, "SDLGFX: Using SDL version %d.%d.%d.\n", v->major, v->minor, v->patch);
    EXPECT_NE(text.find("SDLGFX: Initialized.\n"), std::string::npos) << text;
    EXPECT_NE(text.find(version), std::string::npos) << text;
    EXPECT_NE(text.find("SDLGFX: Display is 8 bits deep.\n"), std::string::npos) << text;
    EXPECT_EQ(sdlgfx.display_depth, 8);
    EXPECT_EQ(sdlgfx.host_mode_count, 0) << "the dummy driver takes any size: no list";
}

// A driver named in SDL_VIDEODRIVER is the only one tried; with none named and no X display,
// no driver starts (none of the graphical ones can, and SDL's text-mode ones are never
// tried), the log says how to name one, and SDL_VIDEODRIVER is left unset.
TEST_F(SdlDisplay, ProbeFailsWhenSdlVideoCannotStart)
{
    sdl_display_close();
    const std::string driver = video_driver_setting();
    const char *display = std::getenv("DISPLAY");
    const std::string display_setting = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    const struct {
        const char *driver;   // nullptr: none named
        const char *message;
    } cases[] = {
        {"no-such-driver", "SDLGFX: initialization failed - "},
        {nullptr, "SDLGFX: No display can be opened (DISPLAY is not set).\n"
                  "SDLGFX: SDL_VIDEODRIVER names the video driver to use (SDL_VIDEODRIVER=dummy runs "
                  "without a window).\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        if (c.driver != nullptr)
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        LogCapture log;
        EXPECT_EQ(sdl_display_probe(), 0);
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        const char *after = std::getenv("SDL_VIDEODRIVER");
        EXPECT_STREQ(after, c.driver);
    }
    if (display != nullptr)
        setenv("DISPLAY", display_setting.c_str(), 1);
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    ASSERT_EQ(sdl_display_probe(), 1);
}

// Without a host display kyt ends at once with exit code 1, before it reads any ROM; a screen
// that SDL cannot make (a window too wide for its 16-bit pitch) ends the run with 1 as well,
// before the machine runs.
TEST(SdlDisplayRun, KytEndsWithCodeOneWhenTheDisplayCannotStart)
{
    const struct {
        std::vector<std::string> args, environment;
        const char *message;
    } cases[] = {
        {{}, {"SDL_VIDEODRIVER=no-such-driver"}, "SDLGFX: initialization failed - "},
        {{"-s", "gfx_width=60000"}, {}, "Unable to set video mode: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"-r", std::string(ORVO_BINARY_DIR) + "/demo/demo.rom"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        KytProcess kyt(args, {}, {}, 120, c.environment);
        ASSERT_TRUE(kyt.started());
        EXPECT_EQ(kyt.wait(), 1) << kyt.log();
        EXPECT_NE(kyt.log().find(c.message), std::string::npos) << kyt.log();
        EXPECT_EQ(kyt.log().find("PAL mode"), std::string::npos) << "the machine never ran";
    }
}

// Without an X display and without a video driver named, kyt leaves SDL no text-mode driver
// to fall back on (one would draw into the terminal and hold it in raw mode, deaf to Ctrl-C):
// run in a terminal of its own, it says that no display can be opened and how to name a
// driver, and ends by itself at once with 1, writing no escape character.
TEST(SdlDisplayRun, WithoutADisplayKytEndsWithCodeOneAndLeavesTheTerminalAlone)
{
    const auto start = std::chrono::steady_clock::now();
    KytProcess kyt({"-r", std::string(ORVO_BINARY_DIR) + "/demo/demo.rom"}, {}, {}, 20,
                   {"DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "TERM=xterm"}, KytStreams::terminal);
    ASSERT_TRUE(kyt.started()) << kyt.log();
    EXPECT_EQ(kyt.wait(), 1) << kyt.log();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 5.0);
    EXPECT_EQ(kyt.log().find('\x1b'), std::string::npos) << kyt.log().size() << " bytes written";
    EXPECT_NE(kyt.log().find("SDLGFX: No display can be opened"), std::string::npos) << kyt.log().substr(0, 2000);
    EXPECT_NE(kyt.log().find("SDL_VIDEODRIVER"), std::string::npos) << kyt.log().substr(0, 2000);
    EXPECT_EQ(kyt.log().find("PAL mode"), std::string::npos) << "the machine never ran";
}

TEST_F(SdlDisplay, UnavailableSizeTakesTheSmallestListedModeThatHoldsIt)
{
    const struct {
        int w, h, want_w, want_h;
    } cases[] = {{700, 500, 800, 600},   {2000, 2000, 1024, 768}, {640, 480, 640, 480},
                 {641, 480, 800, 600},   {800, 601, 1024, 768},   {100, 100, 640, 480},
                 {1024, 768, 1024, 768}, {1025, 1, 1024, 768}};
    sdlgfx.host_mode_count = 3;
    sdlgfx.host_mode_list[0] = {1024, 768};
    sdlgfx.host_mode_list[1] = {800, 600};
    sdlgfx.host_mode_list[2] = {640, 480};
    for (const auto &c : cases) {
        int w = c.w, h = c.h;
        sdl_listed_mode_for(&w, &h);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
    }
}

// The default window on the dummy driver: an 8-bit software surface that needs no lock,
// drawn into directly in blocks of the whole height.
TEST_F(SdlDisplay, StartOpensTheWindowAndFillsTheHostDisplay)
{
    drawing.redraw_count = 0;
    hold_keys();
    ASSERT_EQ(sdl_display_start(), 1);
    SDL_Surface *s = sdlgfx.sdl_screen;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sdlgfx.sdl_draw_surface, s);
    EXPECT_EQ(s->w, 720);
    EXPECT_EQ(s->h, 568);
    EXPECT_EQ(host_display.width, 720);
    EXPECT_EQ(host_display.height, 568);
    EXPECT_EQ(host_display.pixel_bytes, 1);
    EXPECT_EQ(host_display.row_bytes, s->pitch);
    EXPECT_EQ(host_display.pixels, s->pixels);
    EXPECT_EQ(host_display.block_lines, 568);
    EXPECT_EQ(host_display.line_buffer, nullptr);
    EXPECT_EQ(host_display.driver_buffer, nullptr);
    EXPECT_EQ(sdlgfx.pixel_bits, 8);
    EXPECT_FALSE(sdlgfx.fullscreen);
    EXPECT_FALSE(sdlgfx.hardware_surface);
    EXPECT_EQ(host_display.lock_display(&host_display), 1);
    host_display.unlock_display(&host_display);
    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "Orvo");
    EXPECT_STREQ(icon, "Orvo");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "hide_cursor is on by default";
    EXPECT_TRUE(held_key_released()) << "the new screen releases the held keys";
    EXPECT_TRUE(hotkeys_forgotten()) << "and forgets the hotkey keys";
    EXPECT_EQ(drawing.redraw_count, 2) << "drawing was set up for the new screen";
    EXPECT_EQ(drawing.row_starts[0], host_display.pixels);
    EXPECT_EQ(drawing.row_starts[568], host_display.pixels + 568 * s->pitch);

    // The 8-bit screen's palette: the colour cube first (white is its last entry, 215), then
    // exact colours for the colours farthest from it, 0xEEE the first of them; SDL has them.
    EXPECT_EQ(colour_tables.colour12_pixels[0xFFF], 215u * 0x01010101u);
    EXPECT_EQ(colour_tables.colour12_pixels[0xEEE], 216u * 0x01010101u);
    EXPECT_EQ(colour_tables.colour12_pixels[0x000], 0u);
    EXPECT_EQ(sdlgfx.palette_next, 256);
    ASSERT_NE(s->format->palette, nullptr);
    const SDL_Color *pal = s->format->palette->colors;
    EXPECT_EQ(pal[215].r, 255);
    EXPECT_EQ(pal[215].g, 255);
    EXPECT_EQ(pal[215].b, 255);
    EXPECT_EQ(pal[216].r, 0xEE);
    EXPECT_EQ(pal[216].b, 0xEE);
    EXPECT_EQ(pal[1].b, 0x33) << "the cube's second entry is blue level 3";

    // The clear fills the surface with black.
    std::memset(s->pixels, 0x5A, static_cast<size_t>(s->pitch) * s->h);
    host_display.clear_display(&host_display);
    Uint8 black = static_cast<Uint8>(SDL_MapRGB(s->format, 0, 0, 0));
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
    for (int y = 0; y < s->h; y += 71)
        for (int x = 0; x < s->w; x += 13)
            ASSERT_EQ(p[y * s->pitch + x], black) << x << "," << y;
}

// The callbacks of screens that must be locked or are double-buffered (which the dummy driver
// never gives), on a drawing surface of the test's own: the lock hands out its pixels and
// rebuilds the row starts only when they moved; the flip copies the drawing surface to the
// screen.
TEST_F(SdlDisplay, LockedAndDoubleBufferedCallbacksWorkOnTheirSurfaces)
{
    ASSERT_EQ(sdl_display_start(), 1);
    SDL_Surface *screen = sdlgfx.sdl_screen;
    SDL_Surface *shadow = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 8, 0, 0, 0, 0);
    ASSERT_NE(shadow, nullptr);
    SDL_SetColors(shadow, sdlgfx.chipset_palette, 0, 256);
    static_cast<Uint8 *>(shadow->pixels)[20 * shadow->pitch + 10] = 7;
    sdlgfx.sdl_draw_surface = shadow;

    ASSERT_EQ(sdl_lock_surface(&host_display), 1);
    EXPECT_EQ(host_display.pixels, shadow->pixels);
    EXPECT_EQ(host_display.row_bytes, shadow->pitch);
    EXPECT_EQ(drawing.row_starts[1], host_display.pixels + shadow->pitch) << "the row starts follow the pixels";
    EXPECT_EQ(sdlgfx.last_pixels, host_display.pixels);
    sdl_unlock_surface(&host_display);
    drawing.row_starts[0] = nullptr;
    ASSERT_EQ(sdl_lock_surface(&host_display), 1);
    EXPECT_EQ(drawing.row_starts[0], nullptr) << "pixels that stayed: no rebuild";
    sdl_update_lines_locked(&host_display, 0, 10);
    sdl_unlock_surface(&host_display);

    static_cast<Uint8 *>(screen->pixels)[20 * screen->pitch + 10] = 0;
    sdl_flip_buffers(&host_display, 0, 0);
    EXPECT_EQ(static_cast<Uint8 *>(screen->pixels)[20 * screen->pitch + 10], 7) << "the shadow reached the screen";
    sdlgfx.sdl_draw_surface = screen;
    SDL_FreeSurface(shadow);
    setup_row_starts();
}

TEST_F(SdlDisplay, ABadColourModeIsReplacedByTheDefault)
{
    current_prefs.gfx_colour_mode = 6;
    LogCapture log;
    ASSERT_EQ(sdl_display_start(), 1);
    EXPECT_EQ(current_prefs.gfx_colour_mode, 0);
    EXPECT_NE(log.text().find("Bad color mode selected. Using default.\n"), std::string::npos);
}

// True-colour screens get colour tables for the channels of their format: each 12-bit colour
// is the pixel SDL maps its 8-bit levels to (twice in a word for 16-bit pixels).
TEST_F(SdlDisplay, TrueColourScreensBuildTablesForTheirChannels)
{
    const struct {
        int depth, pixel_bytes;
    } cases[] = {{16, 2}, {32, 4}};
    for (const auto &c : cases) {
        sdlgfx.display_depth = c.depth;
        ASSERT_EQ(sdl_display_start(), 1) << c.depth;
        EXPECT_EQ(host_display.pixel_bytes, c.pixel_bytes) << c.depth;
        const SDL_PixelFormat *f = sdlgfx.sdl_screen->format;
        const uint32_t colours[] = {0xFFF, 0x000, 0xF00, 0x0F0, 0x00F, 0x888, 0x123};
        for (uint32_t rgb : colours) {
            uint32_t v = SDL_MapRGB(f, ((rgb >> 8) & 15) * 17, ((rgb >> 4) & 15) * 17, (rgb & 15) * 17);
            if (c.pixel_bytes == 2)
                v |= v << 16;
            EXPECT_EQ(colour_tables.colour12_pixels[rgb], v) << c.depth << " " << std::hex << rgb;
        }
    }
}

// Palette entries are handed out in order 0, 1, 2, ... with the levels widened x 17, never
// past the 256th; every display start begins again at 0.
TEST_F(SdlDisplay, PaletteEntriesAreAllocatedInOrderAndNeverPast256)
{
    ASSERT_EQ(sdl_display_start(), 1);
    sdlgfx.palette_next = 0;
    const int levels[][3] = {{0, 0, 0}, {15, 15, 15}, {8, 0, 0}, {0, 14, 1}, {1, 2, 3}};
    for (int i = 0; i < 5; i++) {
        uint32_t slot = 0xDEAD;
        ASSERT_EQ(sdl_palette_alloc(levels[i][0], levels[i][1], levels[i][2], &slot), 1);
        EXPECT_EQ(slot, static_cast<uint32_t>(i));
        EXPECT_EQ(sdlgfx.chipset_palette[i].r, levels[i][0] * 17) << i;
        EXPECT_EQ(sdlgfx.chipset_palette[i].g, levels[i][1] * 17) << i;
        EXPECT_EQ(sdlgfx.chipset_palette[i].b, levels[i][2] * 17) << i;
    }
    EXPECT_EQ(sdlgfx.chipset_palette[1].r, 255) << "white is full white";
    for (int i = 5; i < 256; i++) {
        uint32_t slot;
        ASSERT_EQ(sdl_palette_alloc(3, 3, 3, &slot), 1);
    }
    uint32_t slot = 0xDEAD;
    EXPECT_EQ(sdl_palette_alloc(1, 1, 1, &slot), 0) << "the 257th colour is refused";
    EXPECT_EQ(slot, 0xDEADu);
    EXPECT_EQ(sdlgfx.palette_next, 256);
    // A new start hands out the palette afresh: the same colours at the same places.
    std::memset(colour_tables.colour12_pixels, 0, sizeof colour_tables.colour12_pixels);
    ASSERT_EQ(sdl_display_start(), 1);
    EXPECT_EQ(sdlgfx.palette_next, 256);
    EXPECT_EQ(colour_tables.colour12_pixels[0xFFF], 215u * 0x01010101u);
    EXPECT_EQ(colour_tables.colour12_pixels[0xEEE], 216u * 0x01010101u);
}

// The name of the SDL video driver in use: "dummy" in the tests, "x11" under Xvfb.
std::string video_driver()
{
    char name[32] = "";
    SDL_VideoDriverName(name, sizeof name);
    return name;
}

TEST_F(SdlDisplay, FullScreenTwiceReturnsToTheWindowAsBefore)
{
    const int hide[] = {0, 1};
    for (int h : hide) {
        current_prefs.hide_cursor = h;
        ASSERT_EQ(sdl_display_start(), 1);
        int grab = SDL_WM_GrabInput(SDL_GRAB_QUERY), cursor = SDL_ShowCursor(SDL_QUERY);
        EXPECT_EQ(cursor, h ? SDL_DISABLE : SDL_ENABLE);
        drawing.redraw_count = drawing.screen_lost = 0;
        hold_keys();
        sdl_switch_fullscreen();
        EXPECT_EQ(drawing.redraw_count, 2) << "the switch asks for a full redraw";
        EXPECT_EQ(drawing.screen_lost, 1);
        EXPECT_TRUE(sdl_is_fullscreen());
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        EXPECT_TRUE(hotkeys_forgotten()) << "every reopen forgets the hotkey keys";
        hold_keys();
        sdl_switch_fullscreen();
        EXPECT_FALSE(sdl_is_fullscreen());
        EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), grab) << h;
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), cursor) << h;
        EXPECT_TRUE(hotkeys_forgotten()) << "every reopen forgets the hotkey keys";
        EXPECT_EQ(host_display.width, 720);
    }
}

// A grab counts only when SDL confirms it: the dummy driver never grabs, so there nothing
// changes; a real window (x11 under Xvfb) is grabbed and released. In full screen the switch
// does nothing.
TEST_F(SdlDisplay, GrabSwitchesInAWindowOnlyAndShowsThePointerUnlessHidden)
{
    bool can_grab = video_driver() != "dummy";
    const int hide[] = {0, 1};
    for (int h : hide) {
        SCOPED_TRACE(h ? "pointer hidden" : "pointer shown");
        current_prefs.hide_cursor = h;
        ASSERT_EQ(sdl_display_start(), 1);
        int shown = h ? SDL_DISABLE : SDL_ENABLE;
        sdl_switch_grab();
        EXPECT_EQ(sdlgfx.grabbed, can_grab ? 1 : 0);
        EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), can_grab ? SDL_GRAB_ON : SDL_GRAB_OFF);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), can_grab ? SDL_DISABLE : shown);
        if (can_grab) {
            sdl_switch_grab();
            EXPECT_EQ(sdlgfx.grabbed, 0);
            EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), shown);
        }
        sdl_switch_fullscreen();
        int grab = SDL_WM_GrabInput(SDL_GRAB_QUERY);
        sdl_switch_grab();
        EXPECT_EQ(sdlgfx.grabbed, 0) << "no grab switch in full screen";
        EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), grab);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        sdl_switch_fullscreen();
    }
}

TEST_F(SdlDisplay, SettingsCheckReopensOnlyForDisplaySettings)
{
    ASSERT_EQ(sdl_display_start(), 1);
    drawing.redraw_count = 0;
    hold_keys();
    EXPECT_EQ(sdl_display_prefs_check(), 0);
    EXPECT_FALSE(hotkeys_forgotten()) << "nothing changed: no reopen";

    pending_prefs.map_raw_keys = !current_prefs.map_raw_keys;
    SDL_Surface *before = sdlgfx.sdl_screen;
    {
        LogCapture log;
        EXPECT_EQ(sdl_display_prefs_check(), 0);
        EXPECT_NE(log.text().find("keymap"), std::string::npos) << "the key mode is chosen again: " << log.text();
    }
    EXPECT_EQ(current_prefs.map_raw_keys, pending_prefs.map_raw_keys);
    EXPECT_EQ(sdlgfx.sdl_screen, before) << "the key mode needs no new screen";
    EXPECT_EQ(drawing.redraw_count, 0);

    pending_prefs.gfx_linemode = !current_prefs.gfx_linemode;
    hold_keys();
    EXPECT_EQ(sdl_display_prefs_check(), 0);
    EXPECT_EQ(current_prefs.gfx_linemode, pending_prefs.gfx_linemode);
    EXPECT_TRUE(hotkeys_forgotten()) << "the line mode reopens the screen";
    EXPECT_EQ(drawing.redraw_count, 2) << "and sets drawing up again";
    ASSERT_NE(sdlgfx.sdl_screen, nullptr);
    EXPECT_EQ(sdlgfx.sdl_screen->w, 720);
    EXPECT_EQ(sdlgfx.sdl_screen->h, 568);

    // A new window size is taken into the settings (clamped) but the open screen keeps the
    // driver's size.
    pending_prefs.gfx_width_windowed = 800;
    pending_prefs.gfx_height_windowed = 600;
    hold_keys();
    EXPECT_EQ(sdl_display_prefs_check(), 0);
    EXPECT_EQ(current_prefs.gfx_width_windowed, 800);
    EXPECT_TRUE(hotkeys_forgotten()) << "the new size reopens the screen";
    EXPECT_EQ(sdlgfx.sdl_screen->w, 720);

    // While the card is shown its screen stays: the settings are taken over, nothing reopens.
    sdlgfx.card_shown = 1;
    SDL_Surface *screen = sdlgfx.sdl_screen;
    pending_prefs.gfx_lores = !current_prefs.gfx_lores;
    hold_keys();
    EXPECT_EQ(sdl_display_prefs_check(), 0);
    EXPECT_EQ(current_prefs.gfx_lores, pending_prefs.gfx_lores);
    EXPECT_FALSE(hotkeys_forgotten()) << "no reopen while the card is shown";
    EXPECT_EQ(sdlgfx.sdl_screen, screen);
    sdlgfx.card_shown = 0;
}

// When the screen cannot be opened again, nothing is left to draw into: the host display
// holds no pixels and its lock fails, so drawing skips the frame.
TEST_F(SdlDisplay, AFailedReopenLeavesNothingToDrawInto)
{
    ASSERT_EQ(sdl_display_start(), 1);
    // SDL's video goes away and cannot come back: the reopen's video-mode call fails.
    sdl_display_close();
    const std::string driver = video_driver_setting();
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    LogCapture log;
    sdl_switch_fullscreen();
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    EXPECT_NE(log.text().find("Unable to set video mode: "), std::string::npos) << log.text();
    EXPECT_EQ(sdlgfx.sdl_screen, nullptr);
    EXPECT_EQ(sdlgfx.sdl_draw_surface, nullptr);
    EXPECT_EQ(host_display.pixels, nullptr);
    EXPECT_EQ(host_display.lock_display(&host_display), 0);
    host_display.unlock_display(&host_display);
    host_display.lines_done(&host_display, 0, 10);
    host_display.clear_display(&host_display);
    host_display.frame_done(&host_display, 0, 10);
    ASSERT_EQ(sdl_display_probe(), 1);
}

TEST_F(SdlDisplay, CloseFreesTheScreenAndDumpsTheRegisters)
{
    ASSERT_EQ(sdl_display_start(), 1);
    LogCapture log;
    sdl_display_close();
    EXPECT_EQ(sdlgfx.sdl_screen, nullptr);
    EXPECT_EQ(sdlgfx.sdl_draw_surface, nullptr);
    EXPECT_EQ(host_display.driver_buffer, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_NE(log.text().find("DMACON"), std::string::npos) << log.text();
    ASSERT_EQ(sdl_display_probe(), 1);
}

TEST_F(SdlDisplay, SmallEntriesAnswerAsTheyShould)
{
    LogCapture log;
    sdl_screenshot(1);
    EXPECT_EQ(log.text(), "Screenshot not supported yet\n");
    EXPECT_EQ(sdl_debugger_usable(), 1);
    EXPECT_EQ(sdl_pointer_trap_supported(), 1);
    EXPECT_EQ(sdl_pointer_trap_enabled(), 1);
}

}   // namespace
