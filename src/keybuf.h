// The keyboard ring.
#pragma once

// Empties the ring (once per start-up pass).
void keybuf_reset();
