// The hard-disk device of the ROM area, serving hard-disk image files.
#pragma once

// Builds the hard-disk device in the ROM area (after the area is built).
void hf_install();
// Clears the units' pending requests (at every reset).
void hf_reset();
