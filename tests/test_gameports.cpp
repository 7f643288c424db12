// The game ports as the Amiga reads them: JOYxDAT for directions and mouse counts with the
// per-frame clamp and the 32-line polling bands, JOYTEST, POTGO/POTGOR with the buttons and
// the pot counters, the CIA-A fire lines with the CD32 pad's shift protocol, and the
// parallel-port joysticks on CIA-A port B and CIA-B port A.
#include <gtest/gtest.h>

#include "cia.h"
#include "custom.h"
#include "input_fixture.h"
#include "line_handler.h"
#include "memory.h"
#include "support.h"

namespace {

class GamePorts : public InputMachine {};

TEST_F(GamePorts, JoydatShowsTheEightDirections)
{
    const struct {
        const char *event;
        uint16_t joy0dat;
    } cases[] = {
        {"JOY1_RIGHT", 0x0003},      {"JOY1_LEFT", 0x0300},       {"JOY1_UP", 0x0100},
        {"JOY1_DOWN", 0x0001},       {"JOY1_RIGHT_DOWN", 0x0002}, {"JOY1_LEFT_UP", 0x0200},
        {"JOY1_LEFT_DOWN", 0x0301},  {"JOY1_RIGHT_UP", 0x0103},
    };
    for (const auto &c : cases) {
        input_do_event(ev(c.event), 1, 1, 0);
        EXPECT_EQ(input_read_joy0dat(), c.joy0dat) << c.event;
        EXPECT_EQ(input_read_joy1dat(), 0) << c.event;
        // Port 2's twin lands on JOY1DAT.
        std::string twin = c.event;
        twin[3] = '2';
        input_do_event(ev(c.event), 0, 1, 0);
        input_do_event(ev(twin.c_str()), 1, 1, 0);
        EXPECT_EQ(input_read_joy1dat(), c.joy0dat) << twin;
        input_do_event(ev(twin.c_str()), 0, 1, 0);
        EXPECT_EQ(input_read_joy0dat() | input_read_joy1dat(), 0) << c.event;
    }
}

TEST_F(GamePorts, AJoystickAxisPastTheDeadZoneIsADirection)
{
    // 33 % of 32767 is 10813; a value of exactly that counts as outside.
    const struct {
        int32_t horizontal, vertical;
        uint16_t joy0dat;
    } cases[] = {{10813, 0, 0x0003}, {10812, 0, 0}, {-10813, 0, 0x0300}, {0, -32767, 0x0100},
                 {0, 32767, 0x0001}, {32767, 32767, 0x0002}, {-10812, 10812, 0}};
    for (const auto &c : cases) {
        input_do_event(ev("JOY1_HORIZ"), c.horizontal, 32767, 0);
        input_do_event(ev("JOY1_VERT"), c.vertical, 32767, 0);
        EXPECT_EQ(input_read_joy0dat(), c.joy0dat) << c.horizontal << " " << c.vertical;
    }
}

TEST_F(GamePorts, DirectionsOverAMouseKeepItsCounterBits)
{
    input_maps.mouse_on_port[0] = 1;
    gameports.mouse_counter_x[0] = 0x57;
    gameports.mouse_counter_y[0] = 0xA9;
    EXPECT_EQ(input_read_joy0dat(), 0xA957) << "a mouse alone shows its counters";
    input_do_event(ev("JOY1_RIGHT_DOWN"), 1, 1, 0);
    // R = 1, D = 1: bit 1 R, bit 0 R xor D; the counters' other bits stay.
    EXPECT_EQ(input_read_joy0dat(), (0xA957 & 0xFCFC) | 0x0002);
}

TEST_F(GamePorts, FireButtonsReadOnCiaAPortABits6And7)
{
    const struct {
        const char *press;
        uint8_t bits;
    } cases[] = {{nullptr, 0xC0}, {"JOY1_FIRE_BUTTON", 0x80}, {"JOY2_FIRE_BUTTON", 0x40}};
    for (const auto &c : cases) {
        if (c.press != nullptr)
            input_do_event(ev(c.press), 1, 1, 0);
        EXPECT_EQ(get_byte(0xBFE001) & 0xC0, c.bits) << (c.press ? c.press : "none");
        EXPECT_EQ(input_cia_fire_read(), c.bits);
        if (c.press != nullptr)
            input_do_event(ev(c.press), 0, 1, 0);
    }
}

TEST_F(GamePorts, PotgorShowsTheSecondAndThirdButtons)
{
    custom_reg_bank.wput(0xDFF034, 0xFF00);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF016), 0x5500);
    const struct {
        const char *button;
        uint16_t potgor;
    } cases[] = {{"JOY1_2ND_BUTTON", 0x5100}, {"JOY1_3RD_BUTTON", 0x5400}, {"JOY2_2ND_BUTTON", 0x1500},
                 {"JOY2_3RD_BUTTON", 0x4500}};
    for (const auto &c : cases) {
        input_do_event(ev(c.button), 1, 1, 0);
        EXPECT_EQ(custom_reg_bank.wget(0xDFF016), c.potgor) << c.button;
        input_do_event(ev(c.button), 0, 1, 0);
    }
    EXPECT_EQ(custom_reg_bank.wget(0xDFF016), 0x5500);
}

