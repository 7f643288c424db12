// The hard-disk device, least form: no image is served.
// Entry points: hf_install (the ROM area's start-up), hf_reset (every reset).
#include "hardfile.h"

// This build serves no hard-disk images: there is no device to build and no request to clear.
void hf_install() {}
void hf_reset() {}
