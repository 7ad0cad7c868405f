// The window program is found from where the command itself is, never through the environment
// or the search path: PREFIX/libexec/velloran/velloran-window beside PREFIX/bin/velloran once
// installed, the file beside it in the build tree.
#include "app/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef VELLORAN_WINDOW_PROGRAM
#define VELLORAN_WINDOW_PROGRAM "../libexec/velloran/velloran-window"
#endif

bool NeedsWindowProgram(const CommandLine& line) {
    if (line.batch) return !line.screenshot.empty();
    return !line.terminal && !line.list;
}

int StartWindowProgram(char** argv) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path command = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "velloran: cannot tell where this program is: %s\n",
                     error.message().c_str());
        return 1;
    }
    const fs::path candidates[] = {
        (command.parent_path() / VELLORAN_WINDOW_PROGRAM).lexically_normal(),
        command.parent_path() / "velloran-window",
    };
    for (const fs::path& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) != 0) continue;
        execv(candidate.c_str(), argv);
        std::fprintf(stderr, "velloran: cannot start the window program %s: %s\n",
                     candidate.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "velloran: the window program is missing: neither %s nor %s is there\n",
                 candidates[0].c_str(), candidates[1].c_str());
    return 1;
}
