// The help viewer: the desktop's opener, xdg-open, started on the help file's address with an
// argument vector (never through a shell) and left running. Finished viewers are reaped at the
// next request, so that none stays behind as a zombie for long.
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace {

std::mutex helpLock;
std::vector<pid_t> viewers;  // started and not yet reaped

void ReapViewers() {
    std::vector<pid_t> running;
    for (pid_t pid : viewers)
        if (waitpid(pid, nullptr, WNOHANG) == 0) running.push_back(pid);
    viewers.swap(running);
}

}  // namespace

bool OpenHelpViewer(const std::string& address) {
    // An address that begins with "-" would be read as an option of the opener.
    if (address.empty() || address[0] == '-') return false;
    std::lock_guard<std::mutex> guard(helpLock);
    ReapViewers();
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    viewers.push_back(pid);
    return true;
}
