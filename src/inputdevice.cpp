// The input component's Amiga side: the event table, the event engine with its delayed-event
// queue, the host-input entries with the Amiga keyboard and the pointer trap, and the
// special events with warp and pause.
// Entry points: input_do_event and input_fire_named_event (performing events), the host
// entries input_mouse_axis, input_joystick_axis, input_mouse_button, input_joystick_button,
// their _buttons_mask forms and input_keyboard_key (the drivers and the event pump),
// input_amiga_key and input_release_all_keys, input_frame_tick (the frame's input work),
// input_reset_ports (applying a configuration), mouse_position_trap (the pointer trap),
// input_set_special_event and input_special_event, input_set_warp and input_set_pause.
#include "inputdevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "beam.h"
#include "cart.h"
#include "chipset.h"
#include "debug.h"
#include "disk.h"
#include "drawing.h"
#include "gameports.h"
#include "host_drivers.h"
#include "host_ui.h"
#include "irq_dma.h"
#include "keybuf.h"
#include "log.h"
#include "run_requests.h"
#include "newcpu.h"
#include "options.h"
#include "pacing.h"
#include "picasso96.h"
#include "savestate.h"

// Turns host input into Amiga input. The host entries look a device's axis, button or key up in
// the selected mappings and pass the event numbers found there to input_do_event, which reads this
// table to learn what an event changes: buttons, directions, motion or pot of a port, or, for unit
// 0, a key or special code. Results are kept in inputdev. Autofire and clicks leave entries in its
// delay queue, which input_frame_tick replays before it performs the waiting special events. A
// record's position is its event number, so moving a record changes what the mappings mean.
const input_event_def input_event_table[INPUT_EVENT_COUNT + 1] = {
    {nullptr, nullptr, 0x2b, 0x0, 0, 0x0},   // 0
    {"JOYPORT1_START", "Joystick port 1", 0x40, 0x0, 1, 0x0},   // 1
    {"MOUSE1_FIRST", "", 0x80, 0x0, 0, 0x0},   // 2
    {"MOUSE1_HORIZ", "Mouse1 Horizontal", 0x14, 0x8, 1, 0x0},   // 3
    {"MOUSE1_VERT", "Mouse1 Vertical", 0x14, 0x8, 1, 0x1},   // 4
    {"MOUSE1_LAST", "", 0x80, 0x0, 0, 0x0},   // 5
    {"MOUSE1_UP", "Mouse1 Up", 0x0b, 0x20, 1, 0x4},   // 6
    {"MOUSE1_DOWN", "Mouse1 Down", 0x0b, 0x20, 1, 0x8},   // 7
    {"MOUSE1_LEFT", "Mouse1 Left", 0x0b, 0x20, 1, 0x1},   // 8
    {"MOUSE1_RIGHT", "Mouse1 Right", 0x0b, 0x20, 1, 0x2},   // 9
    {"MOUSE1_WHEEL", "Mouse1 Wheel", 0x14, 0x8, 1, 0x2},   // 10
    {"JOY1_HORIZ", "Joy1 Horizontal", 0x04, 0x0, 1, 0x3},   // 11
    {"JOY1_VERT", "Joy1 Vertical", 0x04, 0x0, 1, 0xc},   // 12
    {"JOY1_HORIZ_POT", "Joy1 Horizontal (Analog)", 0x04, 0x40, 1, 0x0},   // 13
    {"JOY1_VERT_POT", "Joy1 Vertical (Analog)", 0x04, 0x40, 1, 0x1},   // 14
    {"JOY1_LEFT", "Joy1 Left", 0x2b, 0x10, 1, 0x1},   // 15
    {"JOY1_RIGHT", "Joy1 Right", 0x2b, 0x10, 1, 0x2},   // 16
    {"JOY1_UP", "Joy1 Up", 0x2b, 0x10, 1, 0x4},   // 17
    {"JOY1_DOWN", "Joy1 Down", 0x2b, 0x10, 1, 0x8},   // 18
    {"JOY1_LEFT_UP", "Joy1 Left+Up", 0x2b, 0x10, 1, 0x5},   // 19
    {"JOY1_LEFT_DOWN", "Joy1 Left+Down", 0x2b, 0x10, 1, 0x9},   // 20
    {"JOY1_RIGHT_UP", "Joy1 Right+Up", 0x2b, 0x10, 1, 0x6},   // 21
    {"JOY1_RIGHT_DOWN", "Joy1 Right+Down", 0x2b, 0x10, 1, 0xa},   // 22
    {"JOY1_FIRE_BUTTON", "Joy1 Fire/Mouse1 Left Button", 0x2b, 0x4, 1, 0x0},   // 23
    {"JOY1_2ND_BUTTON", "Joy1 2nd Button/Mouse1 Right Button", 0x2b, 0x4, 1, 0x1},   // 24
    {"JOY1_3RD_BUTTON", "Joy1 3rd Button/Mouse1 Middle Button", 0x2b, 0x4, 1, 0x2},   // 25
    {"JOY1_CD32_PLAY", "Joy1 CD32 Play", 0x2b, 0x4, 1, 0x3},   // 26
    {"JOY1_CD32_RWD", "Joy1 CD32 RWD", 0x2b, 0x4, 1, 0x4},   // 27
    {"JOY1_CD32_FFW", "Joy1 CD32 FFW", 0x2b, 0x4, 1, 0x5},   // 28
    {"JOY1_CD32_GREEN", "Joy1 CD32 Green", 0x2b, 0x4, 1, 0x6},   // 29
    {"JOY1_CD32_YELLOW", "Joy1 CD32 Yellow", 0x2b, 0x4, 1, 0x7},   // 30
    {"JOY1_CD32_RED", "Joy1 CD32 Red", 0x2b, 0x4, 1, 0x8},   // 31
    {"JOY1_CD32_BLUE", "Joy1 CD32 Blue", 0x2b, 0x4, 1, 0x9},   // 32
    {"JOYPORT2_START", "Joystick port 2", 0x40, 0x0, 2, 0x0},   // 33
    {"MOUSE2_FIRST", "", 0x80, 0x0, 0, 0x0},   // 34
    {"MOUSE2_HORIZ", "Mouse2 Horizontal", 0x14, 0x8, 2, 0x0},   // 35
    {"MOUSE2_VERT", "Mouse2 Vertical", 0x14, 0x8, 2, 0x1},   // 36
    {"MOUSE2_LAST", "", 0x80, 0x0, 0, 0x0},   // 37
    {"MOUSE2_UP", "Mouse2 Up", 0x0b, 0x20, 2, 0x4},   // 38
    {"MOUSE2_DOWN", "Mouse2 Down", 0x0b, 0x20, 2, 0x8},   // 39
    {"MOUSE2_LEFT", "Mouse2 Left", 0x0b, 0x20, 2, 0x1},   // 40
    {"MOUSE2_RIGHT", "Mouse2 Right", 0x0b, 0x20, 2, 0x2},   // 41
    {"JOY2_HORIZ", "Joy2 Horizontal", 0x04, 0x0, 2, 0x3},   // 42
    {"JOY2_VERT", "Joy2 Vertical", 0x04, 0x0, 2, 0xc},   // 43
    {"JOY2_HORIZ_POT", "Joy2 Horizontal (Analog)", 0x04, 0x40, 2, 0x0},   // 44
    {"JOY2_VERT_POT", "Joy2 Vertical (Analog)", 0x04, 0x40, 2, 0x1},   // 45
    {"JOY2_LEFT", "Joy2 Left", 0x2b, 0x10, 2, 0x1},   // 46
    {"JOY2_RIGHT", "Joy2 Right", 0x2b, 0x10, 2, 0x2},   // 47
    {"JOY2_UP", "Joy2 Up", 0x2b, 0x10, 2, 0x4},   // 48
    {"JOY2_DOWN", "Joy2 Down", 0x2b, 0x10, 2, 0x8},   // 49
    {"JOY2_LEFT_UP", "Joy2 Left+Up", 0x2b, 0x10, 2, 0x5},   // 50
    {"JOY2_LEFT_DOWN", "Joy2 Left+Down", 0x2b, 0x10, 2, 0x9},   // 51
    {"JOY2_RIGHT_UP", "Joy2 Right+Up", 0x2b, 0x10, 2, 0x6},   // 52
    {"JOY2_RIGHT_DOWN", "Joy2 Right+Down", 0x2b, 0x10, 2, 0xa},   // 53
    {"JOY2_FIRE_BUTTON", "Joy2 Fire/Mouse2 Left Button", 0x2b, 0x4, 2, 0x0},   // 54
    {"JOY2_2ND_BUTTON", "Joy2 2nd Button/Mouse2 Right Button", 0x2b, 0x4, 2, 0x1},   // 55
    {"JOY2_3RD_BUTTON", "Joy2 3rd Button/Mouse2 Middle Button", 0x2b, 0x4, 2, 0x2},   // 56
    {"JOY2_CD32_PLAY", "Joy2 CD32 Play", 0x2b, 0x4, 2, 0x3},   // 57
    {"JOY2_CD32_RWD", "Joy2 CD32 RWD", 0x2b, 0x4, 2, 0x4},   // 58
    {"JOY2_CD32_FFW", "Joy2 CD32 FFW", 0x2b, 0x4, 2, 0x5},   // 59
    {"JOY2_CD32_GREEN", "Joy2 CD32 Green", 0x2b, 0x4, 2, 0x6},   // 60
    {"JOY2_CD32_YELLOW", "Joy2 CD32 Yellow", 0x2b, 0x4, 2, 0x7},   // 61
    {"JOY2_CD32_RED", "Joy2 CD32 Red", 0x2b, 0x4, 2, 0x8},   // 62
    {"JOY2_CD32_BLUE", "Joy2 CD32 Blue", 0x2b, 0x4, 2, 0x9},   // 63
    {"PAR_JOY1_START", "Parallel port joystick adapter", 0x40, 0x0, 3, 0x0},   // 64
    {"PAR_JOY1_HORIZ", "Parallel Joy1 Horizontal", 0x04, 0x0, 3, 0x3},   // 65
    {"PAR_JOY1_VERT", "Parallel Joy1 Vertical", 0x04, 0x0, 3, 0xc},   // 66
    {"PAR_JOY1_LEFT", "Parallel Joy1 Left", 0x2b, 0x10, 3, 0x1},   // 67
    {"PAR_JOY1_RIGHT", "Parallel Joy1 Right", 0x2b, 0x10, 3, 0x2},   // 68
    {"PAR_JOY1_UP", "Parallel Joy1 Up", 0x2b, 0x10, 3, 0x4},   // 69
    {"PAR_JOY1_DOWN", "Parallel Joy1 Down", 0x2b, 0x10, 3, 0x8},   // 70
    {"PAR_JOY1_LEFT_UP", "Parallel Joy1 Left+Up", 0x2b, 0x10, 3, 0x5},   // 71
    {"PAR_JOY1_LEFT_DOWN", "Parallel Joy1 Left+Down", 0x2b, 0x10, 3, 0x9},   // 72
    {"PAR_JOY1_RIGHT_UP", "Parallel Joy1 Right+Up", 0x2b, 0x10, 3, 0x6},   // 73
    {"PAR_JOY1_RIGHT_DOWN", "Parallel Joy1 Right+Down", 0x2b, 0x10, 3, 0xa},   // 74
    {"PAR_JOY1_FIRE_BUTTON", "Parallel Joy1 Fire Button", 0x2b, 0x4, 3, 0x0},   // 75
    {"PAR_JOY2_START", "", 0x80, 0x0, 4, 0x0},   // 76
    {"PAR_JOY2_HORIZ", "Parallel Joy2 Horizontal", 0x04, 0x0, 4, 0x3},   // 77
    {"PAR_JOY2_VERT", "Parallel Joy2 Vertical", 0x04, 0x0, 4, 0xc},   // 78
    {"PAR_JOY2_LEFT", "Parallel Joy2 Left", 0x2b, 0x10, 4, 0x1},   // 79
    {"PAR_JOY2_RIGHT", "Parallel Joy2 Right", 0x2b, 0x10, 4, 0x2},   // 80
    {"PAR_JOY2_UP", "Parallel Joy2 Up", 0x2b, 0x10, 4, 0x4},   // 81
    {"PAR_JOY2_DOWN", "Parallel Joy2 Down", 0x2b, 0x10, 4, 0x8},   // 82
    {"PAR_JOY2_LEFT_UP", "Parallel Joy2 Left+Up", 0x2b, 0x10, 4, 0x5},   // 83
    {"PAR_JOY2_LEFT_DOWN", "Parallel Joy2 Left+Down", 0x2b, 0x10, 4, 0x9},   // 84
    {"PAR_JOY2_RIGHT_UP", "Parallel Joy2 Right+Up", 0x2b, 0x10, 4, 0x6},   // 85
    {"PAR_JOY2_RIGHT_DOWN", "Parallel Joy2 Right+Down", 0x2b, 0x10, 4, 0xa},   // 86
    {"PAR_JOY2_FIRE_BUTTON", "Parallel Joy2 Fire Button", 0x2b, 0x4, 4, 0x0},   // 87
    {"PAR_JOY_END", "", 0x80, 0x0, 0, 0x0},   // 88
    {"KEY_START", "Keyboard", 0x40, 0x0, 0, 0x0},   // 89
    {"KEY_F1", "F1", 0x2b, 0x0, 0, 0x50},   // 90
    {"KEY_F2", "F2", 0x2b, 0x0, 0, 0x51},   // 91
    {"KEY_F3", "F3", 0x2b, 0x0, 0, 0x52},   // 92
    {"KEY_F4", "F4", 0x2b, 0x0, 0, 0x53},   // 93
    {"KEY_F5", "F5", 0x2b, 0x0, 0, 0x54},   // 94
    {"KEY_F6", "F6", 0x2b, 0x0, 0, 0x55},   // 95
    {"KEY_F7", "F7", 0x2b, 0x0, 0, 0x56},   // 96
    {"KEY_F8", "F8", 0x2b, 0x0, 0, 0x57},   // 97
    {"KEY_F9", "F9", 0x2b, 0x0, 0, 0x58},   // 98
    {"KEY_F10", "F10", 0x2b, 0x0, 0, 0x59},   // 99
    {"KEY_ESC", "ESC", 0x2b, 0x0, 0, 0x45},   // 100
    {"KEY_TAB", "Tab", 0x2b, 0x0, 0, 0x42},   // 101
    {"KEY_CTRL", "CTRL", 0x2b, 0x0, 0, 0x63},   // 102
    {"KEY_CTRL_RIGHT", "Right CTRL", 0x2b, 0x0, 0, 0x7f},   // 103
    {"KEY_CAPS_LOCK", "Caps Lock", 0x2b, 0x0, 0, 0x62},   // 104
    {"KEY_SHIFT_LEFT", "Left Shift", 0x2b, 0x0, 0, 0x60},   // 105
    {"KEY_ALT_LEFT", "Left Alt", 0x2b, 0x0, 0, 0x64},   // 106
    {"KEY_AMIGA_LEFT", "Left Amiga", 0x2b, 0x0, 0, 0x66},   // 107
    {"KEY_AMIGA_RIGHT", "Right Amiga", 0x2b, 0x0, 0, 0x67},   // 108
    {"KEY_ALT_RIGHT", "Right Alt", 0x2b, 0x0, 0, 0x65},   // 109
    {"KEY_SHIFT_RIGHT", "Right Shift", 0x2b, 0x0, 0, 0x61},   // 110
    {"KEY_SPACE", "Space", 0x2b, 0x0, 0, 0x40},   // 111
    {"KEY_CURSOR_UP", "Cursor Up", 0x2b, 0x0, 0, 0x4c},   // 112
    {"KEY_CURSOR_DOWN", "Cursor Down", 0x2b, 0x0, 0, 0x4d},   // 113
    {"KEY_CURSOR_LEFT", "Cursor Left", 0x2b, 0x0, 0, 0x4f},   // 114
    {"KEY_CURSOR_RIGHT", "Cursor Right", 0x2b, 0x0, 0, 0x4e},   // 115
    {"KEY_HELP", "Help", 0x2b, 0x0, 0, 0x5f},   // 116
    {"KEY_DEL", "Del", 0x2b, 0x0, 0, 0x46},   // 117
    {"KEY_BACKSPACE", "Backspace", 0x2b, 0x0, 0, 0x41},   // 118
    {"KEY_RETURN", "Return", 0x2b, 0x0, 0, 0x44},   // 119
    {"KEY_A", "A", 0x2b, 0x0, 0, 0x20},   // 120
    {"KEY_B", "B", 0x2b, 0x0, 0, 0x35},   // 121
    {"KEY_C", "C", 0x2b, 0x0, 0, 0x33},   // 122
    {"KEY_D", "D", 0x2b, 0x0, 0, 0x22},   // 123
    {"KEY_E", "E", 0x2b, 0x0, 0, 0x12},   // 124
    {"KEY_F", "F", 0x2b, 0x0, 0, 0x23},   // 125
    {"KEY_G", "G", 0x2b, 0x0, 0, 0x24},   // 126
    {"KEY_H", "H", 0x2b, 0x0, 0, 0x25},   // 127
    {"KEY_I", "I", 0x2b, 0x0, 0, 0x17},   // 128
    {"KEY_J", "J", 0x2b, 0x0, 0, 0x26},   // 129
    {"KEY_K", "K", 0x2b, 0x0, 0, 0x27},   // 130
    {"KEY_L", "L", 0x2b, 0x0, 0, 0x28},   // 131
    {"KEY_M", "M", 0x2b, 0x0, 0, 0x37},   // 132
    {"KEY_N", "N", 0x2b, 0x0, 0, 0x36},   // 133
    {"KEY_O", "O", 0x2b, 0x0, 0, 0x18},   // 134
    {"KEY_P", "P", 0x2b, 0x0, 0, 0x19},   // 135
    {"KEY_Q", "Q", 0x2b, 0x0, 0, 0x10},   // 136
    {"KEY_R", "R", 0x2b, 0x0, 0, 0x13},   // 137
    {"KEY_S", "S", 0x2b, 0x0, 0, 0x21},   // 138
    {"KEY_T", "T", 0x2b, 0x0, 0, 0x14},   // 139
    {"KEY_U", "U", 0x2b, 0x0, 0, 0x16},   // 140
    {"KEY_V", "V", 0x2b, 0x0, 0, 0x34},   // 141
    {"KEY_W", "W", 0x2b, 0x0, 0, 0x11},   // 142
    {"KEY_X", "X", 0x2b, 0x0, 0, 0x32},   // 143
    {"KEY_Y", "Y", 0x2b, 0x0, 0, 0x15},   // 144
    {"KEY_Z", "Z", 0x2b, 0x0, 0, 0x31},   // 145
    {"KEY_ENTER", "Numpad Enter", 0x2b, 0x0, 0, 0x43},   // 146
    {"KEY_NP_0", "Numpad 0", 0x2b, 0x0, 0, 0xf},   // 147
    {"KEY_NP_1", "Numpad 1", 0x2b, 0x0, 0, 0x1d},   // 148
    {"KEY_NP_2", "Numpad 2", 0x2b, 0x0, 0, 0x1e},   // 149
    {"KEY_NP_3", "Numpad 3", 0x2b, 0x0, 0, 0x1f},   // 150
    {"KEY_NP_4", "Numpad 4", 0x2b, 0x0, 0, 0x2d},   // 151
    {"KEY_NP_5", "Numpad 5", 0x2b, 0x0, 0, 0x2e},   // 152
    {"KEY_NP_6", "Numpad 6", 0x2b, 0x0, 0, 0x2f},   // 153
    {"KEY_NP_7", "Numpad 7", 0x2b, 0x0, 0, 0x3d},   // 154
    {"KEY_NP_8", "Numpad 8", 0x2b, 0x0, 0, 0x3e},   // 155
    {"KEY_NP_9", "Numpad 9", 0x2b, 0x0, 0, 0x3f},   // 156
    {"KEY_NP_PERIOD", "Numpad Period", 0x2b, 0x0, 0, 0x3c},   // 157
    {"KEY_NP_ADD", "Numpad Plus", 0x2b, 0x0, 0, 0x5e},   // 158
    {"KEY_NP_SUB", "Numpad Minus", 0x2b, 0x0, 0, 0x4a},   // 159
    {"KEY_NP_MUL", "Numpad Multiply", 0x2b, 0x0, 0, 0x5d},   // 160
    {"KEY_NP_DIV", "Numpad Divide", 0x2b, 0x0, 0, 0x5c},   // 161
    {"KEY_NP_LPAREN", "Numpad Left Parenthesis", 0x2b, 0x0, 0, 0x5a},   // 162
    {"KEY_NP_RPAREN", "Numpad Right Parenthesis", 0x2b, 0x0, 0, 0x5b},   // 163
    {"KEY_2B", "Keycode 0x2b", 0x2b, 0x0, 0, 0x2b},   // 164
    {"KEY_30", "Keycode 0x30", 0x2b, 0x0, 0, 0x30},   // 165
    {"KEY_BACKQUOTE", "Back Quote", 0x2b, 0x0, 0, 0x0},   // 166
    {"KEY_1", "1", 0x2b, 0x0, 0, 0x1},   // 167
    {"KEY_2", "2", 0x2b, 0x0, 0, 0x2},   // 168
    {"KEY_3", "3", 0x2b, 0x0, 0, 0x3},   // 169
    {"KEY_4", "4", 0x2b, 0x0, 0, 0x4},   // 170
    {"KEY_5", "5", 0x2b, 0x0, 0, 0x5},   // 171
    {"KEY_6", "6", 0x2b, 0x0, 0, 0x6},   // 172
    {"KEY_7", "7", 0x2b, 0x0, 0, 0x7},   // 173
    {"KEY_8", "8", 0x2b, 0x0, 0, 0x8},   // 174
    {"KEY_9", "9", 0x2b, 0x0, 0, 0x9},   // 175
    {"KEY_0", "0", 0x2b, 0x0, 0, 0xa},   // 176
    {"KEY_SUB", "Minus", 0x2b, 0x0, 0, 0xb},   // 177
    {"KEY_EQUALS", "Equals", 0x2b, 0x0, 0, 0xc},   // 178
    {"KEY_BACKSLASH", "Backslash", 0x2b, 0x0, 0, 0xd},   // 179
    {"KEY_LEFTBRACKET", "Left Bracket", 0x2b, 0x0, 0, 0x1a},   // 180
    {"KEY_RIGHTBRACKET", "Right Bracket", 0x2b, 0x0, 0, 0x1b},   // 181
    {"KEY_SEMICOLON", "Semicolon", 0x2b, 0x0, 0, 0x29},   // 182
    {"KEY_SINGLEQUOTE", "Single Quote", 0x2b, 0x0, 0, 0x2a},   // 183
    {"KEY_COMMA", "Comma", 0x2b, 0x0, 0, 0x38},   // 184
    {"KEY_PERIOD", "Period", 0x2b, 0x0, 0, 0x39},   // 185
    {"KEY_DIV", "Slash", 0x2b, 0x0, 0, 0x3a},   // 186
    {"MOUSEWHEEL_DOWN", "Mouse Wheel Down", 0x2b, 0x0, 0, 0x7a},   // 187
    {"MOUSEWHEEL_UP", "Mouse Wheel Up", 0x2b, 0x0, 0, 0x7b},   // 188
    {"KEY_CDTV_STOP", "CDTV Stop", 0x2b, 0x0, 0, 0x72},   // 189
    {"KEY_CDTV_PLAYPAUSE", "CDTV Play/Pause", 0x2b, 0x0, 0, 0x73},   // 190
    {"KEY_CDTV_FF", "CDTV Fast Forward", 0x2b, 0x0, 0, 0x74},   // 191
    {"KEY_CDTV_REW", "CDTV Rewind", 0x2b, 0x0, 0, 0x75},   // 192
    {"KEY_70", "Keycode 0x70", 0x2b, 0x0, 0, 0x70},   // 193
    {"KEY_71", "Keycode 0x71", 0x2b, 0x0, 0, 0x71},   // 194
    {"KEY_76", "Keycode 0x76", 0x2b, 0x0, 0, 0x76},   // 195
    {"KEY_77", "Keycode 0x77", 0x2b, 0x0, 0, 0x77},   // 196
    {"KEY_78", "Keycode 0x78 (Reset Warning)", 0x2b, 0x0, 0, 0x78},   // 197
    {"KEY_79", "Keycode 0x79", 0x2b, 0x0, 0, 0x79},   // 198
    {"SPC_ENTERGUI", "Enter GUI", 0x2b, 0x0, 0, 0x200},   // 199
    {"SPC_SCREENSHOT", "Screenshot", 0x2b, 0x0, 0, 0x201},   // 200
    {"SPC_FREEZEBUTTON", "Activate Cartridge", 0x2b, 0x0, 0, 0x202},   // 201
    {"SPC_FLOPPY0", "Change disk in DF0:", 0x2b, 0x0, 0, 0x203},   // 202
    {"SPC_FLOPPY1", "Change disk in DF1:", 0x2b, 0x0, 0, 0x204},   // 203
    {"SPC_FLOPPY2", "Change disk in DF2:", 0x2b, 0x0, 0, 0x205},   // 204
    {"SPC_FLOPPY3", "Change disk in DF3:", 0x2b, 0x0, 0, 0x206},   // 205
    {"SPC_EFLOPPY0", "Eject disk in DF0:", 0x2b, 0x0, 0, 0x207},   // 206
    {"SPC_EFLOPPY1", "Eject disk in DF1:", 0x2b, 0x0, 0, 0x208},   // 207
    {"SPC_EFLOPPY2", "Eject disk in DF2:", 0x2b, 0x0, 0, 0x209},   // 208
    {"SPC_EFLOPPY3", "Eject disk in DF3:", 0x2b, 0x0, 0, 0x20a},   // 209
    {"SPC_PAUSE", "Pause emulation", 0x2b, 0x0, 0, 0x20e},   // 210
    {"SPC_WARP", "Warp mode", 0x2b, 0x0, 0, 0x20f},   // 211
    {"SPC_INHIBITSCREEN", "Toggle screen updates", 0x2b, 0x0, 0, 0x210},   // 212
    {"SPC_IRQ7", "Level 7 interrupt", 0x2b, 0x0, 0, 0x20d},   // 213
    {"SPC_STATEREWIND", "Load previous state capture", 0x2b, 0x0, 0, 0x211},   // 214
    {"SPC_VOLUME_DOWN", "Decrease volume level", 0x2b, 0x0, 0, 0x212},   // 215
    {"SPC_VOLUME_UP", "Increase volume level", 0x2b, 0x0, 0, 0x213},   // 216
    {"SPC_VOLUME_MUTE", "Mute/unmute volume", 0x2b, 0x0, 0, 0x214},   // 217
    {"SPC_QUIT", "Quit emulator", 0x2b, 0x0, 0, 0x215},   // 218
    {"SPC_SOFTRESET", "Reset emulation", 0x2b, 0x0, 0, 0x217},   // 219
    {"SPC_HARDRESET", "Hard reset emulation", 0x2b, 0x0, 0, 0x216},   // 220
    {"SPC_ENTERDEBUGGER", "Activate the built-in debugger", 0x2b, 0x0, 0, 0x20c},   // 221
    {"SPC_STATESAVE", "Quick save state", 0x2b, 0x0, 0, 0x218},   // 222
    {"SPC_STATESAVE1", "Quick save state (slot 1)", 0x2b, 0x0, 0, 0x21a},   // 223
    {"SPC_STATESAVE2", "Quick save state (slot 2)", 0x2b, 0x0, 0, 0x21c},   // 224
    {"SPC_STATESAVE3", "Quick save state (slot 3)", 0x2b, 0x0, 0, 0x21e},   // 225
    {"SPC_STATESAVE4", "Quick save state (slot 4)", 0x2b, 0x0, 0, 0x220},   // 226
    {"SPC_STATESAVE5", "Quick save state (slot 5)", 0x2b, 0x0, 0, 0x222},   // 227
    {"SPC_STATESAVE6", "Quick save state (slot 6)", 0x2b, 0x0, 0, 0x224},   // 228
    {"SPC_STATESAVE7", "Quick save state (slot 7)", 0x2b, 0x0, 0, 0x226},   // 229
    {"SPC_STATESAVE8", "Quick save state (slot 8)", 0x2b, 0x0, 0, 0x228},   // 230
    {"SPC_STATESAVE9", "Quick save state (slot 9)", 0x2b, 0x0, 0, 0x22a},   // 231
    {"SPC_STATERESTORE", "Quick restore state", 0x2b, 0x0, 0, 0x219},   // 232
    {"SPC_STATERESTORE1", "Quick restore state (slot 1)", 0x2b, 0x0, 0, 0x21b},   // 233
    {"SPC_STATERESTORE2", "Quick restore state (slot 2)", 0x2b, 0x0, 0, 0x21d},   // 234
    {"SPC_STATERESTORE3", "Quick restore state (slot 3)", 0x2b, 0x0, 0, 0x21f},   // 235
    {"SPC_STATERESTORE4", "Quick restore state (slot 4)", 0x2b, 0x0, 0, 0x221},   // 236
    {"SPC_STATERESTORE5", "Quick restore state (slot 5)", 0x2b, 0x0, 0, 0x223},   // 237
    {"SPC_STATERESTORE6", "Quick restore state (slot 6)", 0x2b, 0x0, 0, 0x225},   // 238
    {"SPC_STATERESTORE7", "Quick restore state (slot 7)", 0x2b, 0x0, 0, 0x227},   // 239
    {"SPC_STATERESTORE8", "Quick restore state (slot 8)", 0x2b, 0x0, 0, 0x229},   // 240
    {"SPC_STATERESTORE9", "Quick restore state (slot 9)", 0x2b, 0x0, 0, 0x22b},   // 241
    {"SPC_STATESAVEDIALOG", "Save state", 0x2b, 0x0, 0, 0x22c},   // 242
    {"SPC_STATERESTOREDIALOG", "Restore state", 0x2b, 0x0, 0, 0x22d},   // 243
    {"SPC_TOGGLEFULLSCREEN", "Toggle windowed/fullscreen", 0x2b, 0x0, 0, 0x20b},   // 244
    {"SPC_TOGGLEMOUSEGRAB", "Toggle between mouse grabbed and un-grabbed", 0x2b, 0x0, 0, 0x22e},   // 245
    {"SPC_INCRFRAMERATE", "Increase number of display frames skipped", 0x2b, 0x0, 0, 0x22f},   // 246
    {"SPC_DECRFRAMERATE", "Decrease number of display frames skipped", 0x2b, 0x0, 0, 0x230},   // 247
    {"SPC_SWITCHINTERPOL", "Switch between audio interpolation methods", 0x2b, 0x0, 0, 0x231},   // 248
    {"SPC_DECREASE_REFRESHRATE", "Decrease emulation speed", 0x2b, 0x0, 0, 0x232},   // 249
    {"SPC_INCREASE_REFRESHRATE", "Increase emulation speed", 0x2b, 0x0, 0, 0x233},   // 250
    {"SPC_ARCADIA_DIAGNOSTICS", "Arcadia diagnostics dip switch", 0x2b, 0x0, 0, 0x234},   // 251
    {"SPC_ARCADIA_PLAYER1", "Arcadia player 1", 0x2b, 0x0, 0, 0x235},   // 252
    {"SPC_ARCADIA_PLAYER2", "Arcadia player 2", 0x2b, 0x0, 0, 0x236},   // 253
    {"SPC_ARCADIA_COIN1", "Arcadia coin player 1", 0x2b, 0x0, 0, 0x237},   // 254
    {"SPC_ARCADIA_COIN2", "Arcadia coin player 2", 0x2b, 0x0, 0, 0x238},   // 255
    {nullptr, nullptr, 0, 0, 0, 0},
};

