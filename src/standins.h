// Temporary stand-ins for subsystems that are not built yet. Each entry names the subsystem
// whose own files replace it; that subsystem's work deletes its stand-ins from here and
// from standins.cpp.
#pragma once