TEST_F(GamePorts, PotgoStartHoldsTheInputLinesLowFor15Lines)
{
    custom_reg_bank.wput(0xDFF034, 0x0001);   // START, every line an input
    input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = 1;   // idle high lines
    for (int line = 0; line < 15; line++) {
        EXPECT_EQ(input_read_potgor(), 0) << "line " << line;
        input_update_pots();
    }
    EXPECT_EQ(input_read_potgor(), 0x5500);
}

TEST_F(GamePorts, PotPositionsAndTheirCounts)
{
    // Full deflection with range 32767 and a 33 % dead zone gives 255; the other end 1; the
    // rest 128. The counters count up to the position after a START.
    const struct {
        int32_t value;
        int32_t position;
    } cases[] = {{32767, 255}, {-32767, 1}, {0, 128}, {10812, 128}, {21954, 128 + 64}};
    for (const auto &c : cases) {
        input_do_event(ev("JOY1_HORIZ_POT"), c.value, 32767, 0);
        input_do_event(ev("JOY2_VERT_POT"), c.value, 32767, 0);
        EXPECT_EQ(inputdev.pot_position[0][0], c.position) << c.value;
        EXPECT_EQ(inputdev.pot_position[1][1], c.position) << c.value;
        input_write_potgo(0x0001);
        for (int line = 0; line < 300; line++)
            input_update_pots();
        EXPECT_EQ(input_read_pot0dat() & 0xFF, c.position & 0xFF) << c.value;
        EXPECT_EQ(input_read_pot1dat() >> 8, c.position & 0xFF) << c.value;
    }
}

TEST_F(GamePorts, APotAxisWithAFullDeadZoneStaysAtRest)
{
    current_prefs.input_joymouse_deadzone = 100;
    input_do_event(ev("JOY1_HORIZ_POT"), 32767, 32767, 0);
    EXPECT_EQ(inputdev.pot_position[0][0], 128);
    // Extreme ranges neither overflow nor trap.
    current_prefs.input_joymouse_deadzone = 99;
    input_do_event(ev("JOY1_HORIZ_POT"), INT32_MAX, INT32_MAX, 0);
    input_do_event(ev("JOY1_HORIZ_POT"), INT32_MIN, INT32_MAX, 0);
    input_do_event(ev("MOUSE1_HORIZ"), INT32_MAX, INT32_MAX, 0);
    input_do_event(ev("MOUSE1_HORIZ"), INT32_MIN, 1, 0);
}

TEST_F(GamePorts, JoytestSetsTheUpperSixBitsOfEachCounter)
{
    gameports.mouse_counter_x[0] = 0x01;
    gameports.mouse_counter_y[1] = 0x02;
    custom_reg_bank.wput(0xDFF036, 0xFFFF);
    EXPECT_EQ(gameports.mouse_counter_x[0], 0xFD);
    EXPECT_EQ(gameports.mouse_counter_y[0], 0xFC);
    EXPECT_EQ(gameports.mouse_counter_x[1], 0xFC);
    EXPECT_EQ(gameports.mouse_counter_y[1], 0xFE);
    EXPECT_EQ(gameports.counter_anchor_x[0], 0xFD);
    EXPECT_EQ(gameports.counter_anchor_y[1], 0xFE);
}

// The mouse mapped to port 0's axes, as a configuration would map it.
class GamePortMouse : public GamePorts {
protected:
    void SetUp() override
    {
        GamePorts::SetUp();
        map_event(mouse_map(0), 32, 0, "MOUSE1_HORIZ");
        map_event(mouse_map(0), 33, 0, "MOUSE1_VERT");
        map_event(mouse_map(0), 34, 0, "MOUSE1_WHEEL");
        input_apply_config(&current_prefs);
        input_maps.mouse_on_port[0] = 1;
    }
};

