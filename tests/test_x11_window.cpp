// The real window: under an X server of its own (Xvfb) with SDL's x11 video driver, kyt on the
// demo ROM opens a window titled "Orvo" that shows the demo's picture (line-doubled, as by
// default), captured with xwd; keys sent to it with xdotool: the debugger hotkey leaves the
// demo running, Pause freezes its picture at almost no processor time and the next Pause
// moves it again; a quick click reaches the Amiga for a frame (a guest of our own counts the
// frames it sees the button down); and the display driver grabs and releases the pointer of a
// real window. Skipped with a message when Xvfb, xwd or xdotool is not installed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "demo_picture.h"
#include "guest_machine.h"
#include "kyt_run.h"
#include "rom_maker.h"

namespace {

bool installed(const char *program)
{
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// An X server on a free display number, ended with the test.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::string fd_text = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            fcntl(fds[1], F_SETFD, 0);   // the display number is written here
            execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number once it accepts clients.
        char buf[32] = "";
        size_t n = 0;
        while (n + 1 < sizeof buf) {
            ssize_t r = read(fds[0], buf + n, 1);
            if (r <= 0 || buf[n] == '\n')
                break;
            n++;
        }
        buf[n] = '\0';
        close(fds[0]);
        if (n > 0)
            display_ = std::string(":") + buf;
    }
    ~XServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// An xwd capture of a window: its size and its pixels as 0xRRGGBB.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads an XWD file of a TrueColor window (ZPixmap, 32 bits per pixel).
bool read_xwd(const bytes &f, Capture &c, std::string &why)
{
    if (f.size() < 100) {
        why = "short file";
        return false;
    }
    auto field = [&](int i) { return be32_at(f, 4 * static_cast<size_t>(i)); };
    const uint32_t header_size = field(0), format = field(2), width = field(4), height = field(5);
    const uint32_t byte_order = field(7), bpp = field(11), line_bytes = field(12);
    const uint32_t masks[3] = {field(14), field(15), field(16)};
    const uint32_t ncolors = field(19);
    if (format != 2 || bpp != 32) {
        why = "not a 32-bit ZPixmap";
        return false;
    }
    const size_t data = header_size + 12 * static_cast<size_t>(ncolors);
    if (data + static_cast<size_t>(line_bytes) * height > f.size()) {
        why = "pixels missing";
        return false;
    }
    c.width = static_cast<int>(width);
    c.height = static_cast<int>(height);
    c.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t *p = &f[data + y * line_bytes + 4 * x];
            uint32_t v = byte_order == 1 ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                                         : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
            uint32_t rgb = 0;
            for (uint32_t m : masks) {
                int shift = m != 0 ? __builtin_ctz(m) : 0;
                rgb = rgb << 8 | ((v & m) >> shift);
            }
            c.pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    return true;
}

uint32_t rgb_of(uint16_t c)
{
    return ((c >> 8) & 15) * 0x110000u | ((c >> 4) & 15) * 0x1100u | (c & 15) * 0x11u;
}

// Pixels of the capture that differ from the demo's picture as kyt shows it by default, every
// line on two host rows from the first displayed PAL line on; the sprite placed where the
// capture shows its left edge (the first red pixel of line 0x85).
int picture_differences(const Capture &c, std::string &first)
{
    const int first_line = 27;
    auto row_of = [&](int line) { return 2 * (line - first_line); };
    int sprite_left = -1000;
    for (int x = 0; x < c.width && sprite_left < 0; x++)
        if (c.at(x, row_of(0x85)) == rgb_of(0xF00))
            sprite_left = x;
    int wrong = 0;
    for (int line = first_line; row_of(line) + 1 < c.height; line++) {
        for (int x = 0; x < c.width; x++) {
            uint32_t want = rgb_of(demo_picture_colour(line, x, DEMO_PICTURE_LEFT, sprite_left));
            for (int half = 0; half < 2; half++) {
                uint32_t got = c.at(x, row_of(line) + half);
                if (got != want && wrong++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "line 0x%X x %d: 0x%06X, want 0x%06X", line, x, got, want);
                    first = text;
                }
            }
        }
    }
    return wrong;
}

