// The speed-shortcut switch (see shortcuts.h); its setter, set_speed_shortcuts_off, is the
// register space's (custom.cpp), as it makes the components take their choices again.
#include "shortcuts.h"

bool speed_shortcuts_off;
