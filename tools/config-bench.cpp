// Benchmark of the configuration reader: writes an options file of unknown keys (100,000 by
// default, or the count given as the first argument), reads it into a fresh record and
// prints how long the read took; then the same number of "-s" options on the command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "cfgfile.h"
#include "cmdline.h"
#include "filesys.h"
#include "host_drivers.h"
#include "log.h"
#include "options.h"

int main(int argc, char **argv)
{
    // The machine runs with the host's drivers, as in the kyt program.
    host_install_drivers();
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

    std::vector<std::string> words = {"kyt"};
    for (long i = 0; i < count; i++) {
        words.push_back("-s");
        words.push_back("unknown_option_" + std::to_string(i) + "=value");
    }
    std::vector<char *> options;
    for (std::string &w : words)
        options.push_back(w.data());
    options.push_back(nullptr);
    mount_table_free(current_prefs.mount_table);
    prefs_set_defaults(&current_prefs, 0);
    log_set_file("/dev/null");
    start = std::chrono::steady_clock::now();
    parse_cmdline(static_cast<int>(options.size() - 1), options.data());
    end = std::chrono::steady_clock::now();
    log_set_file(nullptr);
    ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::printf("command line: %ld \"-s\" options in %.1f ms (%.2f us per option)\n", count, ms,
                ms * 1000.0 / static_cast<double>(count));
    return 0;
}
