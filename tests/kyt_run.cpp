#include "kyt_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

KytRun run_kyt(const std::vector<std::string> &args,
               const std::vector<std::pair<std::string, std::string>> &files)
{
    char dir[] = "/tmp/orvo-run-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {-1, "mkdtemp failed"};
    for (const auto &f : files) {
        std::ofstream out(std::string(dir) + "/" + f.first, std::ios::binary);
        out << f.second;
    }
    std::string cmd = "cd " + shell_quote(dir) +
                      " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                      shell_quote(std::string(ORVO_BINARY_DIR) + "/kyt");
    for (const auto &a : args)
        cmd += " " + shell_quote(a);
    cmd += " </dev/null 2>" + shell_quote(std::string(dir) + "/log.txt") + " >/dev/null";
    int status = std::system(cmd.c_str());
    KytRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(std::string(dir) + "/log.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    r.log = ss.str();
    std::system(("rm -rf " + shell_quote(dir)).c_str());
    return r;
}
