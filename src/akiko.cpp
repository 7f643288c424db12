#include "akiko.h"

uint32_t cd32_present;

int akiko_start()
{
    return 0;
}

void akiko_stop() {}
void akiko_exit() {}
void akiko_line_step() {}

uint32_t akiko_bget(uint32_t) { return 0; }
uint32_t akiko_wget(uint32_t) { return 0; }
uint32_t akiko_lget(uint32_t) { return 0; }
void akiko_bput(uint32_t, uint32_t) {}
void akiko_wput(uint32_t, uint32_t) {}
void akiko_lput(uint32_t, uint32_t) {}
