// The host's break key. Entry point: host_install_break.
#include "host_break.h"

#include <csignal>
#include <cstring>

#include "debug.h"

// Runs in signal context: only raises the break key's request flags.
static void host_break_handler(int)
{
    debugger_break_key();
}

void host_install_break()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = host_break_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}