// Searches the table from the front with an exact, case-sensitive comparison and gives the
// record's position as the event number. 0 means not found, which works as a result because event
// 0 is no event and input_do_event ignores it.
int input_event_by_name(const char *confname)
{
    if (confname == nullptr)
        return 0;
    // The loop leaves out record 0 and the closing record, since both have a null confname that
    // strcmp must not be given.
    for (int n = 1; n < INPUT_EVENT_COUNT; n++) {
        if (std::strcmp(input_event_table[n].confname, confname) == 0)
            return n;
    }
    return 0;
}

// The state shared by the functions below: port levels, pending motion, the last known host
// buttons and axes, held Amiga keys, the delay queue, the special-event queue and the pointer
// position. There is no locking here, so callers have to keep their calls from overlapping.
input_state inputdev;

// Puts the ports and the host-side memory back to rest together. Clearing one without the other
// would leave a port button down whose host button is remembered as up, and the later release
// would count as no change and be dropped.
void input_reset_ports()
{
    for (int p = 0; p < 4; p++) {
        inputdev.dir_left[p] = inputdev.dir_right[p] = inputdev.dir_up[p] = inputdev.dir_down[p] = 0;
        inputdev.port_buttons[p] = 0;
        inputdev.port_direction[p] = 0;
    }
    gameports_reset_pads();
    for (int p = 0; p < 2; p++) {
        for (int a = 0; a < 3; a++)
            inputdev.pending_motion[p][a] = inputdev.motion_held[p][a] = 0;
    }
    // The held keys are forgotten without sending release codes to the Amiga;
    // input_release_all_keys is the call that sends them.
    std::memset(inputdev.held_keys, 0, sizeof inputdev.held_keys);
    // A countdown of -1 marks an entry as free. The other fields stay as they were, which is why
    // queue_find has to look at the countdown before it compares event numbers.
    for (auto &q : inputdev.input_delay_queue)
        q.countdown = q.reload = -1;
    // These hold the last reported buttons and axis values that later reports are compared with.
    // After clearing, a button still held on the host counts as newly pressed at its next report.
    std::memset(inputdev.joystick_state, 0, sizeof inputdev.joystick_state);
    std::memset(inputdev.mouse_state, 0, sizeof inputdev.mouse_state);
    std::memset(inputdev.mouse_axes, 0, sizeof inputdev.mouse_axes);
}

