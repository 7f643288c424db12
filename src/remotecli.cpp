// The remote command line, least form: there is no trap to install.
// Entry point: remotecli_install (the ROM area's start-up).
#include "remotecli.h"

// This build has no remote command line.
void remotecli_install() {}
