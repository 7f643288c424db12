// The keyboard ring: Amiga key codes on their way to CIA-A, one entry
// (key number << 1) | release per event; and the keyboard joysticks, whose layout keys move
// an emulated joystick instead of reaching the ring.
#pragma once
#include <cstddef>
#include <cstdint>

// Empties the ring (once per start-up pass), then applies the input configuration.
void keybuf_reset();
// Offers one key event.
void keybuf_put(uint32_t entry);
// True while the ring holds a code.
bool keybuf_has_keys();
// Removes and answers the oldest code; the ring must not be empty.
uint32_t keybuf_take();
// Re-attaches the three layouts to the ports whose settings select them.
void keyjoy_setup();

// The flags of one port's keyboard joystick.
struct keyjoy_flags {
    uint8_t up, left, right, down, fire1, fire2, fire3;
};

// The ring and the keyboard joysticks' state. Written and read by keybuf.cpp alone; tests
// clear keyjoy_state.
struct keybuf_state {
    uint32_t keybuf_ring[256];
    uint32_t kpb_first, kpb_last;   // oldest entry, next free entry
    keyjoy_flags keyjoy_state[2];
    // The port each of the three layouts drives, or -1.
    int layout_port[3] = {-1, -1, -1};
};
extern keybuf_state keybuf;

// The "KEYB" state chunk: saved into buffer, or into a new (xmalloc'ed) one when it is null,
// with its length stored; the restore answers the body's end, or null when it is not
// KEYB_CHUNK_SIZE bytes long.
constexpr size_t KEYB_CHUNK_SIZE = 8;
uint8_t *save_keyboard_state(size_t *len, uint8_t *buffer);
const uint8_t *restore_keyboard_state(const uint8_t *body, size_t len);
