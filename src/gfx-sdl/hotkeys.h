// The hotkey matcher: sequences of a prefix key and further keys, each raising an input
// event (quit, reset, disk change, state save ...).
#pragma once
#include <cstdint>

constexpr uint16_t HOTKEY_END = 0xFFFF;

// One sequence: up to four keys (HOTKEY_END ends a shorter one), which of them are down, and
// whether the whole sequence is. The event is found by its configuration name when the table
// is installed; a table ends with an entry without a name.
struct hotkey_entry {
    uint16_t keys[4];
    uint16_t down[4];
    int32_t active;
    int32_t event;
    const char *confname;
};

void hotkey_set_table(hotkey_entry *table);
// The event a key press or release completes or ends, 0 for none.
int hotkey_check(int key, int pressed);
void hotkey_forget_keys();
