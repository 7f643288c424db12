// The built-in Kickstart replacement.
#pragma once
#include <cstdint>

// Performs the escape operation given by the word that follows the 0xFF0D opcode.
void kickrep_perform(uint16_t op);
