// The hotkey matcher: key sequences that raise input events.
// Entry points: hotkey_set_table, hotkey_check (every key event of the pump),
// hotkey_forget_keys.
#include "hotkeys.h"

#include "inputdevice.h"

// Matches key events against a table of sequences of up to four keys, ended by an entry without a
// confname. Each entry carries its own progress flags, so sequences advance independently. The
// table is used in place and must stay valid while it is set.
static hotkey_entry *current_table;

static void clear_flags(hotkey_entry *table)
{
    for (hotkey_entry *e = table; e != nullptr && e->confname != nullptr; e++) {
        for (uint16_t &d : e->down)
            d = 0;
        e->active = 0;
    }
}

void hotkey_set_table(hotkey_entry *table)
{
    current_table = table;
    for (hotkey_entry *e = table; e != nullptr && e->confname != nullptr; e++)
        e->event = input_event_by_name(e->confname);
    clear_flags(table);
}

void hotkey_forget_keys()
{
    // Active sequences end here without reporting their event.
    clear_flags(current_table);
}

int hotkey_check(int key, int pressed)
{
    int result = 0;
    for (hotkey_entry *e = current_table; e != nullptr && e->confname != nullptr; e++) {
        if (pressed) {
            if (e->keys[0] == key)
                e->down[0] = 1;
            for (int pos = 1; pos < 4; pos++) {
                // A key counts only once its predecessor is down, so order matters.
                if (!e->down[pos - 1] || e->keys[pos] != key)
                    continue;
                e->down[pos] = 1;
                if (pos == 3 || e->keys[pos + 1] == HOTKEY_END) {
                    e->active = 1;
                    result = e->event;
                    break;
                }
            }
        } else {
            for (int pos = 0; pos < 4; pos++) {
                if (e->keys[pos] != key || !e->down[pos])
                    continue;
                // Releasing a key also drops the later ones but keeps the earlier: after releasing
                // the last key, pressing it again completes the sequence.
                for (int later = pos; later < 4; later++)
                    e->down[later] = 0;
                if (e->active) {
                    e->active = 0;
                    result = e->event;
                }
            }
        }
    }
    return result;
}
