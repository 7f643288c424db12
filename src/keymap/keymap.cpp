// Raw host key codes to input events: the keymaps of the host video drivers whose key events
// carry usable raw codes.
// Entry points: keymap_build, raw_keymaps.
#include "keymap.h"

#include <array>
#include <cstdlib>

#include "gfx-sdl/hotkeys.h"
#include "inputdevice.h"
#include "log.h"
#include "missing.h"

// Amiga key codes below 0x68 that the "amiga" keymap leaves out.
static constexpr bool amiga_code_unlisted(int code)
{
    switch (code) {
    case 0x0E: case 0x1C: case 0x2B: case 0x2C: case 0x3B: case 0x5A: case 0x5B: case 0x5F:
        return true;
    default:
        return false;
    }
}

static constexpr uint16_t amiga_code_key(int code)
{
    switch (code) {
    case 0x47: return 0x5F; // Help
    case 0x48: return 0x67; // right Amiga
    case 0x49: return 0x66; // left Amiga
    case 0x4B: return KEYMAP_NO_EVENT;
    default: return static_cast<uint16_t>(code);
    }
}

// The raw codes of this keymap are Amiga key codes: each stands for its own key.
static constexpr auto amiga_pairs = [] {
    std::array<keymap_pair, 0x68 + 8> pairs{};
    int n = 0;
    for (int code = 0; code < 0x68; code++)
        if (!amiga_code_unlisted(code))
            pairs[n++] = {static_cast<int16_t>(code), amiga_code_key(code)};
    pairs[n++] = {0x6E, 0x20E}; // pause
    pairs[n++] = {0x6F, KEYMAP_NO_EVENT};
    pairs[n++] = {0x70, KEYMAP_NO_EVENT};
    pairs[n++] = {0x71, KEYMAP_NO_EVENT};
    pairs[n++] = {0xFF, KEYMAP_NO_EVENT};
    pairs[n++] = {0xFF, 0x7F}; // right Ctrl
    pairs[n++] = {-1, 0};
    return pairs;
}();

