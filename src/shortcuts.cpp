// The speed-shortcut switch (see shortcuts.h). Entry point: set_speed_shortcuts_off.
#include "shortcuts.h"

#include "bitplanes.h"
#include "chipbus.h"
#include "memory.h"

bool speed_shortcuts_off;

void set_speed_shortcuts_off(bool off)
{
    if (off == speed_shortcuts_off)
        return;
    speed_shortcuts_off = off;
    // The choices made under the old setting are taken again: the bank table's plain pointers
    // (and with them the CPU's plain PC block), the chip bus's quiet stretch and the display's
    // next colour clock with work.
    plain_pointers_refresh();
    display_wake();
}
