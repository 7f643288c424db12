// Temporary stand-ins for subsystems that are not built yet. Each group names the subsystem
// whose own files replace it; that work moves the declarations to the subsystem's headers and
// deletes the group here and in standins.cpp.
#pragma once
#include <cstdint>

// A test aid: while set, the chipset stand-ins report each call with its name and up to two
// of its arguments (-1 where there are fewer), so a test can see which entries a register
// write or a line reaches, and in what order.
extern void (*standin_call_hook)(const char *name, int a, int b);
