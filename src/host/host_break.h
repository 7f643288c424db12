// The host's break key: SIGINT (Ctrl-C in the terminal) raises the debugger's break request.
#pragma once

// Installs the SIGINT handler (start-up, once the display is open).
void host_install_break();
