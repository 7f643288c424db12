// Checked allocation, bounded string copies and the fatal-error exit of the whole system.
// Entry points: xmalloc, xcalloc, xstrdup, copy_bounded, internal_error, assertion_failed.
#include "missing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "log.h"

// A fatal internal inconsistency must not look like success, so it ends with 1.
void internal_error(const char *file, int line)
{
    log_message("Internal error; file %s, line %d\n", file, line);
    log_flush();
    std::exit(EXIT_FAILURE_RUN);
}

void assertion_failed(const char *file, const char *condition)
{
    log_message("Assertion failed: %s, file %s\n", condition, file);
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

char *xstrdup(const char *s)
{
    if (s == nullptr)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char *c = static_cast<char *>(xmalloc(n));
    std::memcpy(c, s, n);
    return c;
}

void copy_bounded(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return;
    size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}
