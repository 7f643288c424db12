#include "missing.h"

#include <cstdint>
#include <cstdlib>

#include "log.h"

// A fatal internal inconsistency must not look like success, so it ends with 1.
void internal_error(const char *file, int line)
{
    log_message("Internal error; file %s, line %d\n", file, line);
    log_flush();
    std::exit(EXIT_FAILURE_RUN);
}

void *xmalloc(size_t size)
{
    void *p = std::malloc(size);
    if (p == nullptr) {
        log_message("xmalloc(%d): virtual memory exhausted\n", static_cast<int>(size));
        internal_error(__FILE__, 31);
    }
    return p;
}

void *xcalloc(size_t count, size_t size)
{
    void *p = std::calloc(count, size);
    if (p == nullptr) {
        log_message("xcalloc(%d): virtual memory exhausted\n",
                    static_cast<int>(static_cast<uint32_t>(count * size)));
        internal_error(__FILE__, 41);
    }
    return p;
}
