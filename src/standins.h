// Temporary stand-ins for subsystems that are not built yet. Each entry names the subsystem
// whose own files replace it; that subsystem's work deletes its stand-ins from here and
// from standins.cpp.
#pragma once

// Custom chipset: the interrupt level the stand-in interrupt_level() reports (-1: none).
// The chipset's INTENA/INTREQ logic replaces it.
extern int standin_interrupt_level;
