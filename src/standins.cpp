// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

void (*standin_call_hook)(const char *name, int a, int b);
