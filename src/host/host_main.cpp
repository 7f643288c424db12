#include "host_main.h"

#include "main.h"

int host_main(int argc, char **argv)
{
    emulator_main(argc, argv);
    return 0;
}
