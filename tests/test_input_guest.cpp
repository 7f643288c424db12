// Guest ROMs of our own booted in the whole machine with the input component: JOY0DAT
// copied into COLOR00 follows joystick events and host mouse motion, a hotkey quits, and
// key events reach the program through CIA-A's serial register after the power-up codes, and
// the level-7 special event interrupts it. The debugger hotkey leaves the machine running;
// Pause holds it still, with the sound device paused, until the next Pause or a quit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "byteorder.h"
#include "cia.h"
#include "line_handler.h"
#include "debug.h"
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
#include "sdl_key_events.h"
#include "sound-sdl/sound.h"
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
// input configuration built from the port settings, the keypad layout on port 1), which
// configure may change; before_memory runs before the memory set-up.
void boot_with_input_defaults(const std::string &name, const std::function<void(prefs_record &)> &configure = {},
                              const std::function<void(int)> &before_memory = {})
{
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    defaults.chipset = 1;
    defaults.cpu_24bit_addressing = 1;
    defaults.gfx_vsync = 1;   // paced by the absent display: no waits
    ASSERT_EQ(defaults.joyport0, 200) << "the mouse is on port 0";
    auto no_change = [](prefs_record &) {};
    ASSERT_TRUE(run_guest_machine(name, dir.file("kick.rom"), defaults, configure ? configure : no_change,
                                  before_memory))
        << name;
    EXPECT_EQ(emulator.quit_state, QUIT_NOW);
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
            in_chip_ram = get_be16(mem.chip_ram + 0x300);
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
        EXPECT_EQ(drawn[i], colour_tables.colour12_pixels[seen[i - 1] & 0xFFF]) << "frame " << i;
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
        run.bytes.push_back(cias.cia[CIA_A].sdr & 0xFF);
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
        const uint32_t line_units = beam.cck_per_line * 512;
        const int gaps[] = {16, 16, c.last_gap};
        for (int i = 0; i < 3; i++) {
            const uint32_t units = run.clock[i + 1] - run.clock[i];
            EXPECT_EQ(static_cast<int>((units + line_units / 2) / line_units), gaps[i]) << "gap " << i << ", " << what;
        }
    }
}

// The debugger hotkey in a build without a debugger: it says so, once, and the machine runs on.
TEST(InputGuest, TheDebuggerHotkeyLeavesTheMachineRunning)
{
    LogCapture log;
    int reports = 0;
    guest_report = [&](cpu_regs *) {
        if (++reports == 2 || reports == 4) {
            push_key(SDLK_F12, true);
            push_key(SDLK_d, true);
            push_key(SDLK_d, false);
            push_key(SDLK_F12, false);
        }
        if (reports == 10)
            request_quit();
    };
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    boot_with_input_defaults("input_joydat");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(reports, 10) << "the run ended early\n" << log.text();
    EXPECT_EQ(static_cast<int>(debugger.debugger_on), 0) << "the request was taken";
    EXPECT_EQ(occurrences(log.text(), "The built-in debugger is not part of this build.\n"), 1) << log.text();
}

// ---- Pause ----
//
// The counting guest's reports, each the count at a vertical blank. While the emulation is
// paused a thread of the test sends expose events, as a window system does, so that the pump
// passes redraw the last frame; the drawing's frame callback then looks at the machine.

constexpr int PAUSE_FRAME_WIDTH = 720, PAUSE_FRAME_HEIGHT = 600;
std::vector<uint32_t> pause_frame(static_cast<size_t>(PAUSE_FRAME_WIDTH) * PAUSE_FRAME_HEIGHT);

// Called at each redraw while the emulation is paused, with held set when the redraw comes
// from the pause's own pump passes (the hold has paused the sound device), not from the frame
// end's pump just before. Answers false once it has acted to end the pause, which ends the
// watching.
std::function<bool(bool held)> paused_redraw;

// Frame callbacks so far, counted for the expose source.
std::atomic<int> frame_callbacks;