// The window named Orvo of an X display, captured with xwd.
class OrvoWindow {
public:
    OrvoWindow(const std::string &display, const std::string &shot) : display_(display), shot_(shot) {}
    bool capture(Capture &c, std::string &why) const
    {
        const std::string cmd = "xwd -display " + display_ + " -name Orvo -silent -out '" + shot_ + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            why = "no window named Orvo";
            return false;
        }
        return read_xwd(read_all(shot_), c, why);
    }
    // Captures until the window shows the demo's picture once the first frames are drawn (at
    // most 30 s); answers the pixels that differ in the last capture, -1 when none was taken.
    int wait_for_demo_picture(Capture &c, std::string &why) const
    {
        int wrong = -1;
        std::string first;
        for (int attempt = 0; attempt < 300 && wrong != 0; attempt++) {
            usleep(100000);
            if (!capture(c, why))
                continue;
            if (c.width != 720 || c.height != 568) {
                why = "window of " + std::to_string(c.width) + " x " + std::to_string(c.height);
                continue;
            }
            wrong = picture_differences(c, first);
            why = std::to_string(wrong) + " pixels differ, first at " + first;
        }
        return wrong;
    }
    // Captures every tenth of a second (at most 10 s) until a capture is like the one before
    // (still: the picture stands) or unlike the given one (moving); answers false on time-out.
    bool wait_for_still(Capture &c, std::string &why) const
    {
        Capture last;
        for (int attempt = 0; attempt < 100; attempt++) {
            usleep(100000);
            if (capture(c, why) && !last.pixels.empty() && c.pixels == last.pixels)
                return true;
            last = c;
        }
        why = "the picture never stood still";
        return false;
    }
    bool wait_for_change_from(const Capture &from, std::string &why) const
    {
        Capture c;
        for (int attempt = 0; attempt < 100; attempt++) {
            usleep(100000);
            if (capture(c, why) && c.width == from.width && c.pixels != from.pixels)
                return true;
        }
        why = "the picture never changed";
        return false;
    }
    // Sends keys to the window with the input focus through the X server's test extension.
    bool keys(const std::string &xdotool_args) const
    {
        const std::string cmd = "DISPLAY=" + display_ + " xdotool " + xdotool_args + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

private:
    std::string display_, shot_;
};

// The real window's tests: start() runs an X server of their own and kyt on the demo ROM (or
// on the named guest ROM) in a window of it.
class X11Window : public ::testing::Test {
protected:
    void start(const std::string &guest = "")
    {
        x_.emplace();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
        KytFiles files;
        std::string rom = std::string(ORVO_BINARY_DIR) + "/demo/demo.rom";
        if (!guest.empty()) {
            const std::vector<uint8_t> image = guest_rom_image(guest);
            ASSERT_FALSE(image.empty()) << guest;
            files.push_back({"kick.rom", std::string(image.begin(), image.end())});
            rom = "kick.rom";
        }
        // Under LeakSanitizer the few bytes Xlib keeps for the process's lifetime are not ours.
        kyt_.emplace(std::vector<std::string>{"-r", rom}, files, KytFiles{}, 120,
                     std::vector<std::string>{"SDL_VIDEODRIVER=x11", "DISPLAY=" + x_->display(),
                                              std::string("LSAN_OPTIONS=suppressions=") + ORVO_TEST_DATA +
                                                  "/x11_leaks.supp"});
        ASSERT_TRUE(kyt_->started());
        ASSERT_TRUE(kyt_->wait_for_log("PAL mode")) << kyt_->log();
        window_.emplace(x_->display(), dir_.file("window.xwd"));
    }
    // Ended in reverse order: kyt before its X server.
    std::optional<XServer> x_;
    TempDir dir_;
    std::optional<KytProcess> kyt_;
    std::optional<OrvoWindow> window_;
};

TEST_F(X11Window, KytOnTheDemoRomShowsItsPictureInARealWindow)
{
    if (!installed("Xvfb") || !installed("xwd"))
        GTEST_SKIP() << "Xvfb or xwd is missing (Debian packages xvfb and x11-apps): no real window to check";
    ASSERT_NO_FATAL_FAILURE(start());
    KytProcess &kyt = *kyt_;

    // The window shows the picture once the first frames are drawn: capture until it does.
    Capture c;
    std::string why;
    EXPECT_EQ(window_->wait_for_demo_picture(c, why), 0) << why;
    EXPECT_EQ(c.width, 720);
    EXPECT_EQ(c.height, 568);

    // Ctrl-C ends it normally (there is no debugger to ask for).
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    EXPECT_NE(kyt.log().find("SDLGFX: Display is 32 bits deep.\n"), std::string::npos) << kyt.log();
}

