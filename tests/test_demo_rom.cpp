// The demo ROM: a Kickstart image with a correct checksum, and what its program does in the
// whole machine (the copper's colour bands and pointers, the two planes, the blitter's
// rectangle, the sprite moving one pixel per frame, the tone every few seconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "byteorder.h"
#include "custom.h"
#include "copper.h"
#include "line_handler.h"
#include "guest_machine.h"
#include "host_drivers.h"
#include "host_timer.h"
#include "host_ui.h"
#include "kyt_run.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "demo_picture.h"
#include "disk_audio.h"
#include "rom_maker.h"
#include "drawing.h"
#include "gfx-sdl/sdlgfx.h"
#include "gfxutil.h"
#include "host_drivers.h"
#include "linerec.h"
#include "support.h"

namespace {

constexpr uint32_t PLANE1 = 0x10000, PLANE2 = 0x18000, ROW_BYTES = 40, ROWS = 256;
constexpr uint32_t SPRITE0 = 0x3000, FRAMES = 0x100;

TEST(DemoRom, ImageIsAKickstartWithACorrectChecksumHoldingTheProgram)
{
    bytes rom = read_all(std::string(ORVO_BINARY_DIR) + "/demo/demo.rom");
    bytes program = read_all(std::string(ORVO_BINARY_DIR) + "/demo/demo_rom.bin");
    ASSERT_EQ(rom.size(), ROM_SPACE_SIZE);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(rom_checksum_sum(rom.data(), ROM_SPACE_SIZE), 0xFFFFFFFFu);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), rom.begin()));
    EXPECT_EQ(be32_at(rom, 4), 0xF80008u) << "execution starts right after the vectors";
}

// kyt itself on the demo ROM, as the run script starts it: it runs until Ctrl-C, which ends
// it normally, and the display's close logs the chipset's registers.
TEST(DemoRom, KytRunsItUntilCtrlC)
{
    KytProcess kyt({"-r", std::string(ORVO_BINARY_DIR) + "/demo/demo.rom"});
    ASSERT_TRUE(kyt.started());
    ASSERT_TRUE(kyt.wait_for_log("PAL mode")) << kyt.log();
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    EXPECT_NE(kyt.log().find("COP1LC: "), std::string::npos) << kyt.log();
    EXPECT_EQ(kyt.log().find("Kickstart"), std::string::npos) << "the image is taken as a Kickstart";
}

// A paced run (real speed, no vertical sync): over counted frames 10 to 100 the frame
// statistics' millisecond total grows as the host clock read at their frame ends (the time
// each frame end's statistics step takes, kept as the last frame time): their average frame
// time is within 1 % of theirs by that clock. That clock is the wall clock: the steady clock
// read at the frame ends' event pump agrees within 3 % (the pump comes after the pacing wait,
// which may differ from frame to frame on a loaded host).
struct frame_clock {
    uint32_t counted, host_time;
    uint64_t ms_total;
    std::chrono::steady_clock::time_point at;
};
std::vector<frame_clock> *frame_clocks;
constexpr uint32_t FIRST_PACED = 10, LAST_PACED = 100;

void note_frame_end()
{
    const frame_statistics &s = pacing.frame_stats;
    frame_clocks->push_back({s.frame_count, s.last_frame_time, s.ms_total, std::chrono::steady_clock::now()});
    if (s.frame_count == LAST_PACED)
        request_quit();
}

TEST(DemoRom, APacedRunsAverageFrameTimeIsItsWallClockFrameTime)
{
    std::vector<frame_clock> clocks;
    frame_clocks = &clocks;
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    void (*pump)() = host_graphics.poll_events;
    bool ran = run_guest_machine(
        "demo_rom", dir.file("kick.rom"), defaults,
        [](prefs_record &p) {
            p.chipset = 1;
            p.cpu_speed = 0;
            p.gfx_vsync = 0;
        },
        [](int) { host_graphics.poll_events = note_frame_end; });
    host_graphics.poll_events = pump;
    ASSERT_TRUE(ran);
    auto at_count = [&](uint32_t n) {
        return std::find_if(clocks.begin(), clocks.end(), [n](const frame_clock &c) { return c.counted == n; });
    };
    auto first = at_count(FIRST_PACED), last = at_count(LAST_PACED);
    ASSERT_TRUE(first != clocks.end() && last != clocks.end());
    const double frames = LAST_PACED - FIRST_PACED;
    const double average_ms = static_cast<double>(last->ms_total - first->ms_total) / frames;
    const double host_ms = (last->host_time - first->host_time) * 1000.0 / host_timer.timebase_hz / frames;
    const double steady_ms = std::chrono::duration<double, std::milli>(last->at - first->at).count() / frames;
    EXPECT_NEAR(average_ms, host_ms, host_ms / 100);
    EXPECT_NEAR(host_ms, steady_ms, steady_ms * 3 / 100);
    std::printf("average frame time %.3f ms; by the host clock %.3f ms, by the steady clock %.3f ms\n",
                average_ms, host_ms, steady_ms);
}

