// Process entry of the kyt program.
#include "host_main.h"

int main(int argc, char **argv)
{
    return host_main(argc, argv);
}
