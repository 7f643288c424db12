// The host event pump: SDL's events into the input mapping, key translation in cooked and raw
// modes, and the hotkeys.
// Entry points: sdl_poll_events (every frame end), sdl_select_keymap_mode,
// sdl_cooked_key_to_amiga, sdl_find_raw_keymap.
#include "sdlevents.h"

#include <SDL.h>
#include <array>
#include <cstdlib>
#include <cstring>

#include "drawing.h"
#include "gfx-sdl/hotkeys.h"
#include "gfx-sdl/rtg_screen.h"
#include "gfx-sdl/sdlgfx.h"
#include "host_ui.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "keymap/keymap.h"
#include "log.h"
#include "run_requests.h"
#include "options.h"

// Drains SDL's queue once per call and hands the results to the emulated machine's input. A key is
// offered to the hotkeys first; if they do not take it, it goes on as a raw scancode or is
// translated through the key tables to an Amiga code. The map_raw_keys preference picks that path,
// and sdl_select_keymap_mode must install the matching hotkey table, since the two modes number
// their keys differently. Mouse buttons pass through a small state that spans two drains, so that
// short clicks are not lost.
int sdl_raw_keys_supported;

// ---- The video driver ----
const char *const sdl_graphical_drivers[SDL_GRAPHICAL_DRIVERS] = {
    "x11", "dga", "svgalib", "fbcon", "directfb", "Quartz", "bwindow", "CGX", "OS4"};

// Kept once SDL names its driver; asked before SDL's video starts, there is no name yet and
// the answer (0) is not kept.
int sdl_video_driver_kind()
{
    // -1 means not yet asked. A driver missing from the list gives 0, and that answer is kept.
    static int kind = -1;
    if (kind >= 0)
        return kind;
    char name[16];
    if (SDL_VideoDriverName(name, sizeof name) == nullptr)
        return 0;
    kind = 0;
    // The kind is the list position plus one, leaving 0 free for unknown: "x11" gives 1 and
    // "Quartz" gives 6. Reordering the names would change the kinds that the keymaps and
    // sdl_cooked_hotkeys compare with.
    for (int i = 0; i < SDL_GRAPHICAL_DRIVERS; i++)
        if (std::strcmp(name, sdl_graphical_drivers[i]) == 0)
            kind = i + 1;
    return kind;
}

