// The one log of the system: printf-style, to the log file when one is open, else stderr.
// Control bytes in the formatted text (but newline and tab) are shown escaped, as \xNN.
#pragma once
#include <cstdio>

extern FILE *log_file;

void log_set_file(const char *path);
void log_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_flush();
