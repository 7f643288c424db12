// The game ports as the Amiga reads them: the mouse and joystick counters JOY0DAT/JOY1DAT
// with JOYTEST, the pot counters with POTGO/POTGOR, the fire lines of CIA-A port A with the
// CD32 pad's serial protocol, and the parallel-port joystick adapter. The register entries
// themselves are declared in inputdevice.h.
#pragma once
#include <cstdint>

// Mouse counters of game ports 0 and 1 (the low 8 bits are what the Amiga sees) and their
// values at the frame's start or the last JOYTEST write.
extern int32_t mouse_counter_x[2], mouse_counter_y[2];
extern int32_t counter_anchor_x[2], counter_anchor_y[2];
// Whether the next JOYxDAT read is the frame's first, and the line of the last poll.
extern int32_t joydat_first_read;
extern uint32_t joydat_last_line;
// POTGO as written and updated, the POT0DAT/POT1DAT counts, lines since the last start.
extern uint16_t potgo_value;
extern uint16_t pot_counts[2];
extern int32_t pot_line;
// The CD32 pad's shift position (8 after a reset of the pad) and the last fire-line output.
extern int32_t cd32_shift[2];
extern uint32_t last_fire_out[2];

// Moves percent of each game port's pending motion into its counters (100: the rest of the
// frame's motion, and the anchors move on).
void mouse_move_percent(int percent);
// The JOYxDAT word without polling the drivers or moving pending motion: what a state save
// stores.
uint16_t joydat_value(int port);
// Zeroes the game-port registers' state (start-up and tests).
void gameports_reset();
