// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "cfgfile.h"
#include "inputdevice.h"
#include "log.h"
#include "main.h"
#include "missing.h"
#include "sound-sdl/sound.h"
#include "host_timer.h"
#include "custom.h"
#include "custom_beam.h"
#include "bitplanes.h"
#include "chipbus.h"
#include "cia.h"
#include "drawing.h"
#include "keybuf.h"
#include "linerec.h"
#include "picasso96.h"
#include "sprites.h"
#include "gfx-sdl/sdlgfx.h"
#include "exceptions.h"
#include "events.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

void (*standin_call_hook)(const char *name, int a, int b);
static inline void called(const char *name, int a = -1, int b = -1)
{
    if (standin_call_hook != nullptr)
        standin_call_hook(name, a, b);
}

// ---- Custom chipset components not built yet ----
// Sprites and collisions (replaced by sprites.cpp).
uint32_t sprite_pos_shift;
void record_sprite_entries(int) { called("record_sprite_entries"); }
void write_sprite_pointer(int, int a1, int a2, uint16_t) { called("write_sprite_pointer", static_cast<int>(a1), static_cast<int>(a2)); }
void write_sprite_register(int, int a1, int a2, uint16_t) { called("write_sprite_register", static_cast<int>(a1), static_cast<int>(a2)); }
uint16_t clxdat_read() { called("clxdat_read"); return 0x8000; }
void clxdat_clear() { called("clxdat_clear"); }
void write_clxcon(uint16_t a0) { called("write_clxcon", static_cast<int>(a0)); }
void write_clxcon2(uint16_t a0) { called("write_clxcon2", static_cast<int>(a0)); }
void sprites_reset() { called("sprites_reset"); }
void sprites_clear_positions() { called("sprites_clear_positions"); }
void clxcon_rebuild() { called("clxcon_rebuild"); }
void sprites_count_armed() { called("sprites_count_armed"); }
void sprites_take_resolution() { called("sprites_take_resolution"); }
void sprite_dma_to_hpos(int) { called("sprite_dma_to_hpos"); }

// Line records (replaced by linerec.cpp): one record and one set of plane rows for the line
// being recorded, compared with a stored record that never changes; nothing reaches drawing.
line_playfield_record line_in_progress;
static line_playfield_record stored_record = {-1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0};
static uint32_t plane_rows[PLANE_ROWS][PLANE_ROW_WORDS];
int line_changed;
int32_t frame_first_bitplane_line = -1, frame_last_bitplane_line = -1;
line_playfield_record *stored_line_playfield() { return &stored_record; }
uint32_t (*line_plane_data())[PLANE_ROW_WORDS] { return plane_rows; }
void line_records_alloc() {}
void begin_line_records(uint32_t a0, int a1)
{
    called("begin_line_records", static_cast<int>(a0), static_cast<int>(a1));
    line_playfield_record &r = line_in_progress;
    r.plfleft = r.playfield_words = r.window_first = r.window_last = r.snapshot_index = -1;
    r.playfield_end = 0;
    r.plane_count = 0;
    r.plane_res = static_cast<uint8_t>((bplcon0 & 0x8000) ? 1 : (bplcon0 & 0x40) ? 2 : 0);
    r.line_flags = (bplcon0 & BPLCON0_HAM) ? LINE_USES_HAM | LINE_STARTS_IN_HAM : 0;
    r.bplcon0 = bplcon0;
    r.bplcon2 = bplcon2;
    r.bplcon3 = bplcon3;
    r.bplcon4 = bplcon4;
    if (bpl.window_hstate)
        r.window_first = 0;
    line_changed = 0;
    bitplanes_line_start();
}
int finish_line_records(int hpos)
{
    called("finish_line_records");
    update_window_state(hpos);
    display_catch_up(hpos);
    line_playfield_record &r = line_in_progress;
    if (r.plfleft != -1 && r.playfield_words == -1) {
        r.playfield_end = r.plfleft;
        r.plane_res = 0;
        r.playfield_words = 0;
    }
    return line_changed;
}
int line_has_playfield() { return line_in_progress.plfleft != -1; }
void collision_checks(int a0) { called("collision_checks", static_cast<int>(a0)); }
void line_records_frame_start()
{
    called("line_records_frame_start");
    bitplanes_frame_start();
}
void record_color_change(int, int, uint16_t) {}
void write_color_register(int, int a1, uint16_t a2) { called("write_color_register", static_cast<int>(a1), static_cast<int>(a2)); }
uint16_t read_color_register(int n) { called("read_color_register", n); return 0; }
void line_records_reset() { called("line_records_reset"); }
void line_records_clear_frame_tables() { called("line_records_clear_frame_tables"); }
void line_records_rerecord_colors() { called("line_records_rerecord_colors"); }


// Chip bus (replaced by chipbus.cpp): no slot waits.
uint8_t line_dma_slots[LINE_DMA_SLOTS];
uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    if (size <= 0)
        return 0;
    return size == 1 ? get_word(addr) : get_byte(addr);
}
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value)
{
    if (size == 1)
        put_word(addr, value);
    else if (size == 0)
        put_byte(addr, value);
}
void step_cycle_exact(uint32_t units) { advance_event_clock(units); }