// The number a text begins with: leading white space, an optional sign, decimal digits.
static int32_t leading_number(const char *text)
{
    // A null text and a text without digits both give 0, which input_fire_named_event then
    // performs as a release.
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        // Digits are added until the value reaches 2147483648, the magnitude of INT32_MIN; the
        // rest are read but not used, so the 64-bit value cannot overflow. For 99999999999 it goes
        // from 999999999 to 9999999999, stops growing there and is cut to 2147483647 below.
        if (v < 0x80000000LL)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    return static_cast<int32_t>(v);
}

// The entry in use (not free) that holds the event, or null. Free entries keep their old
// event number, which must not be found again: a second click would lose its release and
// a re-applied configuration its autofire.
static input_queue_entry *queue_find(int32_t event)
{
    // A countdown of 0 still counts as in use: that is a dormant entry, or one whose autofire
    // setting is 0. Such entries are not counted down by input_frame_tick but must be found here,
    // so that the next press or release of their event meets them.
    for (auto &q : inputdev.input_delay_queue) {
        if (q.countdown >= 0 && q.event == event)
            return &q;
    }
    return nullptr;
}

// Gives the first free entry without marking it as taken. The caller has to fill it at once with a
// countdown of 0 or more, or the next call hands out the same entry. With a full queue it logs and
// returns null; the caller then goes without the delayed part, while the event itself is still
// performed.
static input_queue_entry *queue_take_free()
{
    for (auto &q : inputdev.input_delay_queue) {
        if (q.countdown < 0)
            return &q;
    }
    log_message("input queue overflow\n");
    return nullptr;
}

