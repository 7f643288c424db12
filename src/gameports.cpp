// The game ports as the Amiga reads them, built from the per-port state of the event engine.
// Entry points: the register entries input_read_joy0dat, input_read_joy1dat,
// input_write_joytest, input_read_pot0dat, input_read_pot1dat, input_write_potgo and
// input_read_potgor; input_update_pots (once per line); input_cia_fire_read,
// input_cia_fire_write and input_parport_read_hook (the CIAs' ports); mouse_move_percent and
// gameports_frame_start (the frame's input work); gameports_reset and gameports_reset_pads;
// gameports_potgo_value (the custom-chip state chunk).
#include "gameports.h"

#include "beam.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "missing.h"

// Holds the state behind the Amiga's game-port registers and turns event-engine input into the
// values that software reads. Pending mouse motion flows into the counters in shares as JOYxDAT is
// read, or wholly on a 100 percent call. POTGO writes, the per-line pot count and the CIA
// fire-line writes meet in the shared state, from which POTGOR reads are assembled. A pad read
// depends on order: POTGO and the fire line position the shift counter first, then POTGOR shows
// the button at that position.
gameports_state gameports;

void gameports_reset()
{
    // The member initialisers apply here, so cd32_shift becomes 8 while the other members become
    // zero.
    gameports = {};
}

void gameports_reset_pads()
{
    gameports.cd32_shift[0] = gameports.cd32_shift[1] = 8;
}

void gameports_frame_start()
{
    gameports.joydat_first_read = 1;
    gameports.joydat_last_line = 0;
}

uint16_t gameports_potgo_value() { return gameports.potgo_value; }

static void poll_driver(const input_driver &d)
{
    // A driver without a read function is skipped.
    if (d.read != nullptr)
        d.read();
}

// Keeps a counter within 127 of its anchor (64-bit: counters that drift over a long run
// never overflow the difference).
static void clamp_to_anchor(int32_t &counter, int32_t anchor)
{
    // For example, with anchor 0 and counter 200 the gap is -200, so the counter becomes 127.
    // Software compares successive 8-bit counter values, and a larger step within one frame would
    // look like motion the other way.
    const int64_t gap = static_cast<int64_t>(anchor) - counter;
    if (gap > 127)
        counter = static_cast<int32_t>(static_cast<int64_t>(anchor) - 127);
    else if (gap < -127)
        counter = static_cast<int32_t>(static_cast<int64_t>(anchor) + 127);
}

void mouse_move_percent(int percent)
{
    for (int p = 0; p < 2; p++) {
        for (int a = 0; a < 2; a++) {
            int32_t &counter = a == 0 ? gameports.mouse_counter_x[p] : gameports.mouse_counter_y[p];
            // The division truncates toward zero: 7 pending units at 50 percent move 3. The same
            // truncated amount is reported as used, so the counter and the pending motion stay in
            // step.
            const int32_t d = static_cast<int32_t>(static_cast<int64_t>(inputdev.pending_motion[p][a]) * percent / 100);
            counter = static_cast<int32_t>(static_cast<int64_t>(counter) + d);
            input_motion_used(p, a, d);
        }
        const int64_t w = static_cast<int64_t>(inputdev.pending_motion[p][2]) * percent / 100;
        if (w > 0)
            keybuf_put(0xF4);
        else if (w < 0)
            keybuf_put(0xF6);
        input_motion_used_all(p, 2);
        clamp_to_anchor(gameports.mouse_counter_x[p], gameports.counter_anchor_x[p]);
        clamp_to_anchor(gameports.mouse_counter_y[p], gameports.counter_anchor_y[p]);
        // The anchors move only on a full transfer and after the clamp, so partial transfers
        // within a frame share one limit of 127.
        if (percent == 100) {
            input_motion_used_all(p, 0);
            input_motion_used_all(p, 1);
            gameports.counter_anchor_x[p] = gameports.mouse_counter_x[p];
            gameports.counter_anchor_y[p] = gameports.mouse_counter_y[p];
        }
    }
}

uint16_t joydat_value(int port)
{
    const uint32_t word = ((static_cast<uint32_t>(gameports.mouse_counter_y[port]) << 8) |
                           (static_cast<uint32_t>(gameports.mouse_counter_x[port]) & 0xFF)) & 0xFFFF;
    const uint32_t dir = inputdev.port_direction[port];
    if (dir == 0 && input_maps.mouse_on_port[port])
        return static_cast<uint16_t>(word);
    // A joystick replaces the two low bits of each counter byte. Software recovers down and up by
    // XORing each pair, hence the XOR here. With zero counters, right alone gives 0x0003, and
    // right with down gives 0x0002.
    const uint32_t l = dir & 1, r = (dir >> 1) & 1, u = (dir >> 2) & 1, d = (dir >> 3) & 1;
    return static_cast<uint16_t>((word & 0xFCFC) | r << 1 | (r ^ d) | (l ^ u) << 8 | l << 9);
}

