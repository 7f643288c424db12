// Benchmark of the configuration reader: writes an options file of unknown keys (100,000 by
// default, or the count given as the first argument), reads it into a fresh record and
// prints how long the read took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cfgfile.h"
#include "filesys.h"
#include "log.h"
#include "options.h"

int main(int argc, char **argv)
{
    long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    char path[] = "/tmp/orvo-config-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || count < 1) {
        std::fprintf(stderr, "config-bench: cannot make the options file\n");
        return 1;
    }
    FILE *f = fdopen(fd, "w");
    for (long i = 0; i < count; i++)
        std::fprintf(f, "unknown_key_%ld=value %ld\n", i, i);
    std::fclose(f);

    // Every unknown key is reported; the reports go to a discarded log.
    log_set_file("/dev/null");
    prefs_set_defaults(&current_prefs, 0);
    current_prefs.mount_table = mount_table_alloc();
    auto start = std::chrono::steady_clock::now();
    int ok = config_load_file(&current_prefs, path, nullptr);
    auto end = std::chrono::steady_clock::now();
    log_set_file(nullptr);
    unlink(path);
    if (!ok) {
        std::fprintf(stderr, "config-bench: the options file could not be read\n");
        return 1;
    }
    double ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::printf("config reader: %ld unknown keys in %.1f ms (%.2f us per line)\n", count, ms,
                ms * 1000.0 / static_cast<double>(count));
    return 0;
}