// Ends an entry and sends a release of its own if the last state the entry stood at was 0. The
// caller in input_do_event then carries on and performs the state it was called with.
static void queue_release(input_queue_entry *q, int32_t event)
{
    // The state is read before the entry is freed, and the entry is freed before the event is
    // performed. The nested call passes autofire 0, so it does not search the queue again.
    const int32_t last_state = q->state;
    q->event = 0;
    q->countdown = q->reload = -1;
    if (last_state == 0)
        input_do_event(event, 0, 1, 0);
}

// The dead zone of range at percent (64-bit: range and percent come from the host and the
// configuration).
static int64_t dead_zone(int32_t range, int32_t percent)
{
    // Multiplying first keeps the precision of small ranges: range 127 at 20 percent is 2540 /
    // 100, thus 25, whereas dividing first would give 20.
    return static_cast<int64_t>(range) * percent / 100;
}

// An axis value outside the dead zone, moved towards zero by it and scaled by
// scale / (range - dead); 0 inside the zone or when the zone leaves no span.
static int64_t scaled_outside_dead_zone(int32_t state, int32_t range, int32_t percent, int64_t scale)
{
    // Range 0 marks a value that is already a relative movement, as input_mouse_axis sends it. It
    // has no full deflection to measure against, so it passes through unscaled and without a dead
    // zone.
    if (range == 0)
        return state;
    const int64_t dead = dead_zone(range, percent);
    if (-dead < state && state < dead)
        return 0;
    // The span is what remains between the edge of the dead zone and full deflection. At 100
    // percent it is 0, and the test below keeps the division from failing.
    const int64_t span = static_cast<int64_t>(range) - dead;
    if (span == 0)
        return 0;
    // Measuring from the edge of the zone makes the output start at 0 there instead of jumping.
    // With range 127, 20 percent and scale 100, dead is 25 and span 102: state 25 gives 0, state
    // 76 gives 51 * 100 / 102 = 50, and state 127 gives the full 100.
    const int64_t moved = state >= 0 ? state - dead : state + dead;
    return moved * scale / span;
}