static uint16_t joydat_read(int port)
{
    // The frame's first read only notes the line; it neither polls nor moves anything.
    if (gameports.joydat_first_read) {
        gameports.joydat_first_read = 0;
        // Later reads in the same block of 32 lines return unchanged counters, which limits
        // polling when software reads in a tight loop.
        gameports.joydat_last_line = beam_line();
    } else if ((beam_line() & ~31u) != (gameports.joydat_last_line & ~31u)) {
        poll_driver(input_drivers.active_joystick_driver);
        poll_driver(input_drivers.active_mouse_driver);
        // A line count of 0 would divide by zero; such a beam moves nothing.
        if (beam_lines_per_frame() != 0) {
            const uint32_t lines = beam_line() - gameports.joydat_last_line;
            mouse_move_percent(static_cast<int>(static_cast<uint64_t>(lines) * 100 / beam_lines_per_frame()));
        }
        gameports.joydat_last_line = beam_line();
    }
    return joydat_value(port);
}

uint16_t input_read_joy0dat() { return joydat_read(0); }
uint16_t input_read_joy1dat() { return joydat_read(1); }

void input_write_joytest(uint16_t value)
{
    // One write sets bits 7-2 of the counters on both ports and keeps their two low bits: 0x1234
    // gives Y 0x10 and X 0x34, plus those bits. The anchors follow, or the next clamp would pull
    // the counters back toward their old values.
    for (int p = 0; p < 2; p++) {
        gameports.mouse_counter_y[p] = (gameports.mouse_counter_y[p] & 3) | ((value >> 8) & 0xFC);
        gameports.mouse_counter_x[p] = (gameports.mouse_counter_x[p] & 3) | (value & 0xFC);
        gameports.counter_anchor_x[p] = gameports.mouse_counter_x[p];
        gameports.counter_anchor_y[p] = gameports.mouse_counter_y[p];
    }
}

uint16_t input_read_pot0dat() { return gameports.pot_counts[0]; }
uint16_t input_read_pot1dat() { return gameports.pot_counts[1]; }

// POTGO bits of one game port: the X line's output enable and data, the Y line's.
struct pot_bits {
    uint16_t outx, datx, outy, daty;
};
static pot_bits port_pot_bits(int p)
{
    // Port 1 uses the same layout four bits higher, so its X output enable is 0x2000 and its X
    // data bit 0x1000.
    const int s = p * 4;
    return {static_cast<uint16_t>(0x0200 << s), static_cast<uint16_t>(0x0100 << s),
            static_cast<uint16_t>(0x0800 << s), static_cast<uint16_t>(0x0400 << s)};
}

// The pad on port p is in shift mode while the CIA drives its fire line and POTGO holds the
// X line low as an output.
static bool pad_reset_level(int p)
{
    const pot_bits b = port_pot_bits(p);
    return (gameports.potgo_value & b.outx) && (gameports.potgo_value & b.datx);
}

void input_write_potgo(uint16_t value)
{
    // The output enables are taken at once, but a data bit changes only if its enable is set in
    // this same write. Writing 0x0100 without 0x0200 leaves the stored data bit as it was.
    gameports.potgo_value = static_cast<uint16_t>((value & 0xAA00) | (gameports.potgo_value & 0x5500));
    for (int n = 0; n < 4; n++) {
        const uint16_t out = static_cast<uint16_t>(0x0200 << (2 * n)), dat = static_cast<uint16_t>(0x0100 << (2 * n));
        if (value & out)
            gameports.potgo_value = static_cast<uint16_t>((gameports.potgo_value & ~dat) | (value & dat));
    }
    // This must follow the loop above, because pad_reset_level looks at the updated potgo_value.
    for (int p = 0; p < 2; p++) {
        if (input_maps.cd32_pad[p] && pad_reset_level(p))
            gameports.cd32_shift[p] = 8;
    }
    // Bit 0 starts a pot measurement and is not stored. Starting at -15 makes the first 15 calls
    // of input_update_pots advance the line without counting.
    if (value & 1) {
        gameports.pot_counts[0] = gameports.pot_counts[1] = 0;
        gameports.pot_line = -15;
    }
}

uint16_t input_read_potgor()
{
    uint16_t r = gameports.potgo_value;
    // Later steps override earlier ones: the idle level of a mouse port, then the low level before
    // counting starts, then the pad or the buttons. Buttons pull a line low even when POTGO drives
    // it high.
    for (int p = 0; p < 2; p++) {
        const pot_bits b = port_pot_bits(p);
        auto set = [&r](uint16_t bit, bool on) { r = static_cast<uint16_t>(on ? r | bit : r & ~bit); };
        if (input_maps.mouse_on_port[p]) {
            if (!(gameports.potgo_value & b.outx))
                set(b.datx, true);
            if (!(gameports.potgo_value & b.outy))
                set(b.daty, true);
        }
        if (gameports.pot_line < 0) {
            if (!(gameports.potgo_value & b.outx))
                set(b.datx, false);
            if (!(gameports.potgo_value & b.outy))
                set(b.daty, false);
        }
        if (input_maps.cd32_pad[p]) {
            set(b.datx, (gameports.potgo_value & b.datx) != 0);
            if (!(gameports.potgo_value & b.outy))
                set(b.daty, true);
            if (pad_reset_level(p))
                gameports.cd32_shift[p] = 8;
            // Position 8 tests button bit 9, position 7 bit 8, and so on down to bit 3 at position
            // 2. Position 1 leaves the line as it is and position 0 pulls it low. Reading does not
            // advance the position; input_cia_fire_write does.
            const int c = gameports.cd32_shift[p];
            if (c == 0)
                set(b.daty, false);
            else if (c >= 2 && (inputdev.port_buttons[p] & (1u << (c + 1))))
                set(b.daty, false);
        } else {
            if (inputdev.port_buttons[p] & 4)
                set(b.datx, false);
            if (inputdev.port_buttons[p] & 2)
                set(b.daty, false);
        }
    }
    return static_cast<uint16_t>(r & 0x5500);
}