struct frame_seen {
    uint32_t frames, pos_ctl, bplpt1, bplpt2;
    std::vector<uint8_t> picture;   // the host screen as the previous frame left it
};

std::vector<frame_seen> *seen_frames;
bytes *chip_at_end;   // chip RAM up to the end of plane 2, taken at the last frame
constexpr size_t FRAMES_TO_RUN = 12;
constexpr int WIDTH = 720, HEIGHT = 568;

// At every frame end, as the frame's drawing locks the display (before anything is drawn):
// the frame count, the sprite's control words, the plane pointers and the 8-bit host screen.
int (*driver_lock)(host_display_record *);
int observe(host_display_record *display)
{
    frame_seen f{get_be32(mem.chip_ram + FRAMES), get_be32(mem.chip_ram + SPRITE0), bpl.bplpt[0], bpl.bplpt[1], {}};
    SDL_Surface *s = sdlgfx.sdl_screen;
    if (s != nullptr) {
        f.picture.resize(static_cast<size_t>(WIDTH) * HEIGHT);
        for (int y = 0; y < HEIGHT; y++)
            std::memcpy(&f.picture[static_cast<size_t>(y) * WIDTH], static_cast<uint8_t *>(s->pixels) + y * s->pitch, WIDTH);
    }
    seen_frames->push_back(std::move(f));
    if (seen_frames->size() == FRAMES_TO_RUN) {
        chip_at_end->assign(mem.chip_ram, mem.chip_ram + PLANE2 + ROWS * ROW_BYTES);
        request_quit();
    }
    return driver_lock(display);
}

