// The game ports as the Amiga reads them: the mouse and joystick counters JOY0DAT/JOY1DAT
// with JOYTEST, the pot counters with POTGO/POTGOR, the fire lines of CIA-A port A with the
// CD32 pad's serial protocol, and the parallel-port joystick adapter. The register entries
// themselves are declared in inputdevice.h.
#pragma once
#include <cstdint>

// The game-port registers' state. Written and read by gameports.cpp alone; tests inspect
// and set it.
struct gameports_state {
    // Mouse counters of game ports 0 and 1 (the low 8 bits are what the Amiga sees) and
    // their values at the frame's start or the last JOYTEST write.
    int32_t mouse_counter_x[2], mouse_counter_y[2];
    int32_t counter_anchor_x[2], counter_anchor_y[2];
    // Whether the next JOYxDAT read is the frame's first, and the line of the last poll.
    int32_t joydat_first_read;
    uint32_t joydat_last_line;
    // POTGO as written and updated, the POT0DAT/POT1DAT counts, lines since the last start.
    uint16_t potgo_value;
    uint16_t pot_counts[2];
    int32_t pot_line;
    // The CD32 pad's shift position (8 after a reset of the pad) and the last fire-line
    // output.
    int32_t cd32_shift[2] = {8, 8};
    uint32_t last_fire_out[2];
};
extern gameports_state gameports;

// Moves percent of each game port's pending motion into its counters (100: the rest of the
// frame's motion, and the anchors move on).
void mouse_move_percent(int percent);
// The JOYxDAT word without polling the drivers or moving pending motion: what a state save
// stores.
uint16_t joydat_value(int port);
// Zeroes the game-port registers' state (start-up and tests).
void gameports_reset();
// The CD32 pads' shift positions back to 8 (a configuration applied).
void gameports_reset_pads();
// The next JOYxDAT read is the frame's first (the frame's input work).
void gameports_frame_start();
// POTGO as written and updated: what the custom-chip state chunk saves.
uint16_t gameports_potgo_value();
