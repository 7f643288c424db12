// Runs the built kyt program in a directory of its own, headless, and collects its log.
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

using KytFiles = std::vector<std::pair<std::string, std::string>>;

struct KytRun {
    int exit_code;   // -1 when kyt did not end by itself
    std::string log;
};

// A running kyt: started in a fresh temporary directory holding the given files, with SDL's
// dummy drivers, no input, and its standard error (the log) read through a pipe.
class KytProcess {
public:
    KytProcess(const std::vector<std::string> &args, const KytFiles &files = {});
    ~KytProcess();
    KytProcess(const KytProcess &) = delete;
    KytProcess &operator=(const KytProcess &) = delete;

    // Reads the log until it holds text; answers false when kyt closed its log (ended) first.
    bool wait_for_log(const std::string &text);
    void send_signal(int sig);
    // Reads the rest of the log and waits for the end; answers the exit code, -1 when kyt
    // was ended by a signal.
    int wait();
    const std::string &log() const { return log_; }
    bool started() const { return pid_ > 0; }

private:
    bool read_more();
    std::string dir_;
    pid_t pid_ = -1;
    int log_fd_ = -1;
    std::string log_;
};

// Runs kyt to its end.
KytRun run_kyt(const std::vector<std::string> &args, const KytFiles &files = {});
