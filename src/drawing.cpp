// Frame drawing: the frame end's work. Drawing the lines themselves is not built yet (see
// standins.cpp); the requests and the settings are handled here.
#include "drawing.h"

#include "custom.h"
#include "filesys.h"
#include "host_ui.h"
#include "main.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "sound-sdl/sound.h"
#include "audio.h"
#include "filesys.h"

uint32_t frame_skip_count;
uint32_t inhibit_frame;

void end_of_frame_display(uint16_t, int)
{
    if (frame_skip_count == 0)
        draw_frame_lines();
    if (state_mode == STATE_MODE_RESTORE_REQUESTED || state_mode == STATE_MODE_REWIND_REQUESTED) {
        state_mode = state_mode == STATE_MODE_RESTORE_REQUESTED ? STATE_MODE_RESTORING : STATE_MODE_REWINDING;
        drawing_reinit();
        request_reset(0);
    }
    if (quit_state < 0) {
        quit_state = -quit_state;
        inhibit_frame |= 2;
        regs.special_flags |= SPCFLAG_BRK;
        units_free_ainos();
        return;
    }
    savestate_take_capture(0);
    frame_skip_count++;
    if (current_prefs.gfx_framerate <= 0 || frame_skip_count >= static_cast<uint32_t>(current_prefs.gfx_framerate))
        frame_skip_count = 0;
    audio_apply_pref_changes();
    apply_chipset_prefs();
    apply_cpu_prefs();
    if (inhibit_frame != 0)
        frame_skip_count = 1;
    if (frame_skip_count == 0)
        begin_drawing_frame();
    host_ui_hd_led(0);
    host_ui_cd_led(0);
}
