// Process entry of the kyt program.
// Entry point: main, which hands over to host_main.
#include "host_main.h"

int main(int argc, char **argv)
{
    return host_main(argc, argv);
}
