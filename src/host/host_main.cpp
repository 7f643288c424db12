// The host process entry: the log, the host interfaces, SDL's timer, the host's drivers, then
// the portable main program.
// Entry points: host_main (the process entry), host_resolve_path (the break key is
// host_break.cpp's).
#include "host_main.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "amiga_interfaces.h"
#include "host_drivers.h"
#include "log.h"
#include "main.h"
#include "missing.h"

// Brings the process up in order and runs the emulator to its end. The log is redirected first, so
// that later start-up messages reach it, then the two interfaces are fetched, and the drivers are
// installed before emulator_main can call through them. Clean-up hangs on atexit, so it runs both
// on an early exit and after a normal return.
static uint32_t started_from_icon;

static host_interface *timer_iface;
static host_interface *expansion_iface;

void host_resolve_path(const char *path, char *out, size_t size)
{
    if (std::strncmp(path, "T:", 2) == 0) {
        const char *tmp = std::getenv("TMPDIR");
        if (tmp == nullptr || tmp[0] == '\0')
            tmp = "/tmp";
        // With TMPDIR unset or empty, "T:Orvo.log" becomes "/tmp/Orvo.log"; a result longer than
        // size - 1 characters is cut short.
        std::snprintf(out, size, "%s/%s", tmp, path + 2);
    } else {
        std::snprintf(out, size, "%s", path);
    }
}

void host_cleanup()
{
    if (timer_iface != nullptr)
        host_drop_interface(timer_iface);
    if (expansion_iface != nullptr)
        host_drop_interface(expansion_iface);
    timer_iface = nullptr;
    expansion_iface = nullptr;
}

int init_host_timer()
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) != 0)
        return 0;
    // Exit handlers run in reverse order, so SDL shuts down before host_cleanup drops the
    // interfaces.
    std::atexit(SDL_Quit);
    return 1;
}

int host_main(int argc, char **argv)
{
    started_from_icon = argc == 0;
    if (started_from_icon) {
        char path[4096];
        host_resolve_path("T:Orvo.log", path, sizeof path);
        log_set_file(path);
    }
    // Registered before the fetches, so that if just one interface is obtained, the exit below
    // still drops it.
    std::atexit(host_cleanup);
    timer_iface = host_get_timer_interface();
    expansion_iface = host_get_expansion_interface();
    if (timer_iface == nullptr || expansion_iface == nullptr)
        std::exit(EXIT_NO_HOST_INTERFACE);
    init_host_timer();
    host_install_drivers();
    emulator_main(argc, argv);
    if (started_from_icon)
        log_set_file(nullptr);
    return emulator.emulator_exit_code;
}
