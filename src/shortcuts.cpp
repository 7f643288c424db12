// The speed-shortcut switch (see shortcuts.h). Entry point: set_speed_shortcuts_off.
#include "shortcuts.h"

bool speed_shortcuts_off;

void set_speed_shortcuts_off(bool off) { speed_shortcuts_off = off; }
