// The graphics card: the entries the beam and the line handler use.
#pragma once
#include <cstdint>

// The card imposes its own vertical total on the beam while set.
extern uint32_t card_vtotal_set;
extern uint32_t card_frame_lines;
// The card's display is shown.
extern uint32_t picasso_on;

void picasso_set_refresh_interval();
void picasso_vsync();
void picasso_empty_hook();
// Builds the card's mode list.
void picasso_init();
// Repaints the card's screen (force non-zero: everything).
void picasso_refresh(int force);
// The card's display was switched on or off.
void picasso_refresh_now(int shown);