// Sends an expose event, waits until the drawing has redrawn for it, then waits 2 ms more
// before the next one, so that the pump pass that took it mostly finds no other and ends.
class ExposeSource {
public:
    ExposeSource()
        : thread_([this] {
              while (!stop_.load()) {
                  const int before = frame_callbacks.load();
                  SDL_Event e{};
                  e.type = SDL_VIDEOEXPOSE;
                  SDL_PushEvent(&e);
                  for (int waited = 0; waited < 200 && frame_callbacks.load() == before && !stop_.load(); waited++)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~ExposeSource()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void push_pause_key()
{
    push_key(SDLK_PAUSE, true);
    push_key(SDLK_PAUSE, false);
}

int paused_redraws;

void watch_paused_redraw()
{
    if (!emulation_paused || !paused_redraw)
        return;
    if (++paused_redraws == 1000) {
        ADD_FAILURE() << "the watching never ended the pause";
        emulation_paused = 0;
        paused_redraw = nullptr;
        return;
    }
    if (!paused_redraw(sound_driver.device_paused.load() == 1))
        paused_redraw = nullptr;
}

void watch_frame_done(host_display_record *, int, int)
{
    watch_paused_redraw();
    frame_callbacks++;
}

// What a paused machine must keep: the emulated clock, the CPU's place, the guest's count and
// the picture on the screen.
struct machine_snapshot {
    uint32_t clock, pc, count, d0;
    std::vector<uint32_t> picture;
    bool operator==(const machine_snapshot &) const = default;
};
machine_snapshot snapshot()
{
    return {cycle_clock, guest_pc(&m68k), get_be32(mem.chip_ram + 0x300), dreg(&m68k, 0), pause_frame};
}

// The counting guest's reports, and the sound device's state at each.
// The counting guest's reports, and the sound device's state and the host's time at each.
struct counter_run {
    std::vector<uint32_t> reports;
    std::vector<SDL_audiostatus> audio;
    std::vector<std::chrono::steady_clock::time_point> times;
};

// Boots the counting guest with the frames drawn into pause_frame and, unless paced sets up
// real-time pacing, with no real-time waits and the sound device open (SDL's dummy driver);
// at report pause_at the Pause key is pressed and on_redraw watches the pause (see
// paused_redraw). The run ends at report 10, or when a quit on_redraw asks for takes effect.
counter_run run_counter(int pause_at, std::function<bool(bool)> on_redraw,
                        const std::function<void(prefs_record &)> &paced = {})
{
    counter_run run;
    paused_redraw = std::move(on_redraw);
    paused_redraws = 0;
    std::optional<ExposeSource> exposes;
    void (*frame_done)(host_display_record *, int, int) = nullptr;
    guest_report = [&](cpu_regs *r) {
        run.reports.push_back(dreg(r, 0));
        run.audio.push_back(SDL_GetAudioStatus());
        run.times.push_back(std::chrono::steady_clock::now());
        if (run.reports.size() == 1) {
            // The drawing's own set-up is done.
            frame_done = host_display.frame_done;
            host_display.frame_done = watch_frame_done;
        }
        if (static_cast<int>(run.reports.size()) == pause_at) {
            push_pause_key();
            exposes.emplace();
        }
        if (run.reports.size() == 10)
            request_quit();
        if (run.reports.size() == 40) {
            ADD_FAILURE() << "the run did not end";
            request_quit();
        }
    };
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    std::fill(pause_frame.begin(), pause_frame.end(), 0xA5A5A5A5u);
    boot_with_input_defaults(
        "pause_counter",
        [&paced](prefs_record &p) {
            p.gfx_fullscreen_amiga = 1;   // with gfx_vsync: no real-time waits, every frame drawn
            p.gfx_framerate = 1;
            p.gfx_linemode = 0;
            p.sound_latency = 20;
            if (paced)
                paced(p);
        },
        [&paced](int) {
            draw_into_test_frame(pause_frame.data(), PAUSE_FRAME_WIDTH, PAUSE_FRAME_HEIGHT);
            if (paced)
                return;
            ASSERT_EQ(audio_probe(), 1);
            ASSERT_EQ(audio_open(), 1);
        });
    exposes.reset();
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    release_test_frame();
    if (frame_done != nullptr)
        host_display.frame_done = frame_done;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    guest_report = nullptr;
    paused_redraw = nullptr;
    emulation_paused = 0;
    return run;
}

// Pause holds the whole machine: across many pump passes the emulated clock, the CPU, the
// guest's memory and the picture stay as they are, the sound device is paused and the passes
// wait between them. The second Pause resumes it where it stopped: the guest's counts go on
// exactly as in a run without the pause, and the sound plays again.
TEST(InputGuest, PauseHoldsTheMachineAndTheNextPauseResumesItUnchanged)
{
    LogCapture log;
    const counter_run reference = run_counter(0, nullptr);
    ASSERT_EQ(reference.reports.size(), 10u) << log.text();
    ASSERT_LT(reference.reports[2], reference.reports[3]) << "the guest counts";

    constexpr int held_passes = 20;
    std::optional<machine_snapshot> at_pause;
    std::chrono::steady_clock::time_point first_held, last_held;
    int held = 0, changed = 0, audio_playing = 0, unheld_later = 0;
    const counter_run paused = run_counter(3, [&](bool in_hold) {
        if (!at_pause)
            at_pause = snapshot();
        if (!(snapshot() == *at_pause))
            changed++;
        if (!in_hold) {
            unheld_later += held > 0;
            return true;
        }
        if (++held == 1)
            first_held = std::chrono::steady_clock::now();
        if (SDL_GetAudioStatus() != SDL_AUDIO_PAUSED)
            audio_playing++;
        if (held < held_passes)
            return true;
        last_held = std::chrono::steady_clock::now();
        push_pause_key();
        return false;
    });
    EXPECT_EQ(held, held_passes) << log.text();
    EXPECT_EQ(changed, 0) << "the machine moved while paused";
    EXPECT_EQ(audio_playing, 0) << "the sound device played while paused";
    EXPECT_EQ(unheld_later, 0) << "the hold let the sound go before the pause ended";
    EXPECT_EQ(paused.reports, reference.reports) << "the pause changed what the guest counted";
    for (size_t i = 0; i < paused.audio.size(); i++)
        EXPECT_EQ(paused.audio[i], SDL_AUDIO_PLAYING) << "report " << i + 1;
    // An expose may come while a pass still takes its events, and is then taken in the same
    // pass; the redraws are those of at least half as many passes.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(last_held - first_held).count();
    EXPECT_GE(waited, (held_passes / 2 - 1) * 9) << "the pump passes do not wait between them";
}

// After a pause the real-time pacing starts afresh: the frame after it takes its whole frame of
// the host's time (20 ms), where a deadline left from before the pause would let it run at once
// to make up the time the pause took. At the real speed, and at the maximum speed, whose frame
// waits on its last line.
TEST(InputGuest, PacingAfterAPauseDoesNotMakeUpThePausedTime)
{
    for (int32_t speed : {0, -1}) {
        LogCapture log;
        int held = 0;
        const counter_run run = run_counter(
            3,
            [&](bool in_hold) {
                if (!in_hold || ++held < 5)
                    return true;
                push_pause_key();
                return false;
            },
            [speed](prefs_record &p) {
                p.gfx_vsync = 0;
                p.gfx_fullscreen_amiga = 0;
                p.cpu_speed = speed;
            });
        ASSERT_EQ(run.times.size(), 10u) << log.text();
        // Report 5 comes at once after the pause (its frame end raised the vertical blank),
        // report 6 at the end of the frame after it.
        const auto frame_after = std::chrono::duration_cast<std::chrono::microseconds>(run.times[5] - run.times[4]);
        EXPECT_GE(frame_after.count(), 15000) << "speed " << speed << ": the frame after the pause ran at once";
    }
}

// While paused the hotkeys and the window still end the run at once: F12+Q, the window's close
// button (SDL's quit event) and the break key (Ctrl-C). The guest reports nothing more.
TEST(InputGuest, QuitRequestsEndAPausedRun)
{
    const struct {
        const char *what;
        void (*request)();
    } cases[] = {
        {"F12+Q",
         [] {
             push_key(SDLK_F12, true);
             push_key(SDLK_q, true);
             push_key(SDLK_q, false);
             push_key(SDLK_F12, false);
         }},
        {"the close button",
         [] {
             SDL_Event e{};
             e.type = SDL_QUIT;
             ASSERT_EQ(SDL_PushEvent(&e), 0);
         }},
        {"the break key", debugger_break_key},
    };
    for (const auto &c : cases) {
        LogCapture log;
        int held = 0;
        const counter_run run = run_counter(3, [&](bool in_hold) {
            if (!in_hold)
                return true;
            if (++held == 3)
                c.request();
            if (held < 100)
                return true;
            push_pause_key();   // the request did not end the pause
            return false;
        });
        // The pass that takes the request may redraw once more.
        EXPECT_GE(held, 3) << c.what;
        EXPECT_LE(held, 5) << c.what << ": the pause outlasted the request";
        // The vertical blank of the frame end that took the Pause key reports; the frame it
        // begins ends in the pause.
        EXPECT_EQ(run.reports.size(), 4u) << c.what << ": the paused machine ran on\n" << log.text();
        EXPECT_EQ(emulator.quit_state, QUIT_NOW) << c.what;
        EXPECT_FALSE(debugger_break_quit_pending()) << c.what;
    }
}

}   // namespace
