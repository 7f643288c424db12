// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"
