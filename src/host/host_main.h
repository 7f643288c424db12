// The host process entry: log, host interfaces, SDL timer, then the portable main program.
#pragma once

int host_main(int argc, char **argv);