// Limits a 64-bit sum to what the 32-bit motion and pot fields can hold, so that a large value
// sticks at the end of the range instead of wrapping to the other sign.
static int32_t clamp32(int64_t v)
{
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Performs one event. State is a level for buttons, keys and directions, where 0 is released, and
// a signed deflection for axes, with range as its full scale. A non-zero autofire first updates
// the delay queue; the state is then applied in every case, so the first press takes effect at
// once and not after the first countdown.
void input_do_event(int32_t event, int32_t state, int32_t range, int32_t autofire)
{
    // Event 0 and numbers outside the table are ignored, which lets callers pass every slot of a
    // mapping without checking whether it is filled.
    if (event <= 0 || event >= INPUT_EVENT_COUNT)
        return;
    if (autofire) {
        input_queue_entry *q = queue_find(event);
        // A press starts an entry unless one exists. With input_autofire at 3, the press takes
        // effect now, a release follows on the third frame tick, a press on the sixth, and so on
        // until a release ends the entry. If an entry is already there, repeated presses leave its
        // rhythm alone.
        if (state > 0) {
            if (q == nullptr && (q = queue_take_free()) != nullptr)
                *q = {event, state, state, range, current_prefs.input_autofire, current_prefs.input_autofire};
        } else if (state < 0) {
            // A negative state works as a switch: the first one starts the autofire entry and the
            // next one ends it.
            if (q != nullptr)
                queue_release(q, event);
            else if ((q = queue_take_free()) != nullptr)
                *q = {event, state, state, range, current_prefs.input_autofire, current_prefs.input_autofire};
        } else {
            // A release ends a running autofire. A release that finds no entry leaves a dormant
            // one behind, and because the press after it then finds an entry, that press starts no
            // autofire and acts as a plain press; its release frees the entry again.
            if (q != nullptr)
                queue_release(q, event);
            else if ((q = queue_take_free()) != nullptr)
                *q = {event, -1, -1, 0, 0, 0};   // dormant: found by the next press and release
        }
    }
    const input_event_def &r = input_event_table[event];
    // Unit 0 covers the Amiga keys and the special events, whose data is the code itself. Range
    // plays no part for them.
    if (r.unit == 0) {
        input_amiga_key(static_cast<int>(r.data), state);
        return;
    }
    if (r.unit > 4)
        return;
    // Units 1 to 4 become indexes 0 to 3: the two joystick ports and then the two parallel port
    // adapters. Motion and pot exist for the first two alone, hence the p < 2 tests below.
    const int p = static_cast<int>(r.unit) - 1;
    if (r.type & EV_BUTTON) {
        // Data is the button's bit number. Any non-zero state presses it, so the negative state of
        // an autofire switch does so too.
        if (state != 0)
            inputdev.port_buttons[p] |= 1u << r.data;
        else
            inputdev.port_buttons[p] &= ~(1u << r.data);
    } else if (r.type & EV_MOUSE_AXIS) {
        // Axis motion is added up, so several reports before the motion is used all count. Data 0
        // is horizontal, 1 vertical and 2 the wheel. The sum is formed in 64 bits and then
        // limited.
        if (p < 2 && r.data < 3) {
            const int64_t v = scaled_outside_dead_zone(state, range, current_prefs.input_joymouse_deadzone,
                                                       current_prefs.input_joymouse_speed_analog);
            inputdev.pending_motion[p][r.data] = clamp32(inputdev.pending_motion[p][r.data] + v);
        }
    } else if (r.type & EV_MOUSE_DIRECTION) {
        if (p >= 2)
            return;
        const int32_t speed = current_prefs.input_joymouse_speed_digital;
        // Releasing any one direction clears the held flags of both axes. Motion already pending
        // is left in place.
        if (state == 0) {
            inputdev.motion_held[p][0] = inputdev.motion_held[p][1] = 0;
            return;
        }
        // The bits are 1 left, 2 right, 4 up and 8 down. A press sets the motion instead of adding
        // to it, and it writes both held flags: at speed 10, data 4 sets the vertical motion to
        // -10, marks vertical as held and ends a horizontal hold.
        const uint32_t d = r.data;
        if (d & 3) {
            inputdev.pending_motion[p][0] = (d & 1) ? -speed : speed;
            inputdev.motion_held[p][0] = 1;
        } else {
            inputdev.motion_held[p][0] = 0;
        }
        if (d & 12) {
            inputdev.pending_motion[p][1] = (d & 4) ? -speed : speed;
            inputdev.motion_held[p][1] = 1;
        } else {
            inputdev.motion_held[p][1] = 0;
        }
    } else if (r.type & EV_POT) {
        if (p < 2 && r.data < 2) {
            // The dead zone is removed with range itself as the scale, so full deflection keeps
            // its size. The position is then centred on 128: for a range of 32767, rest gives 128,
            // full right or down 127 + 128 = 255 and full left or up -127 + 128 = 1.
            const int64_t v = scaled_outside_dead_zone(state, range, current_prefs.input_joymouse_deadzone, range);
            inputdev.pot_position[p][r.data] = clamp32(v / 256 + 128);
        }
    } else {
        const uint32_t d = r.data;
        // Digital directions write the sides named in data and leave the others as they are. The
        // diagonal events carry two bits, so data 5 sets left and up with one press and clears
        // both with one release.
        if (r.type & EV_JOY_DIRECTION) {
            const int32_t on = state != 0;
            if (d & 1)
                inputdev.dir_left[p] = on;
            if (d & 2)
                inputdev.dir_right[p] = on;
            if (d & 4)
                inputdev.dir_up[p] = on;
            if (d & 8)
                inputdev.dir_down[p] = on;
        } else {
            // An analog axis carries both of its sides in data, 3 for horizontal and 12 for
            // vertical. Both are rewritten from the sign on each report, so swinging from full
            // left to full right drops left without a report of the centre in between.
            const int64_t dead = dead_zone(range, current_prefs.input_joystick_deadzone);
            const int32_t v = (-dead < state && state < dead) ? 0 : state;
            if (d & 1)
                inputdev.dir_left[p] = v < 0;
            if (d & 2)
                inputdev.dir_right[p] = v > 0;
            if (d & 4)
                inputdev.dir_up[p] = v < 0;
            if (d & 8)
                inputdev.dir_down[p] = v > 0;
        }
        // The four levels are packed in the same bit order as the data field: left 1, right 2, up
        // 4, down 8. Left with up held gives 5. The levels are kept separately so that events for
        // single directions can combine.
        inputdev.port_direction[p] = static_cast<uint32_t>(inputdev.dir_left[p] | inputdev.dir_right[p] << 1 | inputdev.dir_up[p] << 2 | inputdev.dir_down[p] << 3);
    }
}

// The value text becomes the state, with a range of 1 and no autofire. The result tells whether
// the name is known, not whether the event changed anything.
int input_fire_named_event(const char *confname, const char *value)
{
    const int n = input_event_by_name(confname);
    if (n == 0)
        return 0;
    input_do_event(n, leading_number(value), 1, 0);
    return 1;
}

// The line at which the drivers are polled, from the engine's own small generator.
static uint32_t next_poll_random()
{
    // A 32-bit xorshift step with shifts 13, 17 and 5. It goes through all non-zero values before
    // it repeats, but a seed of 0 would stay 0, so the seed must not be zero. The sequence depends
    // on the seed alone, so restoring the seed repeats the same poll lines.
    inputdev.poll_line_seed ^= inputdev.poll_line_seed << 13;
    inputdev.poll_line_seed ^= inputdev.poll_line_seed >> 17;
    inputdev.poll_line_seed ^= inputdev.poll_line_seed << 5;
    return inputdev.poll_line_seed;
}

// Does the once-per-frame work. The delay queue comes before input_special_event, so a special
// event replayed by autofire is queued and performed within the same tick. The poll countdown is
// drawn from 0 to the line count less 2; a frame of 312 lines gives 0 to 310.
void input_frame_tick()
{
    for (auto &q : inputdev.input_delay_queue) {
        // Free entries stand at -1 and dormant ones at 0; neither is counted down.
        if (q.countdown <= 0)
            continue;
        if (--q.countdown == 0) {
            // Switches between released and the stored press state, so that a negative press comes
            // back as it was. For the release a click has queued, both states are 0 and the result
            // is 0 as well.
            q.state = q.state != 0 ? 0 : q.press_state;
            // The entry is reloaded before the event is performed, and the call works on copies,
            // so the entry is complete whatever the event leads to. A reload of -1 frees a
            // one-time entry here. Autofire is passed as 0, because otherwise a replayed release
            // would end the very entry that sent it.
            const int32_t event = q.event, state = q.state, range = q.range;
            q.countdown = q.reload;
            input_do_event(event, state, range, 0);
        }
    }
    mouse_move_percent(100);
    // With fewer than two lines there is no line to pick.
    inputdev.driver_read_countdown = beam_lines_per_frame() > 1 ? static_cast<int32_t>(next_poll_random() % (beam_lines_per_frame() - 1)) : 0;
    // The pointer is null when the active driver has no read function, in which case there is
    // nothing to poll here.
    if (input_drivers.active_mouse_driver.read != nullptr)
        input_drivers.active_mouse_driver.read();
    gameports_frame_start();
    input_special_event();
    if (inputdev.pointer_trap_countdown > 0)
        inputdev.pointer_trap_countdown--;
}

// ---- Host input entries ----

static bool mapping_enabled(input_device_map *rows, int n)
{
    // The common check of the host entries that go through it: a mapping set is selected, the
    // device number is within the row, and the device is switched on. The null test has to come
    // first because rows is indexed last.
    return rows != nullptr && n >= 0 && n < INPUT_DEVICES && rows[n].enabled;
}

// Sends a host mouse movement to the events of one axis. A relative report is scaled by the mouse
// speed percentage. An absolute one is turned into the distance from the last position, without
// the speed setting, and also records where the host pointer is for mouse_position_trap.
void input_mouse_axis(int m, int a, int32_t value, int absolute)
{
    if (!mapping_enabled(input_maps.selected_mouse_maps, m) || a < 0 || a >= 32)
        return;
    mouse_axis_record &s = inputdev.mouse_axes[m][a];
    double d;
    if (!absolute) {
        const double old = s.position;
        s.position = old + value;
        s.last_position = old;
        d = (s.position - old) * current_prefs.input_mouse_speed / 100;
    } else {
        const double delta = static_cast<double>(value) - std::trunc(s.last_position);
        s.last_position = value;
        s.position += delta;
        d = delta;
        if (a == 0)
            inputdev.pointer_x = value;
        else
            inputdev.pointer_y = value;
    }
    // Rounds half away from zero, so 0.5 becomes 1 and -0.5 becomes -1. Rounding alone would lose
    // slow movements at low speeds, which is what the two sums below make up for.
    double n = d > 0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5);
    s.exact_sum += d;
    s.sent_sum += n;
    // Once the sent total is more than one step away from the exact total, whole steps are taken
    // back or added. At speed 40, three moves of 1 are 0.4 each and round to 0; after the third
    // the error is -1.2, so 1 is sent. The sent total is then set level with the exact one.
    const double err = s.sent_sum - s.exact_sum;
    if (err > 1 || err < -1) {
        s.sent_sum -= err;
        n -= std::trunc(err);
    }
    // The limits are tested while the value is still a double, since converting a double that does
    // not fit into an int32_t is undefined in C++.
    const int32_t sent = n >= 2147483647.0 ? INT32_MAX : n <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(n);
    // Mapping entries 0 to 31 are the buttons and those from 32 on the axes. Range 0 tells
    // input_do_event that the value is a distance, to be used as it is.
    for (int slot = 0; slot < INPUT_MAP_SLOTS; slot++)
        input_do_event(input_maps.selected_mouse_maps[m].events[32 + a][slot], sent, 0, 0);
}