TEST_F(GamePortMouse, MouseMotionCountsWithTheMouseSpeed)
{
    const struct {
        int speed;
        int32_t dx, dy;
        uint16_t joy0dat;
    } cases[] = {{100, 10, 3, 0x030A}, {50, 10, 3, 0x0205}, {200, 10, -3, 0xFA14}, {100, -1, -1, 0xFFFF}};
    for (const auto &c : cases) {
        current_prefs.input_mouse_speed = c.speed;
        gameports.mouse_counter_x[0] = gameports.mouse_counter_y[0] = gameports.counter_anchor_x[0] = gameports.counter_anchor_y[0] = 0;
        input_reset_ports();
        input_mouse_axis(0, 0, c.dx, 0);
        input_mouse_axis(0, 1, c.dy, 0);
        input_frame_tick();
        EXPECT_EQ(input_read_joy0dat(), c.joy0dat) << "speed " << c.speed;
    }
}

TEST_F(GamePortMouse, RelativeMotionCarriesItsRoundingError)
{
    current_prefs.input_mouse_speed = 50;
    // Three moves of 3 at half speed (1.5 each) send 2, 2 and 1.
    const int32_t sent[] = {2, 2, 1};
    for (int32_t s : sent) {
        const int32_t before = inputdev.pending_motion[0][0];
        input_mouse_axis(0, 0, 3, 0);
        EXPECT_EQ(inputdev.pending_motion[0][0] - before, s);
    }
    // An absolute position change sends the difference whatever the speed.
    input_mouse_axis(0, 1, 100, 1);
    const int32_t before = inputdev.pending_motion[0][1];
    input_mouse_axis(0, 1, 130, 1);
    EXPECT_EQ(inputdev.pending_motion[0][1] - before, 30);
    EXPECT_EQ(inputdev.pointer_y, 130);
}

TEST_F(GamePortMouse, ACounterMovesAtMost127InAFrame)
{
    input_mouse_axis(0, 0, 500, 0);
    input_mouse_axis(0, 1, -500, 0);
    input_frame_tick();
    EXPECT_EQ(gameports.mouse_counter_x[0], 127);
    EXPECT_EQ(gameports.mouse_counter_y[0], -127);
    EXPECT_EQ(input_read_joy0dat(), 0x817F);
    // The rest was dropped at the frame's end.
    input_frame_tick();
    EXPECT_EQ(gameports.mouse_counter_x[0], 127);
    EXPECT_EQ(gameports.mouse_counter_y[0], -127);
}

int driver_reads;
void count_read() { driver_reads++; }

TEST_F(GamePortMouse, ReadsInLaterBandsPollAndMoveTheirShare)
{
    input_driver saved_joystick = input_drivers.active_joystick_driver, saved_mouse = input_drivers.active_mouse_driver;
    input_drivers.active_joystick_driver.read = count_read;
    input_drivers.active_mouse_driver.read = count_read;
    beam.lines_per_frame = 312;
    input_frame_tick();
    driver_reads = 0;
    input_mouse_axis(0, 0, 100, 0);
    beam.vpos = 40;
    input_read_joy0dat();   // the frame's first read polls nothing
    EXPECT_EQ(driver_reads, 0);
    beam.vpos = 50;
    input_read_joy0dat();   // the same 32-line band
    EXPECT_EQ(driver_reads, 0);
    EXPECT_EQ(gameports.mouse_counter_x[0], 0);
    beam.vpos = 70;
    input_read_joy0dat();
    EXPECT_EQ(driver_reads, 2) << "the joystick and the mouse driver";
    // 30 lines of 312: 9 percent of the pending motion.
    EXPECT_EQ(gameports.mouse_counter_x[0], 9);
    EXPECT_EQ(inputdev.pending_motion[0][0], 91);
    input_drivers.active_joystick_driver = saved_joystick;
    input_drivers.active_mouse_driver = saved_mouse;
    beam.vpos = 0;
}

