// The game ports as the Amiga reads them, built from the per-port state of the event engine.
#include "gameports.h"

#include "custom_beam.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "missing.h"

int32_t mouse_counter_x[2], mouse_counter_y[2];
int32_t counter_anchor_x[2], counter_anchor_y[2];
int32_t joydat_first_read;
uint32_t joydat_last_line;
uint16_t potgo_value;
uint16_t pot_counts[2];
int32_t pot_line;
int32_t cd32_shift[2] = {8, 8};
uint32_t last_fire_out[2];

void gameports_reset()
{
    for (int p = 0; p < 2; p++) {
        mouse_counter_x[p] = mouse_counter_y[p] = 0;
        counter_anchor_x[p] = counter_anchor_y[p] = 0;
        pot_counts[p] = 0;
        cd32_shift[p] = 8;
        last_fire_out[p] = 0;
    }
    joydat_first_read = 0;
    joydat_last_line = 0;
    potgo_value = 0;
    pot_line = 0;
}

static void poll_driver(const input_driver &d)
{
    if (d.read != nullptr)
        d.read();
}

// Keeps a counter within 127 of its anchor (64-bit: counters that drift over a long run
// never overflow the difference).
static void clamp_to_anchor(int32_t &counter, int32_t anchor)
{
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
            int32_t &counter = a == 0 ? mouse_counter_x[p] : mouse_counter_y[p];
            const int32_t d = static_cast<int32_t>(static_cast<int64_t>(pending_motion[p][a]) * percent / 100);
            counter = static_cast<int32_t>(static_cast<int64_t>(counter) + d);
            if (!motion_held[p][a])
                pending_motion[p][a] -= d;
        }
        const int64_t w = static_cast<int64_t>(pending_motion[p][2]) * percent / 100;
        if (w > 0)
            keybuf_put(0xF4);
        else if (w < 0)
            keybuf_put(0xF6);
        if (!motion_held[p][2])
            pending_motion[p][2] = 0;
        clamp_to_anchor(mouse_counter_x[p], counter_anchor_x[p]);
        clamp_to_anchor(mouse_counter_y[p], counter_anchor_y[p]);
        if (percent == 100) {
            if (!motion_held[p][0])
                pending_motion[p][0] = 0;
            if (!motion_held[p][1])
                pending_motion[p][1] = 0;
            counter_anchor_x[p] = mouse_counter_x[p];
            counter_anchor_y[p] = mouse_counter_y[p];
        }
    }
}

uint16_t joydat_value(int port)
{
    const uint32_t word = ((static_cast<uint32_t>(mouse_counter_y[port]) << 8) |
                           (static_cast<uint32_t>(mouse_counter_x[port]) & 0xFF)) & 0xFFFF;
    const uint32_t dir = port_direction[port];
    if (dir == 0 && mouse_on_port[port])
        return static_cast<uint16_t>(word);
    const uint32_t l = dir & 1, r = (dir >> 1) & 1, u = (dir >> 2) & 1, d = (dir >> 3) & 1;
    return static_cast<uint16_t>((word & 0xFCFC) | r << 1 | (r ^ d) | (l ^ u) << 8 | l << 9);
}

static uint16_t joydat_read(int port)
{
    if (joydat_first_read) {
        joydat_first_read = 0;
        joydat_last_line = beam.vpos;
    } else if ((beam.vpos & ~31u) != (joydat_last_line & ~31u)) {
        poll_driver(active_joystick_driver);
        poll_driver(active_mouse_driver);
        // A line count of 0 would divide by zero; such a beam moves nothing.
        if (beam.lines_per_frame != 0) {
            const uint32_t lines = beam.vpos - joydat_last_line;
            mouse_move_percent(static_cast<int>(static_cast<uint64_t>(lines) * 100 / beam.lines_per_frame));
        }
        joydat_last_line = beam.vpos;
    }
    return joydat_value(port);
}

uint16_t input_read_joy0dat() { return joydat_read(0); }
uint16_t input_read_joy1dat() { return joydat_read(1); }

void input_write_joytest(uint16_t value)
{
    for (int p = 0; p < 2; p++) {
        mouse_counter_y[p] = (mouse_counter_y[p] & 3) | ((value >> 8) & 0xFC);
        mouse_counter_x[p] = (mouse_counter_x[p] & 3) | (value & 0xFC);
        counter_anchor_x[p] = mouse_counter_x[p];
        counter_anchor_y[p] = mouse_counter_y[p];
    }
}

uint16_t input_read_pot0dat() { return pot_counts[0]; }
uint16_t input_read_pot1dat() { return pot_counts[1]; }

// POTGO bits of one game port: the X line's output enable and data, the Y line's.
struct pot_bits {
    uint16_t outx, datx, outy, daty;
};
static pot_bits port_pot_bits(int p)
{
    const int s = p * 4;
    return {static_cast<uint16_t>(0x0200 << s), static_cast<uint16_t>(0x0100 << s),
            static_cast<uint16_t>(0x0800 << s), static_cast<uint16_t>(0x0400 << s)};
}

// The pad on port p is in shift mode while the CIA drives its fire line and POTGO holds the
// X line low as an output.
static bool pad_reset_level(int p)
{
    const pot_bits b = port_pot_bits(p);
    return (potgo_value & b.outx) && (potgo_value & b.datx);
}