// ---- Display, sound and input ----
uint32_t sound_probe_ok;
int sdl_display_probe() { return 1; }
int sdl_display_start() { return 1; }
void sdl_display_close() {}
int sdl_debugger_usable() { return 1; }
int audio_probe() { sound_probe_ok = 1; return 1; }
int audio_init_host() { return 1; }
void audio_close() {}
int sdl_is_fullscreen() { return 0; }

// Paula audio (replaced by audio.cpp): silent.
void audio_event_handler() {}
void audio_write_lch(int a0, uint16_t a1) { called("audio_write_lch", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_lcl(int a0, uint16_t a1) { called("audio_write_lcl", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_len(int a0, uint16_t a1) { called("audio_write_len", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_per(int a0, uint16_t a1) { called("audio_write_per", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_vol(int a0, uint16_t a1) { called("audio_write_vol", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_dat(int a0, uint16_t a1) { called("audio_write_dat", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_dma_change(int a0) { called("audio_dma_change", static_cast<int>(a0)); }
void audio_catch_up(int) { called("audio_catch_up"); }
void audio_set_modulation() { called("audio_set_modulation"); }
void audio_stub(uint16_t a0) { called("audio_stub", static_cast<int>(a0)); }
void audio_clear_channels() { called("audio_clear_channels"); }
void audio_set_rate() { called("audio_set_rate"); }
void audio_apply_pref_changes() { called("audio_apply_pref_changes"); }

// Drawing (replaced by drawing.cpp): no lines are drawn; window positions in hires pixels.
uint32_t res_shift = 1;
void set_line_state(uint32_t a0, int a1, int) { called("set_line_state", static_cast<int>(a0), static_cast<int>(a1)); }
void drawing_mark_redraw() { called("drawing_mark_redraw"); }
void drawing_line_hook(uint32_t a0) { called("drawing_line_hook", static_cast<int>(a0)); }
// The set-up clears inhibit_frame, so a reset ends the "quit under way" inhibit of the
// frame end that requested it.
void drawing_setup()
{
    called("drawing_setup");
    inhibit_frame = 0;
}
void drawing_reinit() { called("drawing_reinit"); }
void draw_frame_lines() { called("draw_frame_lines"); }
void begin_drawing_frame() { called("begin_drawing_frame"); }

// Card palette (replaced by the SDL driver).
void sdl_flush_rtg_palette() { called("sdl_flush_rtg_palette"); }

// Graphics card (replaced by picasso96.cpp): no board.
uint32_t card_vtotal_set;
uint32_t card_frame_lines;
uint32_t picasso_on;
void picasso_set_refresh_interval() { called("picasso_set_refresh_interval"); }
void picasso_vsync() { called("picasso_vsync"); }
void picasso_empty_hook() { called("picasso_empty_hook"); }

// Game ports and the pointer trap (replaced by inputdevice.cpp): nothing connected.
uint16_t input_read_joy0dat() { called("input_read_joy0dat"); return 0; }
uint16_t input_read_joy1dat() { called("input_read_joy1dat"); return 0; }
uint16_t input_read_pot0dat() { called("input_read_pot0dat"); return 0; }
uint16_t input_read_pot1dat() { called("input_read_pot1dat"); return 0; }
uint16_t input_read_potgor() { called("input_read_potgor"); return 0xFF00; }
void input_write_potgo(uint16_t a0) { called("input_write_potgo", static_cast<int>(a0)); }
void input_write_joytest(uint16_t a0) { called("input_write_joytest", static_cast<int>(a0)); }
void input_update_pots() { called("input_update_pots"); }
void input_frame_tick() { called("input_frame_tick"); }
uint32_t mouse_position_trap(cpu_regs *) { return 0; }
void input_pointer_trap_off() { called("input_pointer_trap_off"); }
// Fire buttons released, the parallel port's input lines high.
uint8_t input_cia_fire_read() { return 0xC0; }
void input_cia_fire_write(uint8_t, uint8_t) {}
uint8_t input_parport_read_hook(int, uint8_t data, uint8_t ddr)
{
    return static_cast<uint8_t>((data & ddr) | ~ddr);
}

// Keyboard ring (replaced by keybuf.cpp), without the keyboard joysticks: every event is
// queued.
static uint32_t keybuf_ring[256];
static uint32_t keybuf_first, keybuf_last;
void keybuf_reset() { keybuf_first = keybuf_last = 0; }
void keybuf_put(uint32_t entry)
{
    if (((keybuf_last + 1) & 255) == keybuf_first) {
        log_message("Keyboard buffer overrun. Congratulations.\n");
        return;
    }
    keybuf_ring[keybuf_last] = entry;
    keybuf_last = (keybuf_last + 1) & 255;
}
bool keybuf_has_keys() { return keybuf_first != keybuf_last; }
uint32_t keybuf_take()
{
    if (keybuf_first == keybuf_last)
        assertion_failed("../../src/keybuf", "kpb_first != kpb_last");
    uint32_t entry = keybuf_ring[keybuf_first];
    keybuf_first = (keybuf_first + 1) & 255;
    return entry;
}

void sound_driver_defaults(prefs_record *) {}
void sound_driver_save(FILE *, const prefs_record *) {}



// Input events, the event engine and the host input entries (replaced by inputdevice.cpp and
// keybuf.cpp): the entries report their calls.
const input_event_def input_event_table[INPUT_EVENT_COUNT + 1] = {
    {nullptr, nullptr, 0x2b, 0, 0, 0},
    {"JOYPORT1_START", "Joystick port 1", 0x40, 0x0, 1, 0x0},
    {"MOUSE1_FIRST", "", 0x80, 0x0, 0, 0x0},
    {"MOUSE1_HORIZ", "Mouse1 Horizontal", 0x14, 0x8, 1, 0x0},
    {"MOUSE1_VERT", "Mouse1 Vertical", 0x14, 0x8, 1, 0x1},
    {"MOUSE1_LAST", "", 0x80, 0x0, 0, 0x0},
    {"MOUSE1_UP", "Mouse1 Up", 0x0b, 0x20, 1, 0x4},
    {"MOUSE1_DOWN", "Mouse1 Down", 0x0b, 0x20, 1, 0x8},
    {"MOUSE1_LEFT", "Mouse1 Left", 0x0b, 0x20, 1, 0x1},
    {"MOUSE1_RIGHT", "Mouse1 Right", 0x0b, 0x20, 1, 0x2},
    {"MOUSE1_WHEEL", "Mouse1 Wheel", 0x14, 0x8, 1, 0x2},
    {"JOY1_HORIZ", "Joy1 Horizontal", 0x04, 0x0, 1, 0x3},
    {"JOY1_VERT", "Joy1 Vertical", 0x04, 0x0, 1, 0xc},
    {"JOY1_HORIZ_POT", "Joy1 Horizontal (Analog)", 0x04, 0x40, 1, 0x0},
    {"JOY1_VERT_POT", "Joy1 Vertical (Analog)", 0x04, 0x40, 1, 0x1},
    {"JOY1_LEFT", "Joy1 Left", 0x2b, 0x10, 1, 0x1},
    {"JOY1_RIGHT", "Joy1 Right", 0x2b, 0x10, 1, 0x2},
    {"JOY1_UP", "Joy1 Up", 0x2b, 0x10, 1, 0x4},
    {"JOY1_DOWN", "Joy1 Down", 0x2b, 0x10, 1, 0x8},
    {"JOY1_LEFT_UP", "Joy1 Left+Up", 0x2b, 0x10, 1, 0x5},
    {"JOY1_LEFT_DOWN", "Joy1 Left+Down", 0x2b, 0x10, 1, 0x9},
    {"JOY1_RIGHT_UP", "Joy1 Right+Up", 0x2b, 0x10, 1, 0x6},
    {"JOY1_RIGHT_DOWN", "Joy1 Right+Down", 0x2b, 0x10, 1, 0xa},
    {"JOY1_FIRE_BUTTON", "Joy1 Fire/Mouse1 Left Button", 0x2b, 0x4, 1, 0x0},
    {"JOY1_2ND_BUTTON", "Joy1 2nd Button/Mouse1 Right Button", 0x2b, 0x4, 1, 0x1},
    {"JOY1_3RD_BUTTON", "Joy1 3rd Button/Mouse1 Middle Button", 0x2b, 0x4, 1, 0x2},
    {"JOY1_CD32_PLAY", "Joy1 CD32 Play", 0x2b, 0x4, 1, 0x3},
    {"JOY1_CD32_RWD", "Joy1 CD32 RWD", 0x2b, 0x4, 1, 0x4},
    {"JOY1_CD32_FFW", "Joy1 CD32 FFW", 0x2b, 0x4, 1, 0x5},
    {"JOY1_CD32_GREEN", "Joy1 CD32 Green", 0x2b, 0x4, 1, 0x6},
    {"JOY1_CD32_YELLOW", "Joy1 CD32 Yellow", 0x2b, 0x4, 1, 0x7},
    {"JOY1_CD32_RED", "Joy1 CD32 Red", 0x2b, 0x4, 1, 0x8},
    {"JOY1_CD32_BLUE", "Joy1 CD32 Blue", 0x2b, 0x4, 1, 0x9},
    {"JOYPORT2_START", "Joystick port 2", 0x40, 0x0, 2, 0x0},
    {"MOUSE2_FIRST", "", 0x80, 0x0, 0, 0x0},
    {"MOUSE2_HORIZ", "Mouse2 Horizontal", 0x14, 0x8, 2, 0x0},
    {"MOUSE2_VERT", "Mouse2 Vertical", 0x14, 0x8, 2, 0x1},
    {"MOUSE2_LAST", "", 0x80, 0x0, 0, 0x0},
    {"MOUSE2_UP", "Mouse2 Up", 0x0b, 0x20, 2, 0x4},
    {"MOUSE2_DOWN", "Mouse2 Down", 0x0b, 0x20, 2, 0x8},
    {"MOUSE2_LEFT", "Mouse2 Left", 0x0b, 0x20, 2, 0x1},
    {"MOUSE2_RIGHT", "Mouse2 Right", 0x0b, 0x20, 2, 0x2},
    {"JOY2_HORIZ", "Joy2 Horizontal", 0x04, 0x0, 2, 0x3},
    {"JOY2_VERT", "Joy2 Vertical", 0x04, 0x0, 2, 0xc},
    {"JOY2_HORIZ_POT", "Joy2 Horizontal (Analog)", 0x04, 0x40, 2, 0x0},
    {"JOY2_VERT_POT", "Joy2 Vertical (Analog)", 0x04, 0x40, 2, 0x1},
    {"JOY2_LEFT", "Joy2 Left", 0x2b, 0x10, 2, 0x1},
    {"JOY2_RIGHT", "Joy2 Right", 0x2b, 0x10, 2, 0x2},
    {"JOY2_UP", "Joy2 Up", 0x2b, 0x10, 2, 0x4},
    {"JOY2_DOWN", "Joy2 Down", 0x2b, 0x10, 2, 0x8},
    {"JOY2_LEFT_UP", "Joy2 Left+Up", 0x2b, 0x10, 2, 0x5},
    {"JOY2_LEFT_DOWN", "Joy2 Left+Down", 0x2b, 0x10, 2, 0x9},
    {"JOY2_RIGHT_UP", "Joy2 Right+Up", 0x2b, 0x10, 2, 0x6},
    {"JOY2_RIGHT_DOWN", "Joy2 Right+Down", 0x2b, 0x10, 2, 0xa},
    {"JOY2_FIRE_BUTTON", "Joy2 Fire/Mouse2 Left Button", 0x2b, 0x4, 2, 0x0},
    {"JOY2_2ND_BUTTON", "Joy2 2nd Button/Mouse2 Right Button", 0x2b, 0x4, 2, 0x1},
    {"JOY2_3RD_BUTTON", "Joy2 3rd Button/Mouse2 Middle Button", 0x2b, 0x4, 2, 0x2},
    {"JOY2_CD32_PLAY", "Joy2 CD32 Play", 0x2b, 0x4, 2, 0x3},
    {"JOY2_CD32_RWD", "Joy2 CD32 RWD", 0x2b, 0x4, 2, 0x4},
    {"JOY2_CD32_FFW", "Joy2 CD32 FFW", 0x2b, 0x4, 2, 0x5},
    {"JOY2_CD32_GREEN", "Joy2 CD32 Green", 0x2b, 0x4, 2, 0x6},
    {"JOY2_CD32_YELLOW", "Joy2 CD32 Yellow", 0x2b, 0x4, 2, 0x7},
    {"JOY2_CD32_RED", "Joy2 CD32 Red", 0x2b, 0x4, 2, 0x8},
    {"JOY2_CD32_BLUE", "Joy2 CD32 Blue", 0x2b, 0x4, 2, 0x9},
    {"PAR_JOY1_START", "Parallel port joystick adapter", 0x40, 0x0, 3, 0x0},
    {"PAR_JOY1_HORIZ", "Parallel Joy1 Horizontal", 0x04, 0x0, 3, 0x3},
    {"PAR_JOY1_VERT", "Parallel Joy1 Vertical", 0x04, 0x0, 3, 0xc},
    {"PAR_JOY1_LEFT", "Parallel Joy1 Left", 0x2b, 0x10, 3, 0x1},
    {"PAR_JOY1_RIGHT", "Parallel Joy1 Right", 0x2b, 0x10, 3, 0x2},
    {"PAR_JOY1_UP", "Parallel Joy1 Up", 0x2b, 0x10, 3, 0x4},
    {"PAR_JOY1_DOWN", "Parallel Joy1 Down", 0x2b, 0x10, 3, 0x8},
    {"PAR_JOY1_LEFT_UP", "Parallel Joy1 Left+Up", 0x2b, 0x10, 3, 0x5},
    {"PAR_JOY1_LEFT_DOWN", "Parallel Joy1 Left+Down", 0x2b, 0x10, 3, 0x9},
    {"PAR_JOY1_RIGHT_UP", "Parallel Joy1 Right+Up", 0x2b, 0x10, 3, 0x6},
    {"PAR_JOY1_RIGHT_DOWN", "Parallel Joy1 Right+Down", 0x2b, 0x10, 3, 0xa},
    {"PAR_JOY1_FIRE_BUTTON", "Parallel Joy1 Fire Button", 0x2b, 0x4, 3, 0x0},
    {"PAR_JOY2_START", "", 0x80, 0x0, 4, 0x0},
    {"PAR_JOY2_HORIZ", "Parallel Joy2 Horizontal", 0x04, 0x0, 4, 0x3},
    {"PAR_JOY2_VERT", "Parallel Joy2 Vertical", 0x04, 0x0, 4, 0xc},
    {"PAR_JOY2_LEFT", "Parallel Joy2 Left", 0x2b, 0x10, 4, 0x1},
    {"PAR_JOY2_RIGHT", "Parallel Joy2 Right", 0x2b, 0x10, 4, 0x2},
    {"PAR_JOY2_UP", "Parallel Joy2 Up", 0x2b, 0x10, 4, 0x4},
    {"PAR_JOY2_DOWN", "Parallel Joy2 Down", 0x2b, 0x10, 4, 0x8},
    {"PAR_JOY2_LEFT_UP", "Parallel Joy2 Left+Up", 0x2b, 0x10, 4, 0x5},
    {"PAR_JOY2_LEFT_DOWN", "Parallel Joy2 Left+Down", 0x2b, 0x10, 4, 0x9},
    {"PAR_JOY2_RIGHT_UP", "Parallel Joy2 Right+Up", 0x2b, 0x10, 4, 0x6},
    {"PAR_JOY2_RIGHT_DOWN", "Parallel Joy2 Right+Down", 0x2b, 0x10, 4, 0xa},
    {"PAR_JOY2_FIRE_BUTTON", "Parallel Joy2 Fire Button", 0x2b, 0x4, 4, 0x0},
    {"PAR_JOY_END", "", 0x80, 0x0, 0, 0x0},
    {"KEY_START", "Keyboard", 0x40, 0x0, 0, 0x0},
    {"KEY_F1", "F1", 0x2b, 0x0, 0, 0x50},
    {"KEY_F2", "F2", 0x2b, 0x0, 0, 0x51},
    {"KEY_F3", "F3", 0x2b, 0x0, 0, 0x52},
    {"KEY_F4", "F4", 0x2b, 0x0, 0, 0x53},
    {"KEY_F5", "F5", 0x2b, 0x0, 0, 0x54},
    {"KEY_F6", "F6", 0x2b, 0x0, 0, 0x55},
    {"KEY_F7", "F7", 0x2b, 0x0, 0, 0x56},
    {"KEY_F8", "F8", 0x2b, 0x0, 0, 0x57},
    {"KEY_F9", "F9", 0x2b, 0x0, 0, 0x58},
    {"KEY_F10", "F10", 0x2b, 0x0, 0, 0x59},
    {"KEY_ESC", "ESC", 0x2b, 0x0, 0, 0x45},
    {"KEY_TAB", "Tab", 0x2b, 0x0, 0, 0x42},
    {"KEY_CTRL", "CTRL", 0x2b, 0x0, 0, 0x63},
    {"KEY_CTRL_RIGHT", "Right CTRL", 0x2b, 0x0, 0, 0x7f},
    {"KEY_CAPS_LOCK", "Caps Lock", 0x2b, 0x0, 0, 0x62},
    {"KEY_SHIFT_LEFT", "Left Shift", 0x2b, 0x0, 0, 0x60},
    {"KEY_ALT_LEFT", "Left Alt", 0x2b, 0x0, 0, 0x64},
    {"KEY_AMIGA_LEFT", "Left Amiga", 0x2b, 0x0, 0, 0x66},
    {"KEY_AMIGA_RIGHT", "Right Amiga", 0x2b, 0x0, 0, 0x67},
    {"KEY_ALT_RIGHT", "Right Alt", 0x2b, 0x0, 0, 0x65},
    {"KEY_SHIFT_RIGHT", "Right Shift", 0x2b, 0x0, 0, 0x61},
    {"KEY_SPACE", "Space", 0x2b, 0x0, 0, 0x40},
    {"KEY_CURSOR_UP", "Cursor Up", 0x2b, 0x0, 0, 0x4c},
    {"KEY_CURSOR_DOWN", "Cursor Down", 0x2b, 0x0, 0, 0x4d},
    {"KEY_CURSOR_LEFT", "Cursor Left", 0x2b, 0x0, 0, 0x4f},
    {"KEY_CURSOR_RIGHT", "Cursor Right", 0x2b, 0x0, 0, 0x4e},
    {"KEY_HELP", "Help", 0x2b, 0x0, 0, 0x5f},
    {"KEY_DEL", "Del", 0x2b, 0x0, 0, 0x46},
    {"KEY_BACKSPACE", "Backspace", 0x2b, 0x0, 0, 0x41},
    {"KEY_RETURN", "Return", 0x2b, 0x0, 0, 0x44},
    {"KEY_A", "A", 0x2b, 0x0, 0, 0x20},
    {"KEY_B", "B", 0x2b, 0x0, 0, 0x35},
    {"KEY_C", "C", 0x2b, 0x0, 0, 0x33},
    {"KEY_D", "D", 0x2b, 0x0, 0, 0x22},
    {"KEY_E", "E", 0x2b, 0x0, 0, 0x12},
    {"KEY_F", "F", 0x2b, 0x0, 0, 0x23},
    {"KEY_G", "G", 0x2b, 0x0, 0, 0x24},
    {"KEY_H", "H", 0x2b, 0x0, 0, 0x25},
    {"KEY_I", "I", 0x2b, 0x0, 0, 0x17},
    {"KEY_J", "J", 0x2b, 0x0, 0, 0x26},
    {"KEY_K", "K", 0x2b, 0x0, 0, 0x27},
    {"KEY_L", "L", 0x2b, 0x0, 0, 0x28},
    {"KEY_M", "M", 0x2b, 0x0, 0, 0x37},
    {"KEY_N", "N", 0x2b, 0x0, 0, 0x36},
    {"KEY_O", "O", 0x2b, 0x0, 0, 0x18},
    {"KEY_P", "P", 0x2b, 0x0, 0, 0x19},
    {"KEY_Q", "Q", 0x2b, 0x0, 0, 0x10},
    {"KEY_R", "R", 0x2b, 0x0, 0, 0x13},
    {"KEY_S", "S", 0x2b, 0x0, 0, 0x21},
    {"KEY_T", "T", 0x2b, 0x0, 0, 0x14},
    {"KEY_U", "U", 0x2b, 0x0, 0, 0x16},
    {"KEY_V", "V", 0x2b, 0x0, 0, 0x34},
    {"KEY_W", "W", 0x2b, 0x0, 0, 0x11},
    {"KEY_X", "X", 0x2b, 0x0, 0, 0x32},
    {"KEY_Y", "Y", 0x2b, 0x0, 0, 0x15},
    {"KEY_Z", "Z", 0x2b, 0x0, 0, 0x31},
    {"KEY_ENTER", "Numpad Enter", 0x2b, 0x0, 0, 0x43},
    {"KEY_NP_0", "Numpad 0", 0x2b, 0x0, 0, 0xf},
    {"KEY_NP_1", "Numpad 1", 0x2b, 0x0, 0, 0x1d},
    {"KEY_NP_2", "Numpad 2", 0x2b, 0x0, 0, 0x1e},
    {"KEY_NP_3", "Numpad 3", 0x2b, 0x0, 0, 0x1f},
    {"KEY_NP_4", "Numpad 4", 0x2b, 0x0, 0, 0x2d},
    {"KEY_NP_5", "Numpad 5", 0x2b, 0x0, 0, 0x2e},
    {"KEY_NP_6", "Numpad 6", 0x2b, 0x0, 0, 0x2f},
    {"KEY_NP_7", "Numpad 7", 0x2b, 0x0, 0, 0x3d},
    {"KEY_NP_8", "Numpad 8", 0x2b, 0x0, 0, 0x3e},
    {"KEY_NP_9", "Numpad 9", 0x2b, 0x0, 0, 0x3f},
    {"KEY_NP_PERIOD", "Numpad Period", 0x2b, 0x0, 0, 0x3c},
    {"KEY_NP_ADD", "Numpad Plus", 0x2b, 0x0, 0, 0x5e},
    {"KEY_NP_SUB", "Numpad Minus", 0x2b, 0x0, 0, 0x4a},
    {"KEY_NP_MUL", "Numpad Multiply", 0x2b, 0x0, 0, 0x5d},
    {"KEY_NP_DIV", "Numpad Divide", 0x2b, 0x0, 0, 0x5c},
    {"KEY_NP_LPAREN", "Numpad Left Parenthesis", 0x2b, 0x0, 0, 0x5a},
    {"KEY_NP_RPAREN", "Numpad Right Parenthesis", 0x2b, 0x0, 0, 0x5b},
    {"KEY_2B", "Keycode 0x2b", 0x2b, 0x0, 0, 0x2b},
    {"KEY_30", "Keycode 0x30", 0x2b, 0x0, 0, 0x30},
    {"KEY_BACKQUOTE", "Back Quote", 0x2b, 0x0, 0, 0x0},
    {"KEY_1", "1", 0x2b, 0x0, 0, 0x1},
    {"KEY_2", "2", 0x2b, 0x0, 0, 0x2},
    {"KEY_3", "3", 0x2b, 0x0, 0, 0x3},
    {"KEY_4", "4", 0x2b, 0x0, 0, 0x4},
    {"KEY_5", "5", 0x2b, 0x0, 0, 0x5},
    {"KEY_6", "6", 0x2b, 0x0, 0, 0x6},
    {"KEY_7", "7", 0x2b, 0x0, 0, 0x7},
    {"KEY_8", "8", 0x2b, 0x0, 0, 0x8},
    {"KEY_9", "9", 0x2b, 0x0, 0, 0x9},
    {"KEY_0", "0", 0x2b, 0x0, 0, 0xa},
    {"KEY_SUB", "Minus", 0x2b, 0x0, 0, 0xb},
    {"KEY_EQUALS", "Equals", 0x2b, 0x0, 0, 0xc},
    {"KEY_BACKSLASH", "Backslash", 0x2b, 0x0, 0, 0xd},
    {"KEY_LEFTBRACKET", "Left Bracket", 0x2b, 0x0, 0, 0x1a},
    {"KEY_RIGHTBRACKET", "Right Bracket", 0x2b, 0x0, 0, 0x1b},
    {"KEY_SEMICOLON", "Semicolon", 0x2b, 0x0, 0, 0x29},
    {"KEY_SINGLEQUOTE", "Single Quote", 0x2b, 0x0, 0, 0x2a},
    {"KEY_COMMA", "Comma", 0x2b, 0x0, 0, 0x38},
    {"KEY_PERIOD", "Period", 0x2b, 0x0, 0, 0x39},
    {"KEY_DIV", "Slash", 0x2b, 0x0, 0, 0x3a},
    {"MOUSEWHEEL_DOWN", "Mouse Wheel Down", 0x2b, 0x0, 0, 0x7a},
    {"MOUSEWHEEL_UP", "Mouse Wheel Up", 0x2b, 0x0, 0, 0x7b},
    {"KEY_CDTV_STOP", "CDTV Stop", 0x2b, 0x0, 0, 0x72},
    {"KEY_CDTV_PLAYPAUSE", "CDTV Play/Pause", 0x2b, 0x0, 0, 0x73},
    {"KEY_CDTV_FF", "CDTV Fast Forward", 0x2b, 0x0, 0, 0x74},
    {"KEY_CDTV_REW", "CDTV Rewind", 0x2b, 0x0, 0, 0x75},
    {"KEY_70", "Keycode 0x70", 0x2b, 0x0, 0, 0x70},
    {"KEY_71", "Keycode 0x71", 0x2b, 0x0, 0, 0x71},
    {"KEY_76", "Keycode 0x76", 0x2b, 0x0, 0, 0x76},
    {"KEY_77", "Keycode 0x77", 0x2b, 0x0, 0, 0x77},
    {"KEY_78", "Keycode 0x78 (Reset Warning)", 0x2b, 0x0, 0, 0x78},
    {"KEY_79", "Keycode 0x79", 0x2b, 0x0, 0, 0x79},
    {"SPC_ENTERGUI", "Enter GUI", 0x2b, 0x0, 0, 0x200},
    {"SPC_SCREENSHOT", "Screenshot", 0x2b, 0x0, 0, 0x201},
    {"SPC_FREEZEBUTTON", "Activate Cartridge", 0x2b, 0x0, 0, 0x202},
    {"SPC_FLOPPY0", "Change disk in DF0:", 0x2b, 0x0, 0, 0x203},
    {"SPC_FLOPPY1", "Change disk in DF1:", 0x2b, 0x0, 0, 0x204},
    {"SPC_FLOPPY2", "Change disk in DF2:", 0x2b, 0x0, 0, 0x205},
    {"SPC_FLOPPY3", "Change disk in DF3:", 0x2b, 0x0, 0, 0x206},
    {"SPC_EFLOPPY0", "Eject disk in DF0:", 0x2b, 0x0, 0, 0x207},
    {"SPC_EFLOPPY1", "Eject disk in DF1:", 0x2b, 0x0, 0, 0x208},
    {"SPC_EFLOPPY2", "Eject disk in DF2:", 0x2b, 0x0, 0, 0x209},
    {"SPC_EFLOPPY3", "Eject disk in DF3:", 0x2b, 0x0, 0, 0x20a},
    {"SPC_PAUSE", "Pause emulation", 0x2b, 0x0, 0, 0x20e},
    {"SPC_WARP", "Warp mode", 0x2b, 0x0, 0, 0x20f},
    {"SPC_INHIBITSCREEN", "Toggle screen updates", 0x2b, 0x0, 0, 0x210},
    {"SPC_IRQ7", "Level 7 interrupt", 0x2b, 0x0, 0, 0x20d},
    {"SPC_STATEREWIND", "Load previous state capture", 0x2b, 0x0, 0, 0x211},
    {"SPC_VOLUME_DOWN", "Decrease volume level", 0x2b, 0x0, 0, 0x212},
    {"SPC_VOLUME_UP", "Increase volume level", 0x2b, 0x0, 0, 0x213},
    {"SPC_VOLUME_MUTE", "Mute/unmute volume", 0x2b, 0x0, 0, 0x214},
    {"SPC_QUIT", "Quit emulator", 0x2b, 0x0, 0, 0x215},
    {"SPC_SOFTRESET", "Reset emulation", 0x2b, 0x0, 0, 0x217},
    {"SPC_HARDRESET", "Hard reset emulation", 0x2b, 0x0, 0, 0x216},
    {"SPC_ENTERDEBUGGER", "Activate the built-in debugger", 0x2b, 0x0, 0, 0x20c},
    {"SPC_STATESAVE", "Quick save state", 0x2b, 0x0, 0, 0x218},
    {"SPC_STATESAVE1", "Quick save state (slot 1)", 0x2b, 0x0, 0, 0x21a},
    {"SPC_STATESAVE2", "Quick save state (slot 2)", 0x2b, 0x0, 0, 0x21c},
    {"SPC_STATESAVE3", "Quick save state (slot 3)", 0x2b, 0x0, 0, 0x21e},
    {"SPC_STATESAVE4", "Quick save state (slot 4)", 0x2b, 0x0, 0, 0x220},
    {"SPC_STATESAVE5", "Quick save state (slot 5)", 0x2b, 0x0, 0, 0x222},
    {"SPC_STATESAVE6", "Quick save state (slot 6)", 0x2b, 0x0, 0, 0x224},
    {"SPC_STATESAVE7", "Quick save state (slot 7)", 0x2b, 0x0, 0, 0x226},
    {"SPC_STATESAVE8", "Quick save state (slot 8)", 0x2b, 0x0, 0, 0x228},
    {"SPC_STATESAVE9", "Quick save state (slot 9)", 0x2b, 0x0, 0, 0x22a},
    {"SPC_STATERESTORE", "Quick restore state", 0x2b, 0x0, 0, 0x219},
    {"SPC_STATERESTORE1", "Quick restore state (slot 1)", 0x2b, 0x0, 0, 0x21b},
    {"SPC_STATERESTORE2", "Quick restore state (slot 2)", 0x2b, 0x0, 0, 0x21d},
    {"SPC_STATERESTORE3", "Quick restore state (slot 3)", 0x2b, 0x0, 0, 0x21f},
    {"SPC_STATERESTORE4", "Quick restore state (slot 4)", 0x2b, 0x0, 0, 0x221},
    {"SPC_STATERESTORE5", "Quick restore state (slot 5)", 0x2b, 0x0, 0, 0x223},
    {"SPC_STATERESTORE6", "Quick restore state (slot 6)", 0x2b, 0x0, 0, 0x225},
    {"SPC_STATERESTORE7", "Quick restore state (slot 7)", 0x2b, 0x0, 0, 0x227},
    {"SPC_STATERESTORE8", "Quick restore state (slot 8)", 0x2b, 0x0, 0, 0x229},
    {"SPC_STATERESTORE9", "Quick restore state (slot 9)", 0x2b, 0x0, 0, 0x22b},
    {"SPC_STATESAVEDIALOG", "Save state", 0x2b, 0x0, 0, 0x22c},
    {"SPC_STATERESTOREDIALOG", "Restore state", 0x2b, 0x0, 0, 0x22d},
    {"SPC_TOGGLEFULLSCREEN", "Toggle windowed/fullscreen", 0x2b, 0x0, 0, 0x20b},
    {"SPC_TOGGLEMOUSEGRAB", "Toggle between mouse grabbed and un-grabbed", 0x2b, 0x0, 0, 0x22e},
    {"SPC_INCRFRAMERATE", "Increase number of display frames skipped", 0x2b, 0x0, 0, 0x22f},
    {"SPC_DECRFRAMERATE", "Decrease number of display frames skipped", 0x2b, 0x0, 0, 0x230},
    {"SPC_SWITCHINTERPOL", "Switch between audio interpolation methods", 0x2b, 0x0, 0, 0x231},
    {"SPC_DECREASE_REFRESHRATE", "Decrease emulation speed", 0x2b, 0x0, 0, 0x232},
    {"SPC_INCREASE_REFRESHRATE", "Increase emulation speed", 0x2b, 0x0, 0, 0x233},
    {"SPC_ARCADIA_DIAGNOSTICS", "Arcadia diagnostics dip switch", 0x2b, 0x0, 0, 0x234},
    {"SPC_ARCADIA_PLAYER1", "Arcadia player 1", 0x2b, 0x0, 0, 0x235},
    {"SPC_ARCADIA_PLAYER2", "Arcadia player 2", 0x2b, 0x0, 0, 0x236},
    {"SPC_ARCADIA_COIN1", "Arcadia coin player 1", 0x2b, 0x0, 0, 0x237},
    {"SPC_ARCADIA_COIN2", "Arcadia coin player 2", 0x2b, 0x0, 0, 0x238},
    {nullptr, nullptr, 0, 0, 0, 0},
};
uint32_t port_buttons[4];
int input_event_by_name(const char *confname)
{
    for (int i = 1; i < INPUT_EVENT_COUNT && input_event_table[i].name != nullptr; i++)
        if (input_event_table[i].confname != nullptr && std::strcmp(input_event_table[i].confname, confname) == 0)
            return i;
    return 0;
}
void input_do_event(int32_t a0, int32_t a1, int32_t, int32_t) { called("input_do_event", a0, a1); }
void input_mouse_axis(int, int a1, int a2, int a3) { called(a3 ? "input_mouse_axis absolute" : "input_mouse_axis", a1, a2); }
void input_joystick_axis(int a0, int a1, int, int) { called("input_joystick_axis", a0, a1); }
void input_mouse_button(int, int a1, int a2) { called("input_mouse_button", a1, a2); }
void input_joystick_button(int a0, int a1, int) { called("input_joystick_button", a0, a1); }
int input_keyboard_key(int, int a1, int a2) { called("input_keyboard_key", a1, a2); return 0; }
void input_amiga_key(int a0, int a1) { called("input_amiga_key", a0, a1); }
void input_release_all_keys() { called("input_release_all_keys"); }
void input_reset_ports() { called("input_reset_ports"); }
void keyjoy_setup() { called("keyjoy_setup"); }