// Sends an axis value to its mapped events when it has changed in a way that matters. The last
// value is kept per joystick and axis and is replaced after a report has been sent.
void input_joystick_axis(int j, int a, int32_t value, int32_t range)
{
    if (!mapping_enabled(input_maps.selected_joystick_maps, j) || a < 0 || a >= 32)
        return;
    const int64_t dead = dead_zone(range, current_prefs.input_joymouse_deadzone);
    // Values inside the dead zone count as 0 for the comparison, so jitter around the centre sends
    // nothing while the return to the centre is still reported. With dead at 20, going 0, 15, 30,
    // 10, 5 reports 30 and 10 and nothing else.
    auto outside = [dead](int32_t x) { return (-dead < x && x < dead) ? 0 : x; };
    int32_t &last = inputdev.joystick_state[j].axis[a];
    if (outside(value) == outside(last))
        return;
    const input_device_map &map = input_maps.selected_joystick_maps[j];
    // The events get the raw value, not the one flattened for the comparison, because
    // input_do_event applies the dead zone that belongs to each event type.
    for (int slot = 0; slot < INPUT_MAP_SLOTS; slot++)
        input_do_event(map.events[32 + a][slot], value, range, map.flags[32 + a][slot]);
    last = value;
}

// Handles one host button. State is 1 for pressed, 0 for released and negative for a click, which
// is a press without a release of its own, as from a device that reports no release. Word holds
// one bit per button with its last state, and b must be 0 to 31 to stay within it.
void input_button_event(const input_device_map *map, uint32_t *word, int b, int state)
{
    if (b < 0 || b > 31)
        return;
    // Host drivers may report the same state over and over. Presses and releases are passed on
    // when they differ from the remembered bit, so a held button does not fire its events again.
    const bool changed = ((*word >> b) & 1) != static_cast<uint32_t>(state != 0);
    for (int i = 0; i < 4; i++) {
        // Presses walk the slots in the order given by the first four places of slot_order,
        // releases and clicks in the order given by the next four.
        const int s = slot_order[state > 0 ? i : 4 + i];
        const int32_t e = map->events[b][s];
        const int32_t af = map->flags[b][s] & 1;
        if (e <= 0)
            continue;
        if (state < 0) {
            // A click presses now and queues the release for the next frame tick, so that the
            // Amiga has time to see the button down. The entry has countdown 1, both states 0 and
            // reload -1: the tick brings it to 0, sends the release and frees it. An event that
            // already has an entry gets no second one.
            input_do_event(e, 1, 1, 0);
            if (queue_find(e) == nullptr) {
                input_queue_entry *q = queue_take_free();
                if (q != nullptr)
                    *q = {e, 0, 0, 1, 1, -1};
            }
        } else if (changed) {
            input_do_event(e, state, 1, af);
        }
    }
    // The bit is updated after the loop, since every slot has to be judged against the same
    // earlier state.
    if (changed) {
        if (state == 0)
            *word &= ~(1u << b);
        else
            *word |= 1u << b;
    }
}