// Boots the demo ROM on the given 68000 model and checks what it drew.
void demo_rom_draws_its_picture(bool cycle_exact)
{
    LogCapture log;
    std::vector<frame_seen> frames;
    bytes chip;
    seen_frames = &frames;
    chip_at_end = &chip;
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    defaults.cpu_cycle_exact = cycle_exact;
    bool ran = run_guest_machine(
        "demo_rom", dir.file("kick.rom"), defaults,
        [](prefs_record &p) {
            p.chipset = 1;
            p.gfx_framerate = 1;
            p.cpu_24bit_addressing = 1;
            p.gfx_vsync = 1;
            p.gfx_fullscreen_amiga = 0;
            p.gfx_linemode = 0;
            p.gfx_correct_aspect = 0;
            p.gfx_center_horizontal = p.gfx_center_vertical = 0;
            p.show_leds = 1;
            p.cpu_speed = -1;
        },
        [](int) {
            // The host screen: the SDL driver's window on the dummy video driver, opened after
            // drawing's first set-up (which gives the host display its idle callbacks), as
            // the start-up does.
            drawing_setup();
            ASSERT_EQ(sdl_display_probe(), 1);
            ASSERT_EQ(sdl_display_start(), 1);
            driver_lock = host_display.lock_display;
            host_display.lock_display = observe;
        });
    sdl_display_close();
    ASSERT_TRUE(ran);
    if (cycle_exact) {
        EXPECT_NE(log.text().find("Building CPU function table, 44736 opcodes (0 -1 1).\n"), std::string::npos)
            << log.text();
    }
    ASSERT_EQ(frames.size(), FRAMES_TO_RUN) << log.text();
    ASSERT_EQ(chip.size(), PLANE2 + ROWS * ROW_BYTES);

    // The copper list and the display set-up.
    EXPECT_EQ(cop_state.cop1lc, 0x1000u);
    EXPECT_EQ(irq_dma.dmacon & 0x3E0, 0x3E0) << "DMAEN, BPLEN, COPEN, BLTEN and SPREN";
    EXPECT_EQ(bpl.bplcon0, 0x2200);
    EXPECT_FALSE(custom_shadow_word(0x002) & 0x4000) << "the blit is over";
    const struct {
        int n;
        uint16_t value;
    } fixed[] = {{1, 0xFFF}, {2, 0xF80}, {3, 0x840}, {17, 0xF00}, {18, 0xFF0}, {19, 0x00F}};
    for (const auto &f : fixed)
        EXPECT_EQ(line_records.chip_colors.ecs_colors[f.n], f.value) << "COLOR" << f.n;

    // Plane 1: stripes of 16 pixels; plane 2: the blitter's rectangle of words 6-13 of rows
    // 64-191, every other word still clear.
    for (uint32_t row = 0; row < ROWS; row++) {
        for (uint32_t w = 0; w < ROW_BYTES / 2; w++) {
            uint32_t off = row * ROW_BYTES + 2 * w;
            ASSERT_EQ(get_be16(&chip[PLANE1 + off]), (w & 1) ? 0 : 0xFFFF) << row << " " << w;
            bool inside = row >= 64 && row < 192 && w >= 6 && w < 14;
            ASSERT_EQ(get_be16(&chip[PLANE2 + off]), inside ? 0xFFFF : 0) << row << " " << w;
        }
    }

    // Every whole frame the copper set the plane pointers at the top and both planes fetched
    // their 256 rows of 20 words.
    for (size_t i = 2; i < frames.size(); i++) {
        EXPECT_EQ(frames[i].bplpt1, PLANE1 + ROWS * ROW_BYTES) << i;
        EXPECT_EQ(frames[i].bplpt2, PLANE2 + ROWS * ROW_BYTES) << i;
    }

    // The sprite moves one pixel to the right per vertical blank: SPR0POS holds VSTART 0x80
    // and HSTART bits 8-1, SPR0CTL VSTOP 0x90 and HSTART bit 0.
    for (size_t i = 2; i < frames.size(); i++) {
        uint32_t x = 0x80 + frames[i].frames;
        EXPECT_EQ(frames[i].pos_ctl, (0x80u << 24) | ((x >> 1) << 16) | 0x9000u | (x & 1))
            << std::hex << frames[i].pos_ctl << " frame " << std::dec << frames[i].frames;
        EXPECT_EQ(frames[i].frames, frames[i - 1].frames + 1);
    }

    // The pictures of the last frames, pixel by pixel: host row 0 shows the first displayed
    // line, the playfield starts at host x 42 (horizontal position 0x81), and the sprite
    // at horizontal position H shows from host x 42 + 2 (H - 0x81), where the vertical blank
    // before the drawn frame put it.
    for (size_t i = FRAMES_TO_RUN - 3; i < FRAMES_TO_RUN; i++) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const std::vector<uint8_t> &pic = frames[i].picture;
        ASSERT_EQ(pic.size(), static_cast<size_t>(WIDTH) * HEIGHT);
        const int left = DEMO_PICTURE_LEFT;
        const int sprite_x = 0x80 + static_cast<int>(frames[i].frames);
        const int sprite_left = left + (sprite_x - 0x81) * 2;
        int wrong = 0;
        for (int line = static_cast<int>(beam.first_display_line); line < 312; line++) {
            const int row = line - static_cast<int>(beam.first_display_line);
            for (int x = 0; x < WIDTH; x++) {
                uint8_t want = static_cast<uint8_t>(colour_tables.colour12_pixels[demo_picture_colour(line, x, left, sprite_left)]);
                if (pic[static_cast<size_t>(row) * WIDTH + x] != want && ++wrong <= 10)
                    ADD_FAILURE() << "line " << std::hex << line << std::dec << " x " << x << ": pixel "
                                  << int{pic[static_cast<size_t>(row) * WIDTH + x]} << ", want " << int{want};
            }
        }
        EXPECT_EQ(wrong, 0);

        // The status line in the bottom eleven rows: its edge rows in the frame colour over
        // every box, the power lamp's box lit as the CIA left it.
        auto at = [&](int x, int row) { return pic[static_cast<size_t>(row) * WIDTH + x]; };
        const uint8_t frame_colour = static_cast<uint8_t>(colour_tables.colour12_pixels[0x333]);
        for (int k = 0; k < 9; k++) {
            const int bx = WIDTH - 298 + 32 * k;
            for (int x = bx - 1; x <= bx + 24; x++) {
                EXPECT_EQ(at(x, HEIGHT - 11), frame_colour) << "box " << k << " x " << x;
                EXPECT_EQ(at(x, HEIGHT - 1), frame_colour) << "box " << k << " x " << x;
            }
        }
        const uint16_t power = ui_status.power_led ? 0xC00 : 0x300;
        EXPECT_EQ(at(WIDTH - 298 + 64, HEIGHT - 5), static_cast<uint8_t>(colour_tables.colour12_pixels[power]));
    }
}

