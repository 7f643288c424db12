// Runs the built kyt program in a directory of its own, headless, and collects its log.
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// (name, contents) of a file, or (name, target) of a symbolic link, in the run directory.
using KytFiles = std::vector<std::pair<std::string, std::string>>;

struct KytRun {
    int exit_code;          // -1 when kyt did not exit by itself (a signal or the watchdog)
    std::string log;
    long peak_rss_kb;       // the largest resident size kyt reached
};

// Where a kyt's standard streams go: standard error (the log) into a pipe, standard input
// from /dev/null and standard output to /dev/null (log_only) or into the same pipe
// (stdout_in_log); or all three on a pseudo-terminal of its own, the controlling terminal of
// a new session (terminal), whose output is then the log, as a user's terminal would show it.
enum class KytStreams { log_only, stdout_in_log, terminal };

// A running kyt: started in a fresh temporary directory holding the given files and links,
// with SDL's dummy drivers (unless the environment given names others) and its streams as
// asked. A run that has not ended after the watchdog's seconds is killed, so that a kyt that
// blocks fails its test instead of holding up the suite.
class KytProcess {
public:
    // environment: "NAME=value" entries that replace the inherited ones and the defaults; a
    // plain "NAME" removes the variable.
    KytProcess(const std::vector<std::string> &args, const KytFiles &files = {},
               const KytFiles &links = {}, unsigned watchdog_seconds = 120,
               const std::vector<std::string> &environment = {}, KytStreams streams = KytStreams::log_only);
    ~KytProcess();
    KytProcess(const KytProcess &) = delete;
    KytProcess &operator=(const KytProcess &) = delete;

    // Reads the log until it holds text; answers false when kyt closed its log (ended) first.
    bool wait_for_log(const std::string &text);
    void send_signal(int sig);
    // Reads the rest of the log and waits for the end; answers the exit code, -1 when kyt
    // was ended by a signal (the log then says which).
    int wait();
    const std::string &log() const { return log_; }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    long peak_rss_kb() const { return peak_rss_kb_; }

private:
    bool read_more();
    std::string dir_;
    pid_t pid_ = -1;
    int log_fd_ = -1;
    std::string log_;
    long peak_rss_kb_ = 0;
};

// Runs kyt to its end.
KytRun run_kyt(const std::vector<std::string> &args, const KytFiles &files = {},
               const KytFiles &links = {}, unsigned watchdog_seconds = 120);