// ---- Cooked key translation ----
// Keys whose Amiga code is the same in every language.
static constexpr auto fixed_keys = [] {
    std::array<int16_t, SDLK_LAST> t{};
    // 0 is a real Amiga code, used by the backquote key in the US column below, so an empty place
    // must hold -1.
    for (int16_t &v : t)
        v = -1;
    t[SDLK_BACKSPACE] = 0x41;
    t[SDLK_TAB] = 0x42;
    t[SDLK_RETURN] = 0x44;
    t[SDLK_PAUSE] = 0x20E;
    t[SDLK_ESCAPE] = 0x45;
    t[SDLK_SPACE] = 0x40;
    // On the Amiga the 0 key follows 9 in the row, so it has code 0x0A while 1 to 9 have codes
    // equal to their digit.
    t[SDLK_0] = 0x0A;
    for (int i = 1; i <= 9; i++)
        t[SDLK_0 + i] = static_cast<int16_t>(i);
    // SDL numbers letters consecutively, as in ASCII, so a run of them can be filled by index: d
    // is two after b and gets 0x22. The letters a, m, q, w, y and z are left out because their
    // codes depend on the language.
    const int16_t b_to_l[] = {0x35, 0x33, 0x22, 0x12, 0x23, 0x24, 0x25, 0x17, 0x26, 0x27, 0x28};
    for (int i = 0; i < 11; i++)
        t[SDLK_b + i] = b_to_l[i];
    t[SDLK_n] = 0x36;
    t[SDLK_o] = 0x18;
    t[SDLK_p] = 0x19;
    const int16_t r_to_v[] = {0x13, 0x21, 0x14, 0x16, 0x34};
    for (int i = 0; i < 5; i++)
        t[SDLK_r + i] = r_to_v[i];
    t[SDLK_x] = 0x32;
    t[SDLK_DELETE] = 0x46;
    // In the order of keypad 0 to 9, so keypad 7 gets 0x3D.
    const int16_t keypad[] = {0x0F, 0x1D, 0x1E, 0x1F, 0x2D, 0x2E, 0x2F, 0x3D, 0x3E, 0x3F};
    for (int i = 0; i < 10; i++)
        t[SDLK_KP0 + i] = keypad[i];
    t[SDLK_KP_PERIOD] = 0x3C;
    t[SDLK_KP_DIVIDE] = 0x5C;
    t[SDLK_KP_MULTIPLY] = 0x5D;
    t[SDLK_KP_MINUS] = 0x4A;
    t[SDLK_KP_PLUS] = 0x5E;
    t[SDLK_KP_ENTER] = 0x43;
    t[SDLK_UP] = 0x4C;
    t[SDLK_DOWN] = 0x4D;
    t[SDLK_RIGHT] = 0x4E;
    t[SDLK_LEFT] = 0x4F;
    t[SDLK_INSERT] = 0x5F;
    t[SDLK_HOME] = 0x5A;
    t[SDLK_END] = 0x5B;
    // Page Up and Page Down give the same codes as the right and left meta or super keys, so
    // either key of a pair can be used.
    t[SDLK_PAGEUP] = 0x67;
    t[SDLK_PAGEDOWN] = 0x66;
    // F1 to F10 become 0x50 to 0x59. F11 and F12 have no code here and never reach the Amiga in
    // cooked mode, which leaves them free as hotkey prefixes.
    for (int i = 0; i < 10; i++)
        t[SDLK_F1 + i] = static_cast<int16_t>(0x50 + i);
    t[SDLK_CAPSLOCK] = 0x62;
    t[SDLK_SCROLLOCK] = 0x210;
    t[SDLK_RSHIFT] = 0x61;
    t[SDLK_LSHIFT] = 0x60;
    t[SDLK_RCTRL] = 0x7F;
    t[SDLK_LCTRL] = 0x63;
    t[SDLK_RALT] = 0x65;
    t[SDLK_LALT] = 0x64;
    t[SDLK_RMETA] = 0x67;
    t[SDLK_RSUPER] = 0x67;
    t[SDLK_LMETA] = 0x66;
    t[SDLK_LSUPER] = 0x66;
    t[SDLK_PRINT] = 0x201;
    return t;
}();

constexpr int KBD_LANGS = 7; // us dk de se fr it es