TEST(DemoRom, DrawsBandsPlanesABlitAndAMovingSprite) { demo_rom_draws_its_picture(false); }

// The cycle-exact 68000 runs the same ROM to the same picture.
TEST(DemoRom, TheCycleExactModelDrawsTheSamePicture)
{
    demo_rom_draws_its_picture(true);
    EXPECT_EQ(current_prefs.cpu_cycle_exact, 1);
}

// The demo's sound with the user's sound settings (the defaults), captured through SDL's disk
// audio device over 200 frames (4 s): channel 0, on the left, plays a quiet 440 Hz tone for
// 12 frames from the first vertical blank and again 175 frames later; between the two the
// output is silent.
void (*driver_poll)();
void quit_at_frame_200()
{
    if (get_be32(mem.chip_ram + FRAMES) >= 200)
        request_quit();
    driver_poll();
}

TEST(DemoRom, PlaysAShortQuietToneEveryFewSeconds)
{
    TempDir dir;
    const std::string path = dir.file("sound.raw");
    LogCapture log;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    driver_poll = host_graphics.poll_events;
    host_graphics.poll_events = quit_at_frame_200;
    bool ran = run_guest_machine(
        "demo_rom", dir.file("kick.rom"), defaults, [](prefs_record &p) { p.cpu_speed = -1; },
        [&](int) { open_disk_audio(path); });
    host_graphics.poll_events = driver_poll;
    close_disk_audio();
    ASSERT_TRUE(ran);
    ASSERT_EQ(current_prefs.sound_bits, 16);
    ASSERT_EQ(current_prefs.sound_channels, 1) << "stereo";

    // 16-bit stereo frames at 44,100 a second; the runs of sound, apart by at most 10 ms of
    // silence inside one.
    const std::vector<int16_t> s = read_samples(path);
    const size_t frames = s.size() / 2;
    ASSERT_GT(frames, size_t{44100 * 3}) << log.text();
    struct run {
        size_t first, last;
        int peak_left, peak_right;
        size_t rises;
    };
    std::vector<run> runs;
    for (size_t i = 1; i < frames; i++) {
        const int l = s[2 * i], r = s[2 * i + 1];
        if (l == 0 && r == 0)
            continue;
        if (runs.empty() || i - runs.back().last > 441)
            runs.push_back({i, i, 0, 0, 0});
        run &t = runs.back();
        t.last = i;
        t.peak_left = std::max(t.peak_left, std::abs(l));
        t.peak_right = std::max(t.peak_right, std::abs(r));
        if (l > 0 && s[2 * (i - 1)] <= 0)
            t.rises++;
    }
    ASSERT_EQ(runs.size(), 2u) << "the sound is silent or not in two tones";
    const double frame_seconds = 312.0 * 227.0 / 3546895.0;
    for (const run &t : runs) {
        const double seconds = static_cast<double>(t.last - t.first) / 44100.0;
        EXPECT_NEAR(seconds, 12 * frame_seconds, 0.03);
        EXPECT_NEAR(static_cast<double>(t.rises) / seconds, 3546895.0 / (504 * 16), 10);
        // Quiet: the sample's peak 64 at volume 24, doubled to 16 bits, is 3,072 (a tenth of
        // full scale) before the stereo stage's weights of 26 and 6 in 32nds.
        EXPECT_NEAR(t.peak_left, 3072 * 26 / 32, 1);
        EXPECT_NEAR(t.peak_right, 3072 * 6 / 32, 1);
    }
    EXPECT_NEAR(static_cast<double>(runs[1].first - runs[0].first) / 44100.0, 175 * frame_seconds, 0.03);
}

}   // namespace
