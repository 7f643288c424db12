// Guest ROMs of our own booted in the whole machine with the input component: JOY0DAT
// copied into COLOR00 follows joystick events and mouse motion, and key events reach the
// program through CIA-A's serial register after the power-up codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byteorder.h"
#include "cia.h"
#include "custom_beam.h"
#include "events.h"
#include "gameports.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "standins.h"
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

std::vector<int> colour0_writes;
void watch_colour(const char *name, int n, int value)
{
    if (std::strcmp(name, "write_color_register") == 0 && n == 0)
        colour0_writes.push_back(value);
}

TEST(InputGuest, JoydatFollowsTheJoystickAndTheMouse)
{
    LogCapture log;
    std::vector<uint32_t> seen;
    int reports = 0;
    uint32_t in_chip_ram = 0;
    colour0_writes.clear();
    guest_report = [&](cpu_regs *r) {
        seen.push_back(dreg(r, 0) & 0xFFFF);
        switch (++reports) {
        case 2: input_do_event(input_event_by_name("JOY1_RIGHT"), 1, 1, 0); break;
        case 3: input_do_event(input_event_by_name("JOY1_RIGHT"), 0, 1, 0); break;
        case 4:
            // The mouse now: its counters show once no direction is held.
            mouse_on_port[0] = 1;
            input_mouse_axis(0, 0, 5, 0);
            input_mouse_axis(0, 1, 2, 0);
            break;
        case 5:
            input_mouse_axis(0, 0, -7, 0);
            break;
        case 6:
            in_chip_ram = get_be16(chip_ram + 0x300);
            request_quit();
            break;
        default: break;
        }
    };
    standin_call_hook = watch_colour;
    boot_guest_rom("input_joydat", [](prefs_record &p) {
        input_settings(p);
        p.input_config = 1;
        p.mouse_maps[1][0].enabled = 1;
        p.mouse_maps[1][0].events[32][0] = static_cast<int16_t>(input_event_by_name("MOUSE1_HORIZ"));
        p.mouse_maps[1][0].events[33][0] = static_cast<int16_t>(input_event_by_name("MOUSE1_VERT"));
    });
    standin_call_hook = nullptr;
    mouse_on_port[0] = 0;
    ASSERT_EQ(seen.size(), 6u) << log.text();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x0000, 0x0000, 0x0003, 0x0000, 0x0205, 0x02FE}));
    // Every value also went to COLOR00 (its low 12 bits are the colour) and chip RAM.
    std::vector<int> expect_colours;
    for (uint32_t v : seen)
        expect_colours.push_back(static_cast<int>(v));
    EXPECT_EQ(colour0_writes, expect_colours);
    EXPECT_EQ(in_chip_ram, 0x02FEu);
}

// The bytes CIA-A delivered and the emulated time at each, for one run of the keyboard ROM.
struct key_run {
    std::vector<uint32_t> bytes;
    std::vector<uint32_t> clock;
};

void run_keys(bool acknowledge, key_run &run)
{
    guest_report = [&run, acknowledge](cpu_regs *r) {
        run.bytes.push_back(cia[CIA_A].sdr & 0xFF);
        run.clock.push_back(cycle_clock);
        r->regs[2] = acknowledge ? 1 : 0;
        if (run.bytes.size() == 4)
            request_quit();
    };
    keybuf_reset();
    // A pressed and released through the event engine before the machine starts.
    input_do_event(input_event_by_name("KEY_A"), 1, 1, 0);
    input_do_event(input_event_by_name("KEY_A"), 0, 1, 0);
    boot_guest_rom("cia_keyboard", input_settings);
}

TEST(InputGuest, KeysFollowThePowerUpCodesAndWaitForTheHandshake)
{
    const struct {
        bool acknowledge;
        int last_gap;   // lines from A down to A up
    } cases[] = {{true, 32}, {false, 272}};
    for (const auto &c : cases) {
        LogCapture log;
        key_run run;
        run_keys(c.acknowledge, run);
        ASSERT_EQ(run.bytes.size(), 4u) << log.text();
        // 0xFD and 0xFE of the power-up stream, then A (0x20) down and up, each byte
        // inverted on the keyboard line.
        EXPECT_EQ(run.bytes, (std::vector<uint32_t>{0x04, 0x02, 0xBF, 0xBE}));
        const uint32_t line_units = cck_per_line * 512;
        const int gaps[] = {16, 16, c.last_gap};
        for (int i = 0; i < 3; i++) {
            const uint32_t units = run.clock[i + 1] - run.clock[i];
            EXPECT_EQ(static_cast<int>((units + line_units / 2) / line_units), gaps[i])
                << "gap " << i << (c.acknowledge ? " acknowledged" : " not acknowledged");
        }
    }
}

}   // namespace
