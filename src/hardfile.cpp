#include "hardfile.h"

// This build serves no hard-disk images: there is no device to build and no request to clear.
void hf_install() {}
void hf_reset() {}
