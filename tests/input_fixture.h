// A chipset machine with the input component applied from configuration 1, whose mappings
// a test fills, an empty keyboard ring and game ports at rest.
#pragma once
#include <cstring>
#include <vector>

#include "chipset_fixture.h"
#include "gameports.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "options.h"

class InputMachine : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.input_config = 1;
        current_prefs.joyport0 = 200;
        current_prefs.joyport1 = 100;
        current_prefs.input_joymouse_speed_analog = 20;
        current_prefs.input_joystick_deadzone = 33;
        current_prefs.input_mouse_speed = 100;
        current_prefs.input_autofire = 10;
        current_prefs.input_joymouse_deadzone = 33;
        current_prefs.input_joymouse_speed_digital = 10;
        for (auto &q : inputdev.input_delay_queue)
            q = {0, 0, 0, 0, -1, -1};
        gameports_reset();
        while (keybuf_has_keys())
            keybuf_take();
        keybuf_reset();
        pending_prefs = current_prefs;
        input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = 0;
        input_maps.cd32_pad[0] = input_maps.cd32_pad[1] = 0;
        input_maps.parallel_joysticks_used = 0;
        input_maps.keyjoy_device[0] = input_maps.keyjoy_device[1] = -1;
        input_special_event();   // nothing left over from an earlier test
    }
    // The mappings of configuration 1 for one kind of device.
    static input_device_map &joystick_map(int j) { return current_prefs.joystick_maps[1][j]; }
    static input_device_map &mouse_map(int m) { return current_prefs.mouse_maps[1][m]; }
    static input_device_map &keyboard_map(int k) { return current_prefs.keyboard_maps[1][k]; }
    static int ev(const char *name) { return input_event_by_name(name); }
    // Maps the named event into a slot of an entry (0-31 buttons, 32-63 axes) and enables
    // the device.
    static void map_event(input_device_map &m, int entry, int slot, const char *name, uint16_t flags = 0)
    {
        m.enabled = 1;
        m.events[entry][slot] = static_cast<int16_t>(input_event_by_name(name));
        m.flags[entry][slot] = flags;
    }
    // Everything the keyboard ring holds, oldest first; the ring is left empty.
    static std::vector<uint32_t> ring()
    {
        std::vector<uint32_t> out;
        while (keybuf_has_keys())
            out.push_back(keybuf_take());
        return out;
    }
};