// The state is passed on unchanged, so a mouse driver can send a negative state for a click.
void input_mouse_button(int m, int b, int state)
{
    if (mapping_enabled(input_maps.selected_mouse_maps, m))
        input_button_event(&input_maps.selected_mouse_maps[m], &inputdev.mouse_state[m], b, state);
}

void input_joystick_button(int j, int b, int state)
{
    // Any non-zero state is made 1 here, so a joystick button cannot be clicked through this
    // entry; the mask form below can do that.
    if (mapping_enabled(input_maps.selected_joystick_maps, j))
        input_button_event(&input_maps.selected_joystick_maps[j], &inputdev.joystick_state[j].buttons, b, state != 0);
}

// Buttons in mask take the state of their bit; the others whose bit is set are clicked.
static void buttons_mask(const input_device_map *map, uint32_t *word, uint32_t bits, uint32_t mask)
{
    // With bits 5 and mask 1, button 0 is pressed, button 2 is clicked and the others are left
    // alone. With bits 0 and mask 1, button 0 is released.
    for (int b = 0; b < 32; b++) {
        const uint32_t bit = 1u << b;
        if (mask & bit)
            input_button_event(map, word, b, (bits & bit) ? 1 : 0);
        else if (bits & bit)
            input_button_event(map, word, b, -1);
    }
}

void input_mouse_buttons_mask(int m, uint32_t bits, uint32_t mask)
{
    if (mapping_enabled(input_maps.selected_mouse_maps, m))
        buttons_mask(&input_maps.selected_mouse_maps[m], &inputdev.mouse_state[m], bits, mask);
}

void input_joystick_buttons_mask(int j, uint32_t bits, uint32_t mask)
{
    if (mapping_enabled(input_maps.selected_joystick_maps, j))
        buttons_mask(&input_maps.selected_joystick_maps[j], &inputdev.joystick_state[j].buttons, bits, mask);
}

// Looks a host key up in the keyboard's mapping and performs its four slots. It returns 1 when the
// key has an entry, even if the slots are empty, and 0 otherwise, so the caller can tell mapped
// keys from unmapped ones. Nothing is compared with an earlier state, so a repeated press is
// passed on again.
int input_keyboard_key(int k, int key, int state)
{
    if (input_maps.selected_keyboard_maps == nullptr || key < 0 || k < 0 || k >= INPUT_DEVICES)
        return 0;
    const input_device_map &map = input_maps.selected_keyboard_maps[k];
    // A negative key code ends the list. The bound is tested first, so a completely filled list
    // does not read past its end. The first entry with the key wins.
    for (int e = 0; e < INPUT_MAP_ENTRIES && map.key_codes[e][0] >= 0; e++) {
        if (map.key_codes[e][0] != key)
            continue;
        for (int i = 0; i < 4; i++) {
            const int s = slot_order[state != 0 ? i : 4 + i];
            input_do_event(map.events[e][s], state, 1, map.flags[e][s] & 1);
        }
        return 1;
    }
    return 0;
}

// Takes an Amiga raw key code, 0 to 127, notes whether it is held and sends it to the keyboard
// buffer. Larger codes are special events and go to their own queue; negative ones are ignored.
void input_amiga_key(int code, int state)
{
    if (code > 127) {
        input_set_special_event(code, state);
        return;
    }
    if (code < 0)
        return;
    const int released = state == 0;
    inputdev.held_keys[code] = !released;
    // Either Ctrl key (0x63 or 0x7F) with both Amiga keys (0x66 and 0x67) asks for a reset, in
    // whatever order they go down, and so does pressing 0x78 by itself. An Alt key held at that
    // moment (0x64 or 0x65) makes it a hard reset.
    if (((inputdev.held_keys[0x63] || inputdev.held_keys[0x7F]) && inputdev.held_keys[0x66] && inputdev.held_keys[0x67]) || (code == 0x78 && !released)) {
        const int hard = inputdev.held_keys[0x64] || inputdev.held_keys[0x65];
        // Alt is read before this clearing. Without the clearing, every further key event would
        // find the combination still held and ask for another reset.
        std::memset(inputdev.held_keys, 0, sizeof inputdev.held_keys);
        request_reset(hard);
    }
    // The code moves up one bit and the lowest bit tells a release: key A, 0x20, is sent as 0x40
    // when pressed and 0x41 when released. The key that completes a reset combination is sent as
    // well.
    keybuf_put(static_cast<uint32_t>(code << 1 | released));
}

// Sends a release for each key noted as held, so that the Amiga does not go on seeing a key whose
// release the host will not report. Keys that are up send nothing, and left Shift, 0x60, sends
// 0xC1.
void input_release_all_keys()
{
    for (int code = 0; code < 128; code++) {
        if (inputdev.held_keys[code]) {
            inputdev.held_keys[code] = 0;
            keybuf_put(static_cast<uint32_t>(code << 1 | 1));
        }
    }
}

