// The CD32 chip, least form: never present, never started; its register entries answer 0.
// Entry points: akiko_start and akiko_stop (the CIA reset), akiko_exit (shut-down),
// akiko_line_step (every line end), akiko_bget ... akiko_lput (the CIA bank, while present).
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
