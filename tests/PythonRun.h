#pragma once
// Debian's Python as an independent reader of what the program writes: a
// script run on a file, its answers read from standard output.
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testpython {

// Debian's interpreter, whose json module and scipy the checks rely on; the
// python3 first on PATH may be another one without them.
inline const char* const Python = "/usr/bin/python3";

// Bytes as hex digits, so that bytes that are no UTF-8 reach a script intact.
inline std::string Hex(const std::string& bytes)
{
    std::string out;
    char pair[3];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

// Runs Python on a script with the arguments given, no shell between;
// its standard output, and whether it exited with 0.
inline bool RunPython(const std::string& script, const std::vector<std::string>& arguments, std::string& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::vector<std::string> all = {Python, "-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execv(Python, argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testpython
