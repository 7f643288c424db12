// The remote command line: the trap through which remote-control commands reach the
// emulator.
#pragma once

// Installs the remote command-line trap in the ROM area.
void remotecli_install();
