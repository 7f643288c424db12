#include "host_ui.h"

#include <cstdarg>
#include <cstdio>

#include "log.h"

int host_ui_start()
{
    return -1;
}

void host_ui_update() {}

void host_ui_exit() {}

// An "Orvo Information" requester with one "Okay" button; here only its text is logged.
void host_ui_info(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    log_message("%s", text);
}