TEST_F(GamePortMouse, ADigitalMouseDirectionMovesEveryFrameWhileHeld)
{
    current_prefs.input_joymouse_speed_digital = 6;
    input_do_event(ev("MOUSE1_RIGHT"), 1, 1, 0);
    const int32_t x_after[] = {6, 12, 18};
    for (int32_t x : x_after) {
        input_frame_tick();
        EXPECT_EQ(gameports.mouse_counter_x[0], x);
    }
    // A vertical press takes over: the horizontal motion stops being held.
    input_do_event(ev("MOUSE1_UP"), 1, 1, 0);
    input_frame_tick();
    EXPECT_EQ(gameports.mouse_counter_x[0], 24) << "the last horizontal step";
    EXPECT_EQ(gameports.mouse_counter_y[0], -6);
    input_frame_tick();
    EXPECT_EQ(gameports.mouse_counter_x[0], 24);
    EXPECT_EQ(gameports.mouse_counter_y[0], -12);
    input_do_event(ev("MOUSE1_UP"), 0, 1, 0);
    input_frame_tick();
    input_frame_tick();
    EXPECT_EQ(gameports.mouse_counter_y[0], -18) << "the release stops it after the pending step";
}

TEST_F(GamePortMouse, TheWheelSendsOnlyPressedCodes)
{
    input_mouse_axis(0, 2, 1, 0);
    input_frame_tick();
    input_mouse_axis(0, 2, -1, 0);
    input_frame_tick();
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0xF4, 0xF6}));
}

TEST_F(GamePorts, TheJoydatValueOfAStateSavePollsNothing)
{
    input_driver saved = input_drivers.active_joystick_driver;
    input_drivers.active_joystick_driver.read = count_read;
    input_drivers.active_mouse_driver.read = count_read;
    driver_reads = 0;
    gameports.joydat_first_read = 0;
    gameports.joydat_last_line = 0;
    beam.vpos = 200;
    inputdev.pending_motion[0][0] = 50;
    input_do_event(ev("JOY1_UP"), 1, 1, 0);
    EXPECT_EQ(joydat_value(0), 0x0100);
    EXPECT_EQ(driver_reads, 0);
    EXPECT_EQ(inputdev.pending_motion[0][0], 50);
    input_drivers.active_joystick_driver = saved;
    input_drivers.active_mouse_driver = {};
    beam.vpos = 0;
}

TEST_F(GamePorts, TheDriversArePolledAtOneLineOfTheFrame)
{
    input_driver saved = input_drivers.active_joystick_driver;
    input_drivers.active_joystick_driver.read = count_read;
    // The line is drawn from 0 .. lines - 2; with fewer than two lines there is none (no
    // division by a count of 0).
    const uint32_t lines[] = {312, 312, 312, 2, 1, 0};
    for (uint32_t n : lines) {
        beam.lines_per_frame = n;
        input_frame_tick();
        const int32_t c = inputdev.driver_read_countdown;
        EXPECT_GE(c, 0);
        EXPECT_LE(c, static_cast<int32_t>(n < 2 ? 0 : n - 2)) << n;
        driver_reads = 0;
        int polled_at = -1;
        for (int line = 1; line <= 400; line++) {
            input_update_pots();
            if (driver_reads == 1 && polled_at < 0)
                polled_at = line;
        }
        EXPECT_EQ(driver_reads, c > 0 ? 1 : 0) << n;
        EXPECT_EQ(polled_at, c > 0 ? c : -1) << n;
    }
    beam.lines_per_frame = 312;
    input_drivers.active_joystick_driver = saved;
}

// A CD32 pad on port 0 with only Blue held, its clock on the fire line driven by CIA-A.
TEST_F(GamePorts, TheCd32PadShiftsOutItsButtons)
{
    input_maps.cd32_pad[0] = 1;
    input_do_event(ev("JOY1_CD32_BLUE"), 1, 1, 0);
    put_byte(0xBFE201, 0x43);   // fire line of port 0 an output
    put_byte(0xBFE001, 0x40);
    custom_reg_bank.wput(0xDFF034, 0x0300);   // OUTLX, DATLX: the pad resets
    EXPECT_EQ(gameports.cd32_shift[0], 8);
    custom_reg_bank.wput(0xDFF034, 0x0200);   // OUTLX with DATLX clear: shift mode
    auto datly = [] { return (custom_reg_bank.wget(0xDFF016) >> 10) & 1; };
    EXPECT_EQ(datly(), 0) << "Blue";
    // Each falling clock edge moves on: Red ... Play are not held, then a 1 and a 0.
    const int expect[] = {1, 1, 1, 1, 1, 1, 1, 0};
    for (int edge = 0; edge < 8; edge++) {
        put_byte(0xBFE001, 0x00);
        put_byte(0xBFE001, 0x40);
        EXPECT_EQ(gameports.cd32_shift[0], 7 - edge);
        EXPECT_EQ(datly(), expect[edge]) << "after " << edge + 1 << " edges";
    }
    put_byte(0xBFE001, 0x00);
    EXPECT_EQ(gameports.cd32_shift[0], 0) << "the count stops at 0";
    // In shift mode the fire line stays high even with Red held; in normal mode Red is fire.
    input_do_event(ev("JOY1_CD32_RED"), 1, 1, 0);
    EXPECT_EQ(input_cia_fire_read() & 0x40, 0x40);
    custom_reg_bank.wput(0xDFF034, 0x0000);
    EXPECT_EQ(input_cia_fire_read() & 0x40, 0x00);
}

