/*
 * Starts kyt as a child process in a temporary directory and gathers its output through one
 * descriptor. The constructor prepares everything, forks and execs; wait_for_log and wait both
 * draw on read_more, which appends to log_ until the output ends. A positive pid_ means a child
 * still to be reaped, and a log_fd_ of -1 means nothing is left to read. Once wait has reaped the
 * child it resets pid_, so the destructor kills only a child that was not waited for.
 */
#include "kyt_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// A failed step before the fork leaves its reason in log_ and pid_ at -1, so started() is false
// and wait() answers -1.
KytProcess::KytProcess(const std::vector<std::string> &args, const KytFiles &files,
                       const KytFiles &links, unsigned watchdog_seconds,
                       const std::vector<std::string> &environment, KytStreams streams)
{
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/orvo-run-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        log_ = "mkdtemp failed";
        return;
    }
    dir_ = dir;
    for (const auto &f : files) {
        std::ofstream out(dir_ + "/" + f.first, std::ios::binary);
        out << f.second;
    }
    for (const auto &l : links) {
        if (symlink(l.second.c_str(), (dir_ + "/" + l.first).c_str()) != 0) {
            log_ = "symlink failed: " + l.first;
            return;
        }
    }
    // Everything the child needs is made before the fork: after it, only exec-safe calls.
    std::string program = std::string(ORVO_BINARY_DIR) + "/kyt";
    std::vector<std::string> env_strings = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char **e = environ; *e != nullptr; e++)
        if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
            env_strings.push_back(*e);
    for (const std::string &entry : environment) {
        const bool removal = entry.find('=') == std::string::npos;
        // The equals sign stays in the name so that only whole names match: "HOME" becomes "HOME="
        // and leaves "HOMEDIR=x" alone.
        const std::string name = removal ? entry + "=" : entry.substr(0, entry.find('=') + 1);
        std::erase_if(env_strings, [&](const std::string &e) { return e.compare(0, name.size(), name) == 0; });
        if (!removal)
            env_strings.push_back(entry);
    }
    std::vector<char *> argv = {program.data()};
    std::vector<std::string> arg_copies = args;
    for (std::string &a : arg_copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // argv and envp point into the strings above, which must not change or move before execve.
    std::vector<char *> envp;
    for (std::string &e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // fds[0] is read as the log; fds[1] is the child's end.
    int fds[2];
    const bool terminal = streams == KytStreams::terminal;
    if (terminal ? openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0 : pipe2(fds, O_CLOEXEC) != 0) {
        log_ = terminal ? "openpty failed" : "pipe failed";
        return;
    }
    // openpty sets no close-on-exec flag, unlike the pipe2 call, and kyt would inherit the reading
    // side of its own terminal.
    if (terminal)
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        if (chdir(dir_.c_str()) != 0 || null_fd < 0)
            _exit(127);
        // setsid comes first because only a session leader can take a controlling terminal.
        if (terminal && (setsid() < 0 || ioctl(fds[1], TIOCSCTTY, 0) != 0))
            _exit(127);
        dup2(terminal ? fds[1] : null_fd, 0);
        dup2(streams == KytStreams::log_only ? null_fd : fds[1], 1);
        dup2(fds[1], 2);
        if (terminal)
            close(fds[1]);
        // A pending alarm survives execve, so SIGALRM reaches kyt itself.
        alarm(watchdog_seconds);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held this copy, read_more would never see the end of the log.
    close(fds[1]);
    log_fd_ = fds[0];
    if (pid_ < 0)
        log_ = "fork failed";
}

KytProcess::~KytProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (log_fd_ >= 0)
        close(log_fd_);
    if (!dir_.empty()) {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool KytProcess::read_more()
{
    if (log_fd_ < 0)
        return false;
    char buf[4096];
    ssize_t n;
    do
        n = read(log_fd_, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    // A closed pipe reads as 0, but on Linux a pseudo-terminal whose other side has closed fails
    // with EIO, so both count as the end.
    if (n <= 0) {
        close(log_fd_);
        log_fd_ = -1;
        return false;
    }
    log_.append(buf, static_cast<size_t>(n));
    return true;
}

bool KytProcess::wait_for_log(const std::string &text)
{
    // The whole log is searched each time, which finds text split between two reads.
    while (log_.find(text) == std::string::npos)
        if (!read_more())
            return log_.find(text) != std::string::npos;
    return true;
}

void KytProcess::send_signal(int sig)
{
    // After wait pid_ is -1, and kill with -1 would signal every process it may.
    if (pid_ > 0)
        kill(pid_, sig);
}

int KytProcess::wait()
{
    // Reading comes before waiting: a child blocked on a full pipe would never exit.
    while (read_more()) {
    }
    if (pid_ <= 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    pid_t got;
    do
        got = wait4(pid_, &status, 0, &usage);
    while (got < 0 && errno == EINTR);
    pid_ = -1;
    if (got <= 0)
        return -1;
    peak_rss_kb_ = usage.ru_maxrss;
    if (WIFSIGNALED(status))
        log_ += "\n(kyt ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

KytRun run_kyt(const std::vector<std::string> &args, const KytFiles &files,
               const KytFiles &links, unsigned watchdog_seconds)
{
    KytProcess p(args, files, links, watchdog_seconds);
    // wait must come first, as it completes the log and sets the peak size.
    int code = p.wait();
    return {code, p.log(), p.peak_rss_kb()};
}
