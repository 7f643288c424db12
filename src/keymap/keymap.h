// Raw host key codes to input events: the keymaps of the host video drivers whose key events
// carry usable raw codes, with their raw hotkey tables.
#pragma once
#include <cstdint>

struct hotkey_entry;

// One key of a keymap: a raw host code and a symbolic key, which is the Amiga key code
// (0x00-0x7F) or special-event code (0x200 and above) of the input event it stands for, or
// KEYMAP_NO_EVENT.
struct keymap_pair {
    int16_t host_code;
    uint16_t key;
};
constexpr uint16_t KEYMAP_NO_EVENT = 0xFFFF;
// Pairs a list may hold before its end mark (host code -1).
constexpr int KEYMAP_MAX_PAIRS = 256;

struct raw_keymap_entry {
    int kind;
    const char *name;
    const keymap_pair *pairs;
    hotkey_entry *hotkeys;
    const int *modifiers;
};
// The records, ended by one of kind 0.
extern const raw_keymap_entry raw_keymaps[];

// A new lookup of (host code, event number) pairs ended by host code -1; the caller frees
// it. Null when the allocation fails.
int32_t *keymap_build(const keymap_pair *pairs);