TEST_F(GamePorts, CiaADirectionWritesReachTheFireLines)
{
    put_byte(0xBFE201, 0x03);
    put_byte(0xBFE001, 0x40);
    gameports.last_fire_out[0] = 0;
    put_byte(0xBFE201, 0x43);
    EXPECT_EQ(gameports.last_fire_out[0], 0x40u) << "the direction write told the pad the line's level";
    input_maps.cd32_pad[0] = 1;
    gameports.cd32_shift[0] = 8;
    put_byte(0xBFE001, 0x00);
    EXPECT_EQ(gameports.cd32_shift[0], 7);
    // An input line clocks nothing.
    put_byte(0xBFE201, 0x03);
    put_byte(0xBFE001, 0x40);
    put_byte(0xBFE001, 0x00);
    EXPECT_EQ(gameports.cd32_shift[0], 7);
}

TEST_F(GamePorts, ParallelJoysticksReadOnThePrinterPort)
{
    // Without the adapter mapped the data port reads its outputs and 1s; CIA-B port A 0.
    put_byte(0xBFE301, 0x0F);   // data direction: low nibble outputs
    put_byte(0xBFE101, 0x05);
    EXPECT_EQ(get_byte(0xBFE101), 0xF5);
    EXPECT_EQ(get_byte(0xBFD000), 0x00);
    input_maps.parallel_joysticks_used = 1;
    put_byte(0xBFE301, 0x00);
    const struct {
        const char *event;
        uint8_t data;
        uint8_t control;
    } cases[] = {
        {nullptr, 0xFF, 0x07},
        {"PAR_JOY1_UP", 0xFE, 0x07},         {"PAR_JOY1_DOWN", 0xFD, 0x07},
        {"PAR_JOY1_LEFT", 0xFB, 0x07},       {"PAR_JOY1_RIGHT", 0xF7, 0x07},
        {"PAR_JOY2_UP", 0xEF, 0x07},         {"PAR_JOY2_DOWN", 0xDF, 0x07},
        {"PAR_JOY2_LEFT", 0xBF, 0x07},       {"PAR_JOY2_RIGHT", 0x7F, 0x07},
        {"PAR_JOY1_FIRE_BUTTON", 0xFF, 0x06}, {"PAR_JOY2_FIRE_BUTTON", 0xFF, 0x03},
        {"PAR_JOY1_RIGHT_UP", 0xF6, 0x07},
    };
    for (const auto &c : cases) {
        if (c.event != nullptr)
            input_do_event(ev(c.event), 1, 1, 0);
        EXPECT_EQ(get_byte(0xBFE101), c.data) << (c.event ? c.event : "none");
        EXPECT_EQ(get_byte(0xBFD000) & 7, c.control) << (c.event ? c.event : "none");
        if (c.event != nullptr)
            input_do_event(ev(c.event), 0, 1, 0);
    }
    EXPECT_EQ(input_parport_read_hook(1, 0x05, 0x07), 0x05) << "outputs read back";
    input_maps.parallel_joysticks_used = 0;
}

TEST_F(GamePorts, ApplyingAConfigurationResetsThePorts)
{
    input_do_event(ev("JOY1_RIGHT"), 1, 1, 0);
    input_do_event(ev("JOY2_FIRE_BUTTON"), 1, 1, 0);
    input_do_event(ev("PAR_JOY2_UP"), 1, 1, 0);
    gameports.cd32_shift[1] = 3;
    inputdev.pending_motion[0][1] = 9;
    input_apply_config(&current_prefs);
    EXPECT_EQ(input_read_joy0dat(), 0);
    EXPECT_EQ(input_cia_fire_read(), 0xC0);
    EXPECT_EQ(inputdev.port_direction[3], 0u);
    EXPECT_EQ(gameports.cd32_shift[1], 8);
    EXPECT_EQ(inputdev.pending_motion[0][1], 0);
}

}   // namespace