void input_update_pots()
{
    if (gameports.pot_line >= 0) {
        for (int p = 0; p < 2; p++) {
            const pot_bits b = port_pot_bits(p);
            uint32_t x = gameports.pot_counts[p] & 0xFF, y = gameports.pot_counts[p] >> 8;
            if ((inputdev.port_buttons[p] & 4) || ((gameports.potgo_value & b.outx) && !(gameports.potgo_value & b.datx)) ||
                gameports.pot_line < inputdev.pot_position[p][0])
                x = (x + 1) & 0xFF;
            if (((gameports.potgo_value & b.outy) && !(gameports.potgo_value & b.daty)) || (inputdev.port_buttons[p] & 2) ||
                gameports.pot_line < inputdev.pot_position[p][1])
                y = (y + 1) & 0xFF;
            gameports.pot_counts[p] = static_cast<uint16_t>(y << 8 | x);
        }
    }
    // The line stops at 255, so counting remains enabled until POTGO starts another measurement.
    if (gameports.pot_line < 255)
        gameports.pot_line++;
    if (input_driver_read_due()) {
        poll_driver(input_drivers.active_joystick_driver);
        poll_driver(input_drivers.active_keyboard_driver);
    }
}

uint8_t input_cia_fire_read()
{
    uint8_t v = 0;
    for (int p = 0; p < 2; p++) {
        // Fire lines are active low: port 0 is bit 6 and port 1 bit 7, and a set bit means not
        // pressed.
        const uint8_t bit = static_cast<uint8_t>(0x40 << p);
        bool high = true;
        if (input_maps.cd32_pad[p]) {
            const pot_bits b = port_pot_bits(p);
            // While POTGO drives the X line low, the pad's fire button is not shown and the line
            // reads high.
            const bool normal = !(gameports.potgo_value & b.outx) || (gameports.potgo_value & b.datx);
            if (normal && (inputdev.port_buttons[p] & 0x100))
                high = false;
        } else if (inputdev.port_buttons[p] & 1) {
            high = false;
        }
        if (high)
            v |= bit;
    }
    return v;
}

void input_cia_fire_write(uint8_t pra, uint8_t ddra)
{
    for (int p = 0; p < 2; p++) {
        const uint32_t bit = 0x40u << p, v = pra & bit;
        // Only a high-to-low change on a pin set as output steps the pad, and the position stops
        // at 0. Writing 0x40, 0, 0x40, 0 with ddra 0x40 moves it from 8 to 6.
        if (!pad_reset_level(p) && (ddra & bit) && v != gameports.last_fire_out[p] && v == 0 && gameports.cd32_shift[p] > 0)
            gameports.cd32_shift[p]--;
        // The level is recorded even when no step was allowed, so the next write is compared with
        // the latest one.
        gameports.last_fire_out[p] = v;
    }
}

uint8_t input_parport_read_hook(int which, uint8_t data, uint8_t ddr)
{
    // Output pins read back the data and input pins read high: data 0x05 with ddr 0x0F gives 0xF5.
    uint32_t r = ((data & ddr) | ~ddr) & 0xFF;
    // The adapter's joystick 1 is port 2 of the event engine, joystick 2 port 3.
    const uint32_t d1 = inputdev.port_direction[2], d2 = inputdev.port_direction[3];
    if (which == 0) {
        if (input_maps.parallel_joysticks_used) {
            // Direction bits: 1 left, 2 right, 4 up, 8 down.
            const uint32_t clear = ((d1 & 4) ? 0x01u : 0) | ((d1 & 8) ? 0x02u : 0) | ((d1 & 1) ? 0x04u : 0) |
                                   ((d1 & 2) ? 0x08u : 0) | ((d2 & 4) ? 0x10u : 0) | ((d2 & 8) ? 0x20u : 0) |
                                   ((d2 & 1) ? 0x40u : 0) | ((d2 & 2) ? 0x80u : 0);
            r &= ~clear;
        }
        return static_cast<uint8_t>(r);
    }
    if (which == 1) {
        // This port has three lines; the joysticks' first buttons pull down bits 0 and 2.
        r &= 7;
        if (input_maps.parallel_joysticks_used) {
            if (inputdev.port_buttons[2] & 1)
                r &= ~1u;
            if (inputdev.port_buttons[3] & 1)
                r &= ~4u;
        }
        return static_cast<uint8_t>(r);
    }
    internal_error("inputdevice", __LINE__);
}
