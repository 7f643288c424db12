// The line and frame handler, with the beam set-up for PAL, NTSC and programmable frames
// and the beam registers. The beam record and its read functions are in beam.h, the pacing
// in pacing.h.
#pragma once
#include <cstdint>

#include "beam.h"
#include "events.h"
#include "pacing.h"

class state_io;

// The beam set-up's messages: the beam register lines are logged 11 times in a run. Written by
// line_handler.cpp; tests set it back.
struct beam_message_state {
    int32_t register_log_budget = 10;
};
extern beam_message_state beam_messages;

void hsync_event_handler();
void init_beam_timing();
void update_variable_sync();

// Beam registers (dispatched by the register space).
uint16_t read_vposr();
uint16_t read_vhposr();
void write_vposw(uint16_t value);
// HTOTAL, HSSTOP, HBSTRT, HBSTOP, VTOTAL, VSSTOP, HSSTRT, VSSTRT, HCENTER, VBSTRT, VBSTOP.
void write_beam_register(uint32_t offset, uint16_t value);
void write_beamcon0(uint16_t value);
// BEAMCON0 of the video standard the preferences ask for (PAL or NTSC).
void beam_standard_from_prefs();
// Chipset reset of the beam state.
void beam_reset();

// The beam's fields of the "CHIP" state chunk: VPOSR and VHPOSR as a read would give them
// (saved only), VPOSW (LOF), and the beam registers 0x1C0-0x1E2 with BEAMCON0 at 0x1DC (the BEAMCON0 of the
// last beam set-up is saved; the restore masks it to PAL without ECS Denise).
void describe_beam_position(state_io &io);
void describe_long_frame(state_io &io);
void describe_beam_registers(state_io &io);