// Ctrl, left Alt, then the keys of the sequence.
#define AMIGA_HOTKEY(k1, k2, name) {{0x63, 0x64, k1, k2}, {0, 0, 0, 0}, 0, 0, name}
static hotkey_entry amiga_hotkeys[] = {
    AMIGA_HOTKEY(0x10, HOTKEY_END, "SPC_QUIT"),
    AMIGA_HOTKEY(0x13, HOTKEY_END, "SPC_SOFTRESET"),
    AMIGA_HOTKEY(0x60, 0x13, "SPC_HARDRESET"),
    AMIGA_HOTKEY(0x22, HOTKEY_END, "SPC_ENTERDEBUGGER"),
    AMIGA_HOTKEY(0x21, HOTKEY_END, "SPC_TOGGLEFULLSCREEN"),
    AMIGA_HOTKEY(0x24, HOTKEY_END, "SPC_TOGGLEMOUSEGRAB"),
    AMIGA_HOTKEY(0x17, HOTKEY_END, "SPC_INHIBITSCREEN"),
    AMIGA_HOTKEY(0x19, HOTKEY_END, "SPC_SCREENSHOT"),
    AMIGA_HOTKEY(0x20, HOTKEY_END, "SPC_SWITCHINTERPOL"),
    AMIGA_HOTKEY(0x5E, HOTKEY_END, "SPC_INCRFRAMERATE"),
    AMIGA_HOTKEY(0x4A, HOTKEY_END, "SPC_DECRFRAMERATE"),
    AMIGA_HOTKEY(0x50, HOTKEY_END, "SPC_FLOPPY0"),
    AMIGA_HOTKEY(0x51, HOTKEY_END, "SPC_FLOPPY1"),
    AMIGA_HOTKEY(0x52, HOTKEY_END, "SPC_FLOPPY2"),
    AMIGA_HOTKEY(0x53, HOTKEY_END, "SPC_FLOPPY3"),
    AMIGA_HOTKEY(0x60, 0x50, "SPC_EFLOPPY0"),
    AMIGA_HOTKEY(0x60, 0x51, "SPC_EFLOPPY1"),
    AMIGA_HOTKEY(0x60, 0x52, "SPC_EFLOPPY2"),
    AMIGA_HOTKEY(0x60, 0x53, "SPC_EFLOPPY3"),
    AMIGA_HOTKEY(0x44, HOTKEY_END, "SPC_ENTERGUI"),
    AMIGA_HOTKEY(0x23, HOTKEY_END, "SPC_FREEZEBUTTON"),
    AMIGA_HOTKEY(0x54, HOTKEY_END, "SPC_STATERESTOREDIALOG"),
    AMIGA_HOTKEY(0x60, 0x54, "SPC_STATESAVEDIALOG"),
    // Quick saves: a keypad digit, stored twice so one press completes the sequence.
    AMIGA_HOTKEY(0x0F, 0x0F, "SPC_STATESAVE"),
    AMIGA_HOTKEY(0x1D, 0x1D, "SPC_STATESAVE1"),
    AMIGA_HOTKEY(0x1E, 0x1E, "SPC_STATESAVE2"),
    AMIGA_HOTKEY(0x1F, 0x1F, "SPC_STATESAVE3"),
    AMIGA_HOTKEY(0x2D, 0x2D, "SPC_STATESAVE4"),
    AMIGA_HOTKEY(0x2E, 0x2E, "SPC_STATESAVE5"),
    AMIGA_HOTKEY(0x2F, 0x2F, "SPC_STATESAVE6"),
    AMIGA_HOTKEY(0x3D, 0x3D, "SPC_STATESAVE7"),
    AMIGA_HOTKEY(0x3E, 0x3E, "SPC_STATESAVE8"),
    AMIGA_HOTKEY(0x3F, 0x3F, "SPC_STATESAVE9"),
    // Quick restores: right Shift, then the slot's keypad digit.
    AMIGA_HOTKEY(0x61, 0x0F, "SPC_STATERESTORE"),
    AMIGA_HOTKEY(0x61, 0x1D, "SPC_STATERESTORE1"),
    AMIGA_HOTKEY(0x61, 0x1E, "SPC_STATERESTORE2"),
    AMIGA_HOTKEY(0x61, 0x1F, "SPC_STATERESTORE3"),
    AMIGA_HOTKEY(0x61, 0x2D, "SPC_STATERESTORE4"),
    AMIGA_HOTKEY(0x61, 0x2E, "SPC_STATERESTORE5"),
    AMIGA_HOTKEY(0x61, 0x2F, "SPC_STATERESTORE6"),
    AMIGA_HOTKEY(0x61, 0x3D, "SPC_STATERESTORE7"),
    AMIGA_HOTKEY(0x61, 0x3E, "SPC_STATERESTORE8"),
    AMIGA_HOTKEY(0x61, 0x3F, "SPC_STATERESTORE9"),
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, nullptr},
};
#undef AMIGA_HOTKEY

const raw_keymap_entry raw_keymaps[] = {
    {9, "amiga", amiga_pairs.data(), amiga_hotkeys, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// The event of a symbolic key: the unit-0 event whose data is the key, 0 for none.
static int keymap_key_event(uint16_t key)
{
    if (key == KEYMAP_NO_EVENT)
        return 0;
    for (int i = 1; i < INPUT_EVENT_COUNT && input_event_table[i].name != nullptr; i++) {
        const input_event_def &e = input_event_table[i];
        if (e.unit == 0 && e.allow == ALLOW_ON_KEY && e.data == key)
            return i;
    }
    return 0;
}

int32_t *keymap_build(const keymap_pair *pairs)
{
    int count = 0;
    while (pairs[count].host_code != -1) {
        if (++count >= KEYMAP_MAX_PAIRS)
            internal_error("../../../src/keymap/keymap", 166);
    }
    int32_t *lookup = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * 2 * (count + 1)));
    if (lookup == nullptr)
        return nullptr;
    for (int i = 0; i < count; i++) {
        lookup[2 * i] = pairs[i].host_code;
        lookup[2 * i + 1] = keymap_key_event(pairs[i].key);
    }
    lookup[2 * count] = -1;
    lookup[2 * count + 1] = 0;
    return lookup;
}
