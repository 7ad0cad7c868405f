// The help viewer: the desktop's opener, xdg-open, started on the help file's address with an
// argument vector (never through a shell) and left running. A thread of its own waits for each
// opener, so that none stays behind as a zombie, and tells the person when the guide could not
// be shown: the opener could not be started, or it ended in failure (no browser, say).
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform.h"

extern char** environ;

namespace {

void Say(const std::string& note) {
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
}

void WaitForViewer(pid_t pid, std::string note, void (*laterFailure)()) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Say(note);
        if (laterFailure) laterFailure();
    }
}

}  // namespace

bool OpenHelpViewer(const std::string& address, const std::string& failureNote,
                    void (*laterFailure)()) {
    // An address that begins with "-" would be read as an option of the opener.
    if (address.empty() || address[0] == '-') return false;
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        Say(failureNote);
        return false;
    }
    std::thread(WaitForViewer, pid, failureNote, laterFailure).detach();
    return true;
}