// The processor time a process has used so far, in seconds, all its threads together.
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    // After the name: the state (field 3), then fields 4 on; user time is field 14, system 15.
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; n++)
        if (n >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Keys a user presses in the real window, sent with xdotool: F12+D, the debugger hotkey, says
// there is no debugger and the demo runs on (its sprite moves a pixel a frame, so captures a
// second apart differ); Pause freezes the picture (captures seconds apart are alike) while kyt
// takes almost no processor time, the next Pause moves it again, and F12+Q ends kyt with 0.
TEST_F(X11Window, PauseFreezesTheDemoAndTheDebuggerHotkeyLeavesItRunning)
{
    if (!installed("Xvfb") || !installed("xwd") || !installed("xdotool"))
        GTEST_SKIP() << "Xvfb, xwd or xdotool is missing (Debian packages xvfb, x11-apps and xdotool): no keys "
                        "to send to a real window";
    ASSERT_NO_FATAL_FAILURE(start());
    KytProcess &kyt = *kyt_;
    const OrvoWindow &window = *window_;
    Capture shown;
    std::string why;
    ASSERT_EQ(window.wait_for_demo_picture(shown, why), 0) << why;
    // With no window manager the keys go to the window that has the input focus.
    ASSERT_TRUE(window.keys("search --name '^Orvo$' windowfocus --sync"));

    ASSERT_TRUE(window.keys("keydown F12 key d keyup F12"));
    ASSERT_TRUE(kyt.wait_for_log("The built-in debugger is not part of this build.\n")) << kyt.log();
    Capture before, after;
    const double running_start = cpu_seconds(kyt.pid());
    ASSERT_TRUE(window.capture(before, why)) << why;
    sleep(1);
    ASSERT_TRUE(window.capture(after, why)) << why;
    const double running = cpu_seconds(kyt.pid()) - running_start;
    EXPECT_NE(after.pixels, before.pixels) << "the demo stopped after the debugger hotkey";

    ASSERT_TRUE(window.keys("key Pause"));
    Capture held, later;
    ASSERT_TRUE(window.wait_for_still(held, why)) << why;
    const double paused_start = cpu_seconds(kyt.pid());
    sleep(2);
    const double paused = (cpu_seconds(kyt.pid()) - paused_start) / 2;
    ASSERT_TRUE(window.capture(later, why)) << why;
    EXPECT_EQ(later.pixels, held.pixels) << "the paused picture moved";
    EXPECT_LT(paused, 0.2) << "a paused kyt keeps the processor busy";
    std::printf("kyt's processor use: %.3f of a core running, %.3f paused\n", running, paused);

    ASSERT_TRUE(window.keys("key Pause"));
    EXPECT_TRUE(window.wait_for_change_from(held, why)) << "the second Pause did not resume: " << why;

    ASSERT_TRUE(window.keys("keydown F12 key q keyup F12"));
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
}

// The Amiga colour (0xRGB) a capture shows at the middle of the window.
uint16_t middle_colour(const Capture &c)
{
    const uint32_t rgb = c.at(c.width / 2, c.height / 2);
    return static_cast<uint16_t>((rgb >> 20 & 15) << 8 | (rgb >> 12 & 15) << 4 | (rgb >> 4 & 15));
}

// A click of the left mouse button whose press and release reach kyt at once (xdotool click)
// reaches the Amiga: the guest, which counts the frames it sees the button down in COLOR00
// (0xF00 plus the count), sees it down for a frame; a press held for 300 ms is seen for many.
TEST_F(X11Window, AQuickClickReachesTheAmigaForAFrame)
{
    if (!installed("Xvfb") || !installed("xwd") || !installed("xdotool"))
        GTEST_SKIP() << "Xvfb, xwd or xdotool is missing (Debian packages xvfb, x11-apps and xdotool): no "
                        "clicks to send to a real window";
    ASSERT_NO_FATAL_FAILURE(start("mouse_button_frames"));
    KytProcess &kyt = *kyt_;
    const OrvoWindow &window = *window_;
    // Captures until the window shows a colour other than the given one (at most 10 s).
    auto colour_after = [&](uint16_t before) {
        Capture c;
        std::string why;
        for (int attempt = 0; attempt < 100; attempt++) {
            usleep(100000);
            if (window.capture(c, why) && c.width > 0 && middle_colour(c) != before)
                return middle_colour(c);
        }
        return before;
    };
    ASSERT_EQ(colour_after(0x000), 0xF00) << "the guest does not run";
    ASSERT_TRUE(window.keys("search --name '^Orvo$' mousemove --window %1 360 284"));
    ASSERT_TRUE(window.keys("click 1"));
    const uint16_t clicked = colour_after(0xF00);
    EXPECT_GE(clicked - 0xF00, 1) << "the click never reached the Amiga";
    ASSERT_TRUE(window.keys("mousedown 1 sleep 0.3 mouseup 1"));
    const uint16_t held = colour_after(clicked);
    EXPECT_GE(held - clicked, 5) << "a press held for 300 ms";
    std::printf("frames seen down: %d for the click, %d for the press of 300 ms\n", clicked - 0xF00, held - clicked);

    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
}

// The driver's own tests of the pointer grab and the full-screen switch, run in a real window.
TEST_F(X11Window, TheDisplayDriverGrabsAndReleasesARealWindowsPointer)
{
    if (!installed("Xvfb"))
        GTEST_SKIP() << "Xvfb is missing (Debian package xvfb): no real window to check";
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string cmd = "DISPLAY=" + x.display() + " SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions=" +
                            ORVO_TEST_DATA + "/x11_leaks.supp " + ORVO_BINARY_DIR +
                            "/tests/test_sdlgfx --gtest_filter='SdlDisplay.Grab*:SdlDisplay.FullScreen*' "
                            "> /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}   // namespace
