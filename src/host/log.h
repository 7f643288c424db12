// The one log of the system: printf-style, to the log file when one is open, else stderr.
#pragma once
#include <cstdio>

extern FILE *log_file;

void log_set_file(const char *path);
void log_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_flush();
