// The keyboard ring: Amiga key codes on their way to CIA-A, one entry
// (key number << 1) | release per event.
#pragma once
#include <cstdint>

// Empties the ring (once per start-up pass).
void keybuf_reset();
// Offers one key event.
void keybuf_put(uint32_t entry);
// True while the ring holds a code.
bool keybuf_has_keys();
// Removes and answers the oldest code; the ring must not be empty.
uint32_t keybuf_take();
// Re-attaches the three layouts to the ports whose settings select them.
void keyjoy_setup();
