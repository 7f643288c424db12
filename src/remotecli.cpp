#include "remotecli.h"

// This build has no remote command line.
void remotecli_install() {}