// Answers the Amiga side's questions about the host pointer, with the first register choosing the
// function. Both coordinates are worked out from the last absolute mouse report before the
// function is looked at.
uint32_t mouse_position_trap(cpu_regs *r)
{
    int32_t x, y;
    if (drawing.rtg_shown) {
        // The card's screen fills the host window from its origin.
        x = inputdev.pointer_x;
        y = inputdev.pointer_y;
    } else {
        // The geometry maps cover the host display's rows only.
        const int32_t height = host_display.height;
        // The upper limit is applied before the lower one. With a display height of 0 the row
        // first becomes -1 and then 0, so the lookup below gets no negative row.
        int32_t row = inputdev.pointer_y;
        if (row >= height)
            row = height - 1;
        if (row < 0)
            row = 0;
        y = display_y_to_raster_line(row) * 2;
        x = display_x_to_beam_x(inputdev.pointer_x);
    }
    switch (r->regs[0]) {
    // Function 0 asks about support. While the trap is in use it answers with all bits set;
    // otherwise it passes on what the host graphics reports.
    case 0: return inputdev.pointer_trap_countdown != 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(host_graphics.pointer_trap_supported());
    case 1:
        // Asking for x starts the countdown again, and input_frame_tick lowers it by one per
        // frame. A program that asks at least every ten frames thus keeps the trap marked as
        // active. Asking for y does not restart it.
        inputdev.pointer_trap_countdown = 10;
        return host_graphics.pointer_trap_enabled() ? static_cast<uint32_t>(x) : 0;
    case 2: return host_graphics.pointer_trap_enabled() ? static_cast<uint32_t>(y) : 0;
    default: return 0;
    }
}

int input_pointer_trap_active() { return inputdev.pointer_trap_countdown > 0; }
// Ends the active state at once instead of letting the countdown run out. The next request for x
// starts it again.
void input_pointer_trap_off() { inputdev.pointer_trap_countdown = 0; }

// ---- Special events, warp and pause ----

int32_t emulation_paused;

// The special events raised since the last frame end are performed there in order, so that
// a press and release within one frame, or several events, are none of them lost.
void input_set_special_event(int code, int state)
{
    // A full queue drops the new request and keeps the waiting ones, so their order stays intact.
    // The code is not checked here; input_special_event does that when it takes the requests out.
    if (inputdev.special_count == SPECIAL_QUEUE_SIZE) {
        log_message("Special event 0x%x dropped: %d are waiting\n", code, SPECIAL_QUEUE_SIZE);
        return;
    }
    inputdev.special_queue[inputdev.special_count++] = {code, state};
}

static void perform_special(int32_t code)
{
    // The four codes stand for drives 0 to 3, so 0x204 is drive 1. The user interface is asked for
    // a disk if the drive's type is not negative; for other drives the event does nothing.
    if (code >= 0x203 && code <= 0x206) {
        if (current_prefs.floppy_type[code - 0x203] >= 0)
            host_ui_request(code - 0x203);
        return;
    }
    if (code >= 0x207 && code <= 0x20a) {
        disk_eject_drive(code - 0x207);
        return;
    }
    // Save and restore codes alternate, two for each slot, with even codes saving. 0x21c gives 4 /
    // 2 = slot 2 and a save; 0x21d gives 5 / 2, also slot 2, and a restore. New codes put into
    // this range would break the pairing.
    if (code >= 0x218 && code <= 0x22b) {
        savestate_quick_slot((code - 0x218) / 2, (code & 1) == 0);
        return;
    }
    switch (code) {
    // The number passed on selects the dialog: -1 here, 0 to 3 for the drives above, 4 for
    // restoring a state and 5 for saving one.
    case 0x200: host_ui_request(-1); break;
    case 0x201: host_graphics.screenshot(1); break;
    case 0x202: cart_freeze_button(); break;
    case 0x20b: host_graphics.switch_fullscreen(); break;
    case 0x20c: debugger_activate(); break;
    case 0x20d: post_level7_interrupt(); break;
    case 0x20e: input_set_pause(-1); break;
    case 0x20f: input_set_warp(-1); break;
    case 0x210: drawing_toggle_display_off(); break;
    case 0x211: savestate_request_rewind(1); break;
    case 0x212: host_sound.volume(-1); break;
    case 0x213: host_sound.volume(1); break;
    case 0x214: host_sound.volume(0); break;
    case 0x215: request_quit(); break;
    case 0x216: request_reset(1); break;
    case 0x217: request_reset(0); break;
    case 0x22c: host_ui_request(5); break;
    case 0x22d: host_ui_request(4); break;
    case 0x22e: host_graphics.switch_grab(); break;
    case 0x22f:
        // The two tests keep the rate between 1 and 20. The step is counted from current_prefs but
        // written to pending_prefs, so two such events before current_prefs changes move it by one
        // step, not two.
        if (current_prefs.gfx_framerate <= 19)
            pending_prefs.gfx_framerate = current_prefs.gfx_framerate + 1;
        break;
    case 0x230:
        if (current_prefs.gfx_framerate > 1)
            pending_prefs.gfx_framerate = current_prefs.gfx_framerate - 1;
        break;
    case 0x231: toggle_interpolation(); break;
    default: break;
    }
}

void input_special_event()
{
    // An action may raise further special events; they wait for the next frame end.
    special_request taken[SPECIAL_QUEUE_SIZE];
    const int count = inputdev.special_count;
    std::memcpy(taken, inputdev.special_queue, sizeof(special_request) * static_cast<size_t>(count));
    // The queue is emptied before the first action runs, so requests raised by an action land at
    // its start and are not wiped out afterwards. The loop works on the copy.
    inputdev.special_count = 0;
    for (int i = 0; i < count; i++) {
        const special_request &s = taken[i];
        if (s.code == 0)
            continue;
        // The events are meant to be performed at the start of a frame, where the beam line is 0.
        // Another line is logged, but the event still goes ahead.
        if (beam_line() != 0)
            log_message("inputcode=%d but vpos = %d", s.code, static_cast<int>(beam_line()));
        // Releases are taken out of the queue without effect: these actions happen on the press
        // alone. Codes outside 0x200 to 0x231 are passed over as well.
        if (s.state == 0 || s.code < 0x200 || s.code > 0x231)
            continue;
        perform_special(s.code);
    }
}

// Starts warp mode. The frame rate in use is handed to pacing_set_warp, and warp_off later reads
// warp_mode as the rate to go back to.
static void warp_on()
{
    // The rate is handed over on the first call alone. A second call while warping would otherwise
    // pass the raised rate of 10, and the user's own rate would be lost.
    if (pacing.warp_mode == 0)
        pacing_set_warp(static_cast<uint32_t>(current_prefs.gfx_framerate));
    // If warp_mode is still 0 after that call, warp has not started, so the sound hold is lifted
    // and the frame rate stays as it is.
    if (pacing.warp_mode == 0) {
        host_sound.resume(SOUND_HOLD_WARP);
        setup_frame_rate();
        return;
    }
    // Skipping frames saves drawing time during warp, but the rate is left alone when the CPU or
    // the blitter runs cycle-exact. Both records are set so that the pending one does not differ
    // and bring the old rate back.
    if (!current_prefs.cpu_cycle_exact && !current_prefs.blitter_cycle_exact)
        current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 10;
    host_sound.pause(SOUND_HOLD_WARP);
    setup_frame_rate();
}

static void warp_off()
{
    // The saved rate is copied back before pacing_set_warp is told 0, as warp_mode is where it is
    // kept. Starting from rate 1, warp raises it to 10 and this returns it to 1. If warp was not
    // on, the rate is untouched, but the sound hold is still lifted.
    if (static_cast<int32_t>(pacing.warp_mode) > 0) {
        current_prefs.gfx_framerate = pending_prefs.gfx_framerate = static_cast<int32_t>(pacing.warp_mode);
        pacing_set_warp(0);
    }
    host_sound.resume(SOUND_HOLD_WARP);
    setup_frame_rate();
}

// Mode 0 ends warp, a positive mode starts it and a negative one switches to the opposite of the
// present state, as the special event 0x20f does.
void input_set_warp(int mode)
{
    if (mode < 0)
        mode = pacing.warp_mode != 0 ? 0 : 1;
    if (mode == 0)
        warp_off();
    else
        warp_on();
}

void input_set_pause(int mode)
{
    // A negative mode flips the state to 0 or 1; any other mode is stored as given, so readers
    // should test for non-zero and not for 1.
    emulation_paused = mode < 0 ? !emulation_paused : mode;
}
