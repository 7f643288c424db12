// Checked allocation and the fatal-error exit shared by the whole system.
#pragma once
#include <cstddef>

// Exit codes of the process.
constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILURE_RUN = 1;       // display failed, Kickstart failed, fatal error
constexpr int EXIT_NO_HOST_INTERFACE = 20;

void *xmalloc(size_t size);
void *xcalloc(size_t count, size_t size);
// A new copy of s (the caller frees it), allocated as by xmalloc; null for a null s.
char *xstrdup(const char *s);
// Copies src into the field dst of size bytes: at most size - 1 characters, always
// terminated (nothing happens when size is 0).
void copy_bounded(char *dst, size_t size, const char *src);

// Logs "Internal error; file %s, line %d" and ends the process with EXIT_FAILURE_RUN.
[[noreturn]] void internal_error(const char *file, int line);
// Logs "Assertion failed: <condition>, file <file>" and ends the process with
// EXIT_FAILURE_RUN.
[[noreturn]] void assertion_failed(const char *file, const char *condition);
