#include "kyt_run.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string shell_quote(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

KytRun run_kyt(const std::vector<std::string> &args, const named_texts &files,
               const named_texts &links, unsigned watchdog_seconds)
{
    char dir[] = "/tmp/orvo-run-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {-1, "mkdtemp failed", 0};
    for (const auto &f : files) {
        std::ofstream out(std::string(dir) + "/" + f.first, std::ios::binary);
        out << f.second;
    }
    for (const auto &l : links)
        if (symlink(l.second.c_str(), (std::string(dir) + "/" + l.first).c_str()) != 0)
            return {-1, "symlink failed: " + l.first, 0};
    std::string program = std::string(ORVO_BINARY_DIR) + "/kyt";
    std::string log_path = std::string(dir) + "/log.txt";
    std::vector<char *> argv;
    argv.push_back(program.data());
    std::vector<std::string> words = args;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        int err = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        alarm(watchdog_seconds);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    KytRun r{-1, "", 0};
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.peak_rss_kb = usage.ru_maxrss;
    }
    std::ifstream in(log_path);
    std::stringstream ss;
    ss << in.rdbuf();
    r.log = ss.str();
    if (WIFSIGNALED(status))
        r.log += "\n(kyt ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
    std::system(("rm -rf " + shell_quote(dir)).c_str());
    return r;
}
