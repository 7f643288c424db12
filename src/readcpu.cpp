#include "readcpu.h"
