// The keyboard ring and the keyboard joysticks.
// Entry points: keybuf_put (key events from the input mapping), keybuf_has_keys and
// keybuf_take (CIA-A's keyboard delivery), keybuf_reset (start-up), keyjoy_setup (applying
// an input configuration), save_keyboard_state and restore_keyboard_state (the "KEYB" chunk).
#include "keybuf.h"

#include "host_drivers.h"
#include "inputdevice.h"
#include "log.h"
#include "missing.h"
#include "options.h"
#include "savestate.h"

keybuf_state keybuf;

// Key numbers of the three layouts per flag (up, left, right, down, fire 1-3); -1 ends a
// list. Key 0x7F is the host's right Ctrl.
struct keyjoy_layout {
    int16_t keys[7][4];
};
static const keyjoy_layout layouts[3] = {
    {{{0x3E, -1}, {0x2D, -1}, {0x2F, -1}, {0x1E, -1}, {0x0F, 0x2E, -1}, {0x3C, 0x43, 0x5C, -1}, {-1}}},
    {{{0x4C, -1}, {0x4F, -1}, {0x4E, -1}, {0x4D, -1}, {0x65, 0x7F, -1}, {0x61, -1}, {-1}}},
    {{{0x14, -1}, {0x23, -1}, {0x25, -1}, {0x35, -1}, {0x64, -1}, {0x60, -1}, {-1}}},
};

void keyjoy_setup()
{
    for (int n = 0; n < 3; n++) {
        if (input_port_keyboard_layout(0, &current_prefs) == n)
            keybuf.layout_port[n] = 0;
        else if (input_port_keyboard_layout(1, &current_prefs) == n)
            keybuf.layout_port[n] = 1;
        else
            keybuf.layout_port[n] = -1;
    }
}

// Pushes a port's keyboard-joystick flags to its emulated joystick.
static void keyjoy_update(int port)
{
    const int device = input_maps.keyjoy_device[port];
    const keyjoy_flags &f = keybuf.keyjoy_state[port];
    input_joystick_axis(device, 0, f.left ? -100 : f.right ? 100 : 0, 100);
    input_joystick_axis(device, 1, f.up ? -100 : f.down ? 100 : 0, 100);
    input_joystick_button(device, 0, f.fire1);
    input_joystick_button(device, 1, f.fire2);
    input_joystick_button(device, 2, f.fire3);
}

static uint8_t *flag_of(keyjoy_flags &f, int i)
{
    uint8_t *const flags[7] = {&f.up, &f.left, &f.right, &f.down, &f.fire1, &f.fire2, &f.fire3};
    return flags[i];
}

void keybuf_put(uint32_t entry)
{
    const int key = static_cast<int>((entry >> 1) & 0x7F);
    const uint8_t pressed = (entry & 1) == 0;
    // Layout keys are diverted before the full test: a full ring must not keep an emulated
    // joystick direction held or drop its release.
    bool joystick_event = false;
    for (int n = 0; n < 3; n++) {
        if (keybuf.layout_port[n] < 0)
            continue;
        for (int i = 0; i < 7; i++) {
            for (int k = 0; k < 4 && layouts[n].keys[i][k] >= 0; k++) {
                if (layouts[n].keys[i][k] == key) {
                    *flag_of(keybuf.keyjoy_state[keybuf.layout_port[n]], i) = pressed;
                    joystick_event = true;
                }
            }
        }
    }
    if (joystick_event && current_prefs.input_config == 0) {
        for (int port = 0; port < 2; port++) {
            if (input_port_keyboard_layout(port, &current_prefs) >= 0)
                keyjoy_update(port);
        }
        return;
    }
    if (((keybuf.kpb_last + 1) & 255) == keybuf.kpb_first) {
        log_message("Keyboard buffer overrun. Congratulations.\n");
        return;
    }
    if (key == 0x7F)
        entry ^= 0x38;
    keybuf.keybuf_ring[keybuf.kpb_last] = entry;
    keybuf.kpb_last = (keybuf.kpb_last + 1) & 255;
}

bool keybuf_has_keys() { return keybuf.kpb_first != keybuf.kpb_last; }

uint32_t keybuf_take()
{
    if (keybuf.kpb_first == keybuf.kpb_last)
        assertion_failed("../../src/keybuf", "keybuf.kpb_first != keybuf.kpb_last");
    const uint32_t entry = keybuf.keybuf_ring[keybuf.kpb_first];
    keybuf.kpb_first = (keybuf.kpb_first + 1) & 255;
    return entry;
}

void keybuf_reset()
{
    keybuf.kpb_first = keybuf.kpb_last = 0;
    input_apply_config(&current_prefs);
}


// The "KEYB" body: the host's lock-key state (asked of the host driver when saving, handed
// back to it when restoring), then a word 0.
static void describe_keyboard_chunk(state_io &io)
{
    uint32_t lock_keys = 0;
    if (io.saving())
        lock_keys = host_input.get_lock_keys() != 0 ? 1 : 0;
    lock_keys = io.value_u32(lock_keys);
    if (io.restoring())
        host_input.set_lock_keys(static_cast<int>(lock_keys));
    io.zeros(4);
}

uint8_t *save_keyboard_state(size_t *len, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(KEYB_CHUNK_SIZE));
    return state_save_body(buffer, len, describe_keyboard_chunk);
}

const uint8_t *restore_keyboard_state(const uint8_t *body, size_t len)
{
    return state_restore_body("KEYB", body, len, KEYB_CHUNK_SIZE, describe_keyboard_chunk);
}