void input_write_potgo(uint16_t value)
{
    potgo_value = static_cast<uint16_t>((value & 0xAA00) | (potgo_value & 0x5500));
    for (int n = 0; n < 4; n++) {
        const uint16_t out = static_cast<uint16_t>(0x0200 << (2 * n)), dat = static_cast<uint16_t>(0x0100 << (2 * n));
        if (value & out)
            potgo_value = static_cast<uint16_t>((potgo_value & ~dat) | (value & dat));
    }
    for (int p = 0; p < 2; p++) {
        if (cd32_pad[p] && pad_reset_level(p))
            cd32_shift[p] = 8;
    }
    if (value & 1) {
        pot_counts[0] = pot_counts[1] = 0;
        pot_line = -15;
    }
}

uint16_t input_read_potgor()
{
    uint16_t r = potgo_value;
    for (int p = 0; p < 2; p++) {
        const pot_bits b = port_pot_bits(p);
        auto set = [&r](uint16_t bit, bool on) { r = static_cast<uint16_t>(on ? r | bit : r & ~bit); };
        if (mouse_on_port[p]) {
            if (!(potgo_value & b.outx))
                set(b.datx, true);
            if (!(potgo_value & b.outy))
                set(b.daty, true);
        }
        if (pot_line < 0) {
            if (!(potgo_value & b.outx))
                set(b.datx, false);
            if (!(potgo_value & b.outy))
                set(b.daty, false);
        }
        if (cd32_pad[p]) {
            set(b.datx, (potgo_value & b.datx) != 0);
            if (!(potgo_value & b.outy))
                set(b.daty, true);
            if (pad_reset_level(p))
                cd32_shift[p] = 8;
            const int c = cd32_shift[p];
            if (c == 0)
                set(b.daty, false);
            else if (c >= 2 && (port_buttons[p] & (1u << (c + 1))))
                set(b.daty, false);
        } else {
            if (port_buttons[p] & 4)
                set(b.datx, false);
            if (port_buttons[p] & 2)
                set(b.daty, false);
        }
    }
    return static_cast<uint16_t>(r & 0x5500);
}

void input_update_pots()
{
    if (pot_line >= 0) {
        for (int p = 0; p < 2; p++) {
            const pot_bits b = port_pot_bits(p);
            uint32_t x = pot_counts[p] & 0xFF, y = pot_counts[p] >> 8;
            if ((port_buttons[p] & 4) || ((potgo_value & b.outx) && !(potgo_value & b.datx)) ||
                pot_line < pot_position[p][0])
                x = (x + 1) & 0xFF;
            if (((potgo_value & b.outy) && !(potgo_value & b.daty)) || (port_buttons[p] & 2) ||
                pot_line < pot_position[p][1])
                y = (y + 1) & 0xFF;
            pot_counts[p] = static_cast<uint16_t>(y << 8 | x);
        }
    }
    if (pot_line < 255)
        pot_line++;
    if (driver_read_countdown > 0 && --driver_read_countdown == 0) {
        poll_driver(active_joystick_driver);
        poll_driver(active_keyboard_driver);
    }
}

uint8_t input_cia_fire_read()
{
    uint8_t v = 0;
    for (int p = 0; p < 2; p++) {
        const uint8_t bit = static_cast<uint8_t>(0x40 << p);
        bool high = true;
        if (cd32_pad[p]) {
            const pot_bits b = port_pot_bits(p);
            const bool normal = !(potgo_value & b.outx) || (potgo_value & b.datx);
            if (normal && (port_buttons[p] & 0x100))
                high = false;
        } else if (port_buttons[p] & 1) {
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
        if (!pad_reset_level(p) && (ddra & bit) && v != last_fire_out[p] && v == 0 && cd32_shift[p] > 0)
            cd32_shift[p]--;
        last_fire_out[p] = v;
    }
}

uint8_t input_parport_read_hook(int which, uint8_t data, uint8_t ddr)
{
    uint32_t r = ((data & ddr) | ~ddr) & 0xFF;
    // The adapter's joystick 1 is port 2 of the event engine, joystick 2 port 3.
    const uint32_t d1 = port_direction[2], d2 = port_direction[3];
    if (which == 0) {
        if (parallel_joysticks_used) {
            // Direction bits: 1 left, 2 right, 4 up, 8 down.
            const uint32_t clear = ((d1 & 4) ? 0x01u : 0) | ((d1 & 8) ? 0x02u : 0) | ((d1 & 1) ? 0x04u : 0) |
                                   ((d1 & 2) ? 0x08u : 0) | ((d2 & 4) ? 0x10u : 0) | ((d2 & 8) ? 0x20u : 0) |
                                   ((d2 & 1) ? 0x40u : 0) | ((d2 & 2) ? 0x80u : 0);
            r &= ~clear;
        }
        return static_cast<uint8_t>(r);
    }
    if (which == 1) {
        r &= 7;
        if (parallel_joysticks_used) {
            if (port_buttons[2] & 1)
                r &= ~1u;
            if (port_buttons[3] & 1)
                r &= ~4u;
        }
        return static_cast<uint8_t>(r);
    }
    internal_error("inputdevice", __LINE__);
}
