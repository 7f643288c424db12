// The host event pump: SDL's events into the input mapping, key translation in cooked and
// raw modes, and the hotkeys.
#pragma once
#include <cstdint>

struct hotkey_entry;

// Once per frame.
void sdl_poll_events();
// The Amiga key code (or special-event code, 0x200 and above) of an SDL key symbol in the
// "kbd_lang" setting's language, -1 when the symbol has none.
int sdl_cooked_key_to_amiga(int symbol);
int sdl_cooked_key_to_amiga_lang(int symbol, int lang);
// Chooses raw or cooked translation from "sdl.map_raw_keys" and installs the hotkeys.
void sdl_select_keymap_mode();
// SDL 1.2's graphical video drivers, by kind: kind n is entry n - 1. Without a driver named in
// SDL_VIDEODRIVER, the display driver tries these in this order.
constexpr int SDL_GRAPHICAL_DRIVERS = 9;
extern const char *const sdl_graphical_drivers[SDL_GRAPHICAL_DRIVERS];
// The host video driver as a kind: 0 none of the known ones, 1 "x11" ... 9 "OS4".
int sdl_video_driver_kind();
// The raw-key lookup for a video driver kind (built afresh), null when it has no keymap.
const int32_t *sdl_find_raw_keymap(int kind);
hotkey_entry *sdl_raw_hotkeys();
hotkey_entry *sdl_cooked_hotkeys();
// Raw mode, for drivers whose modifiers send no key events: turns a change of SDL's
// modifier bits into a raw key event.
void sdl_modifier_key_change(int *key, int *pressed);
// Set when a raw keymap was found for the video driver.
extern int sdl_raw_keys_supported;
