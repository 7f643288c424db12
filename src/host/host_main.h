// The host process entry: log, host interfaces, SDL timer, the host's drivers, then the portable
// main program.
#pragma once
#include <cstddef>
#include <cstdint>

int host_main(int argc, char **argv);
void host_cleanup();
int init_host_timer();
// Turns an Amiga-style "T:" path into one in the host's temporary directory.
void host_resolve_path(const char *path, char *out, size_t size);
