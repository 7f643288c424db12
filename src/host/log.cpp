// The one log of the system.
// Entry points: log_message, log_set_file, log_flush.
#include "log.h"

#include <cstdarg>

FILE *log_file = nullptr;

void log_set_file(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        if (log_file != nullptr)
            std::fclose(log_file);
        log_file = nullptr;
        return;
    }
    FILE *f = std::fopen(path, "w");
    if (f != nullptr)
        log_file = f;
}

void log_message(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(log_file != nullptr ? log_file : stderr, format, ap);
    va_end(ap);
}

void log_flush()
{
    std::fflush(log_file != nullptr ? log_file : stderr);
}
