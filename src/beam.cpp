// The beam record, and the writes that other components make to it: the ERSY latch (BPLCON0),
// the graphics card's timing, the chipset reset's return to the frame's top and the pacing's
// frame rate.
#include "beam.h"

beam_state beam;

void beam_latch_ersy(int32_t hpos)
{
    beam.ersy_latch_vpos = static_cast<int32_t>(beam.vpos);
    beam.ersy_latch_hpos = hpos;
}

void beam_take_card_timing(uint32_t frame_lines)
{
    if (frame_lines != 0) {
        beam.regs.vtotal = static_cast<uint16_t>(frame_lines);
        beam.beamcon0 |= 0x80;
    } else {
        beam.beamcon0 |= 0x20;
    }
}

void beam_to_frame_top()
{
    beam.vpos = 0;
}

void beam_set_frame_rate(uint32_t hz)
{
    beam.vblank_hz = hz;
}