// One host symbol with its code in each language column, -1 where that language has no such key. A
// new language needs a new column in every row and a larger KBD_LANGS.
struct language_key {
    int symbol;
    int16_t code[KBD_LANGS];
};
// Codes stand for key positions, not characters. In the German column y gives 0x31 and z gives
// 0x15, the reverse of the US column. Two symbols on one key share a code, such as asterisk and
// plus with 0x1B in German. A symbol that also has a fixed code is never looked up here.
static constexpr language_key language_keys[] = {
    {SDLK_HASH, {  -1, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}},
    {SDLK_QUOTE, {0x2A,   -1, 0x0C,   -1,   -1, 0x0B, 0x0B}},
    {SDLK_RIGHTPAREN, {  -1,   -1,   -1,   -1, 0x0B,   -1,   -1}},
    {SDLK_ASTERISK, {  -1,   -1, 0x1B,   -1,   -1, 0x1B, 0x1B}},
    {SDLK_PLUS, {  -1, 0x0B, 0x1B, 0x0C,   -1, 0x1B, 0x1B}},
    {SDLK_COMMA, {0x38, 0x38, 0x38, 0x38, 0x37, 0x38, 0x38}},
    {SDLK_MINUS, {0x0B, 0x3A, 0x3A, 0x3A, 0x0C, 0x3A, 0x3A}},
    {SDLK_PERIOD, {0x39, 0x39, 0x39, 0x39, 0x38, 0x39, 0x39}},
    {SDLK_SLASH, {0x3A,   -1,   -1,   -1, 0x39,   -1,   -1}},
    {SDLK_SEMICOLON, {0x29,   -1,   -1,   -1, 0x38,   -1,   -1}},
    {SDLK_LESS, {  -1, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
    {SDLK_EQUALS, {0x0C,   -1,   -1,   -1, 0x3A,   -1,   -1}},
    {SDLK_GREATER, {  -1, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
    {SDLK_QUESTION, {  -1,   -1,   -1, 0x0C,   -1,   -1,   -1}},
    {SDLK_AT, {  -1,   -1,   -1, 0x00,   -1,   -1,   -1}},
    {SDLK_LEFTBRACKET, {0x1A,   -1,   -1,   -1, 0x1A,   -1,   -1}},
    {SDLK_BACKSLASH, {0x0D,   -1,   -1, 0x0B, 0x0D, 0x00, 0x00}},
    {SDLK_RIGHTBRACKET, {0x1B,   -1,   -1,   -1, 0x1B,   -1,   -1}},
    {SDLK_CARET, {  -1,   -1, 0x00, 0x1B,   -1,   -1,   -1}},
    {SDLK_BACKQUOTE, {0x00,   -1,   -1,   -1,   -1,   -1,   -1}},
    {SDLK_a, {0x20, 0x20, 0x20, 0x20, 0x10, 0x20, 0x20}},
    {SDLK_m, {0x37, 0x37, 0x37, 0x37, 0x29, 0x37, 0x37}},
    {SDLK_q, {0x10, 0x10, 0x10, 0x10, 0x20, 0x10, 0x10}},
    {SDLK_w, {0x11, 0x11, 0x11, 0x11, 0x31, 0x11, 0x11}},
    {SDLK_y, {0x15, 0x15, 0x31, 0x15, 0x15, 0x15, 0x15}},
    {SDLK_z, {0x31, 0x31, 0x15, 0x31, 0x11, 0x31, 0x31}},
    {SDLK_WORLD_29, {  -1,   -1,   -1, 0x00,   -1,   -1,   -1}},
    {SDLK_WORLD_63, {  -1,   -1, 0x0B,   -1,   -1,   -1,   -1}},
    {SDLK_WORLD_64, {  -1,   -1,   -1,   -1,   -1, 0x2A,   -1}},
    {SDLK_WORLD_68, {  -1, 0x2A, 0x2A, 0x2A,   -1,   -1,   -1}},
    {SDLK_WORLD_69, {  -1, 0x1A,   -1, 0x1A,   -1,   -1,   -1}},
    {SDLK_WORLD_70, {  -1, 0x00,   -1,   -1,   -1,   -1,   -1}},
    {SDLK_WORLD_72, {  -1,   -1,   -1,   -1,   -1, 0x1A,   -1}},
    {SDLK_WORLD_76, {  -1,   -1,   -1,   -1,   -1, 0x0C, 0x0C}},
    {SDLK_WORLD_81, {  -1,   -1,   -1,   -1,   -1,   -1, 0x29}},
    {SDLK_WORLD_82, {  -1,   -1,   -1,   -1,   -1, 0x29,   -1}},
    {SDLK_WORLD_86, {  -1,   -1, 0x29, 0x29,   -1,   -1,   -1}},
    {SDLK_WORLD_88, {  -1, 0x29,   -1,   -1,   -1,   -1,   -1}},
    {SDLK_WORLD_92, {  -1,   -1, 0x1A,   -1,   -1,   -1,   -1}},
};

// Answers the Amiga code, or -1 if the symbol has none. The range test must come first because the
// symbol is used as an index.
int sdl_cooked_key_to_amiga_lang(int symbol, int lang)
{
    if (symbol < 0 || symbol >= SDLK_LAST)
        return -1;
    // Looked up before the language is checked, so Return or the cursor keys still work with a
    // language number outside the table.
    if (fixed_keys[symbol] != -1)
        return fixed_keys[symbol];
    if (lang < 0 || lang >= KBD_LANGS)
        return -1;
    // The first row with the symbol decides, even if its column holds -1. For SDLK_a and language
    // 4, the French column, the answer is 0x10.
    for (const language_key &k : language_keys)
        if (k.symbol == symbol)
            return k.code[lang];
    return -1;
}

int sdl_cooked_key_to_amiga(int symbol)
{
    return sdl_cooked_key_to_amiga_lang(symbol, current_prefs.kbd_lang);
}

// ---- Hotkeys and key modes ----
#define COOKED_HOTKEYS(prefix)                                                          \
    {                                                                                   \
        {{prefix, SDLK_q, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_QUIT"},                \
        {{prefix, SDLK_r, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_SOFTRESET"},           \
        {{prefix, SDLK_LSHIFT, SDLK_r, HOTKEY_END}, {}, 0, 0, "SPC_HARDRESET"},          \
        {{prefix, SDLK_d, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_ENTERDEBUGGER"},       \
        {{prefix, SDLK_s, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_TOGGLEFULLSCREEN"},    \
        {{prefix, SDLK_g, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_TOGGLEMOUSEGRAB"},     \
        {{prefix, SDLK_i, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_INHIBITSCREEN"},       \
        {{prefix, SDLK_p, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_SCREENSHOT"},          \
        {{prefix, SDLK_a, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_SWITCHINTERPOL"},      \
        {{prefix, SDLK_KP_PLUS, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_INCRFRAMERATE"}, \
        {{prefix, SDLK_KP_MINUS, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_DECRFRAMERATE"},\
        {{prefix, SDLK_F1, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_FLOPPY0"},            \
        {{prefix, SDLK_F2, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_FLOPPY1"},            \
        {{prefix, SDLK_F3, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_FLOPPY2"},            \
        {{prefix, SDLK_F4, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_FLOPPY3"},            \
        {{prefix, SDLK_LSHIFT, SDLK_F1, HOTKEY_END}, {}, 0, 0, "SPC_EFLOPPY0"},          \
        {{prefix, SDLK_LSHIFT, SDLK_F2, HOTKEY_END}, {}, 0, 0, "SPC_EFLOPPY1"},          \
        {{prefix, SDLK_LSHIFT, SDLK_F3, HOTKEY_END}, {}, 0, 0, "SPC_EFLOPPY2"},          \
        {{prefix, SDLK_LSHIFT, SDLK_F4, HOTKEY_END}, {}, 0, 0, "SPC_EFLOPPY3"},          \
        {{prefix, SDLK_RETURN, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_ENTERGUI"},       \
        {{prefix, SDLK_f, HOTKEY_END, HOTKEY_END}, {}, 0, 0, "SPC_FREEZEBUTTON"},        \
        {{0, 0, 0, 0}, {}, 0, 0, nullptr},                                               \
    }
// Each prefix needs its own table because the prefix is stored in every entry. The entries also
// hold matching state and the events found at installation, so they cannot be const.
static hotkey_entry cooked_hotkeys_f12[] = COOKED_HOTKEYS(SDLK_F12);
static hotkey_entry cooked_hotkeys_f11[] = COOKED_HOTKEYS(SDLK_F11);
#undef COOKED_HOTKEYS

static const raw_keymap_entry *keymap_of_kind(int kind)
{
    // The list ends at kind 0, so an unknown driver, which is kind 0 as well, finds no keymap.
    for (const raw_keymap_entry *k = raw_keymaps; k->kind != 0; k++)
        if (k->kind == kind)
            return k;
    return nullptr;
}

hotkey_entry *sdl_cooked_hotkeys()
{
    // Kind 6 is "Quartz", where F11 is the prefix; all other drivers use F12.
    return sdl_video_driver_kind() == 6 ? cooked_hotkeys_f11 : cooked_hotkeys_f12;
}

hotkey_entry *sdl_raw_hotkeys()
{
    // Null when the video driver has no keymap. These tables hold raw key numbers, so they fit
    // only keys taken from scancodes.
    const raw_keymap_entry *k = keymap_of_kind(sdl_video_driver_kind());
    return k != nullptr ? k->hotkeys : nullptr;
}

void sdl_select_keymap_mode()
{
    // Call this again when the preference changes: key_event reads map_raw_keys at each key, but
    // the hotkey table changes only here.
    if (current_prefs.map_raw_keys) {
        if (sdl_raw_keys_supported) {
            hotkey_set_table(sdl_raw_hotkeys());
            log_message("Using raw keymap\n");
            return;
        }
        // key_event follows current_prefs, so it must fall back together with the hotkey table.
        // pending_prefs is cleared too, so that the two copies agree.
        current_prefs.map_raw_keys = 0;
        pending_prefs.map_raw_keys = 0;
        log_message("Raw keys not supported\n");
    }
    hotkey_set_table(sdl_cooked_hotkeys());
    log_message("Using cooked keymap\n");
}

// Owned here and replaced by sdl_find_raw_keymap. It must come from malloc, since it is released
// with free.
static int32_t *raw_lookup;
static const int *modifier_table;
// The modifier state at the last call, from which sdl_modifier_key_change works out what was
// pressed or released.
static int last_modifiers;

// Builds the lookup for one video driver kind, or answers null if that kind has no raw keymap. The
// caller must not free the result, which stays valid until the next call.
const int32_t *sdl_find_raw_keymap(int kind)
{
    if (raw_lookup != nullptr) {
        // The input mapping must not keep a lookup that goes away.
        if (input_drivers.raw_keymap == raw_lookup)
            input_set_raw_keymap(nullptr);
        // Freed only after the input mapping has let go of it, as a key arriving later would
        // otherwise read freed memory.
        std::free(raw_lookup);
        raw_lookup = nullptr;
    }
    const raw_keymap_entry *k = keymap_of_kind(kind);
    if (k == nullptr || k->pairs == nullptr)
        return raw_lookup;
    log_message("Found %s raw keyboard mapping\n", k->name);
    modifier_table = k->modifiers;
    raw_lookup = keymap_build(k->pairs);
    return raw_lookup;
}

// Replaces the key and its direction when SDL's modifier state has changed since the last call, so
// modifiers are recognised by state and not by scancode. Without a modifier table, or without a
// change, both values stay as they came.
void sdl_modifier_key_change(int *key, int *pressed)
{
    if (modifier_table == nullptr)
        return;
    int now = SDL_GetModState();
    // The exclusive or leaves the bits that differ. Pressing left shift from a clear state sets
    // KMOD_LSHIFT in both changed and now, giving slot 0 and pressed 1. On release the bit is in
    // changed but not in now, giving pressed 0.
    int changed = now ^ last_modifiers;
    last_modifiers = now;
    static const struct {
        int bit;
        int slot;
    } order[] = {{KMOD_LSHIFT, 0}, {KMOD_RSHIFT, 7}, {KMOD_LCTRL, 1}, {KMOD_RCTRL, 6},
                 {KMOD_LALT, 2},   {KMOD_RALT, 5},   {KMOD_LMETA, 3}, {KMOD_RMETA, 4},
                 {KMOD_CAPS, 8}};
    for (const auto &o : order) {
        // At most one modifier is reported per call, the first in the order above.
        if (changed & o.bit) {
            *key = modifier_table[o.slot];
            *pressed = (now & o.bit) != 0;
            return;
        }
    }
}

// ---- The pump ----
static void key_event(const SDL_KeyboardEvent &e)
{
    int pressed = e.type == SDL_KEYDOWN;
    int raw = current_prefs.map_raw_keys;
    int key;
    if (raw) {
        // Keeps the key number within 0 to 127: scancode 0x9E becomes 0x1E. The direction comes
        // from the event type, not from the dropped bit.
        key = e.keysym.scancode & 0x7F;
        sdl_modifier_key_change(&key, &pressed);
    } else {
        key = e.keysym.sym;
    }
    // Asked after the modifier translation, so hotkeys see the same key numbers as the mapping. A
    // key that raises an event ends here and is not passed to the Amiga.
    int event = hotkey_check(key, pressed);
    if (event != 0) {
        input_do_event(event, pressed, 0, 0);
        return;
    }
    if (raw) {
        input_keyboard_key(0, key, pressed);
        return;
    }
    // Tested against -1 and not for zero, because 0 is a valid Amiga code.
    int code = sdl_cooked_key_to_amiga(key);
    if (code != -1)
        input_amiga_key(code, pressed);
}

// A button pressed and released within one drain of SDL's queue (a quick click, a tap) would
// be down for no emulated time at all: its release is held back to the next frame's drain, so
// the Amiga sees the button down for a frame. Bit n stands for mouse button n.
static uint32_t pressed_in_drain, release_held;

static void mouse_button_change(int b, int pressed)
{
    const uint32_t bit = 1u << b;
    if (pressed) {
        // Remembers that the press belongs to this drain. A release in the same drain is then only
        // noted, while one in a later drain finds the bit clear and is passed on at once.
        pressed_in_drain |= bit;
        // For press, release and press again in one drain the button ends up down. Without this
        // the first release would still be sent in the next frame and let go of a button the user
        // is holding.
        release_held &= ~bit;
        input_mouse_button(0, b, 1);
    } else if (pressed_in_drain & bit) {
        release_held |= bit;
    } else {
        input_mouse_button(0, b, 0);
    }
}

// The releases held back by the last drain; a new drain begins.
static void release_held_buttons()
{
    // Copied before both masks are cleared, since the loop still needs the old value.
    const uint32_t held = release_held;
    release_held = pressed_in_drain = 0;
    // Bits 0 to 2 cover the three buttons that mouse_button_event passes on.
    for (int b = 0; b < 3; b++)
        if (held & (1u << b))
            input_mouse_button(0, b, 0);
}

static void mouse_button_event(const SDL_MouseButtonEvent &e)
{
    int pressed = e.type == SDL_MOUSEBUTTONDOWN;
    // SDL counts left, middle, right, while the input side has left 0, right 1 and middle 2, so
    // the numbers cannot be passed straight through.
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        mouse_button_change(0, pressed);
        break;
    case SDL_BUTTON_MIDDLE:
        mouse_button_change(2, pressed);
        break;
    case SDL_BUTTON_RIGHT:
        mouse_button_change(1, pressed);
        break;
    // SDL reports a wheel step as a button press and a release. Only the press counts, or each
    // step would put its code in the key buffer twice.
    case SDL_BUTTON_WHEELUP:
        if (pressed)
            keybuf_put(0xF4);
        break;
    case SDL_BUTTON_WHEELDOWN:
        if (pressed)
            keybuf_put(0xF6);
        break;
    default:
        break;
    }
}

void sdl_poll_events()
{
    host_ui_poll();
    // Must run before the loop. It delivers last frame's held releases ahead of new presses of the
    // same button, and clears pressed_in_drain so that a release of a button pressed earlier is
    // not held back.
    release_held_buttons();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_ACTIVEEVENT:
            // Once the window loses the keyboard, releases of keys still down may go elsewhere.
            // Both the machine and the hotkey matcher are told to let go, so that no key stays
            // stuck and no half-entered sequence remains.
            if ((e.active.state & SDL_APPINPUTFOCUS) && !e.active.gain) {
                input_release_all_keys();
                hotkey_forget_keys();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_event(e.key);
            break;
        case SDL_MOUSEMOTION:
            // With the pointer grabbed or in full screen, the movement since the last event is
            // passed, with a last argument of 0. Otherwise the position in the window is passed,
            // with 1.
            if (sdl_is_fullscreen() || SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON) {
                input_mouse_axis(0, 0, e.motion.xrel, 0);
                input_mouse_axis(0, 1, e.motion.yrel, 0);
            } else {
                input_mouse_axis(0, 0, e.motion.x, 1);
                input_mouse_axis(0, 1, e.motion.y, 1);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouse_button_event(e.button);
            break;
        // Only requests the end: the loop still handles the events left in the queue.
        case SDL_QUIT:
            request_quit();
            break;
        // The window's contents may have been lost, so the last frame is shown again without
        // waiting for a new one.
        case SDL_VIDEOEXPOSE:
            show_last_frame_again();
            break;
        default:
            break;
        }
    }
    // Last, the graphics card's changed rows go to the screen.
    sdl_push_rtg_rows();
}
