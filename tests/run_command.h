// Running a shell command line from a test: its standard output whole and its exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

struct CommandOutput {
    std::string out;  // standard output
    int status = -1;  // exit code, or -1 when it did not start or did not exit
};

// The command line is test-controlled text; the caller quotes what the shell must not read.
inline CommandOutput RunShellCommand(const std::string& command) {
    CommandOutput run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t count;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), count);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// In a forked child: replaces it with the program and its arguments; 121 when it cannot start.
[[noreturn]] inline void ExecProgram(std::vector<std::string> all) {
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(121);
}
