// One calculator per state file: the first start on a file holds an advisory lock on a lock
// file named after the state file's canonical path, in the user's runtime directory, and
// listens on a datagram socket beside it; a second start on the same file finds the lock taken,
// sends the first a datagram asking it to raise its window, and gives up. Calculators on other
// files take other locks and run side by side. A lock ends with its process, so a crashed
// calculator leaves nothing stale. While the window is open a thread waits on the socket, so
// that the idle window sleeps until a request really comes.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend.h"

namespace {

InstanceLock instance;
std::mutex instanceLock;  // guards instance and the watcher below

// The watcher of raise requests: its thread and the pipe that tells it to end. Never destroyed:
// a process ended by exit() without closing the window (a lost display) would otherwise end
// in std::terminate on the thread still running.
std::thread& watcher = *new std::thread;
int stopPipe[2] = {-1, -1};

// $XDG_RUNTIME_DIR, or a private /tmp/velloran-UID made for it: a directory of ours, not a
// link, that nobody else may write into.
bool RuntimeDirectory(std::string& directory) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        directory = runtime;
        return true;
    }
    directory = "/tmp/velloran-" + std::to_string(getuid());
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat status;
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid() || (status.st_mode & 022) != 0)
        return false;
    return true;
}

// The file's one name: absolute, links and "." and ".." resolved as far as the file exists
// (a state file not yet written resolves through its directory).
std::string CanonicalPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return path;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : canonical).string();
}

// "velloran-" and 16 hexadecimal digits of the FNV-1a hash of the canonical path: short enough
// for a socket address, the same for every spelling of one file.
std::string LockName(const std::string& stateFile) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : CanonicalPath(stateFile)) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    char name[32];
    std::snprintf(name, sizeof name, "velloran-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

void AskToRaise(const std::string& socketPath) {
    sockaddr_un address;
    if (!SocketAddress(socketPath, address)) return;
    int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender < 0) return;
    const char request[] = "raise";
    sendto(sender, request, sizeof request - 1, MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(sender);
}

int Listen(const std::string& socketPath) {
    sockaddr_un address;
    if (!SocketAddress(socketPath, address)) return -1;
    int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) return -1;
    unlink(socketPath.c_str());  // left by a calculator that ended; we hold the lock now
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

bool Drain(int socket) {
    bool requested = false;
    char buffer[64];
    while (recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) requested = true;
    return requested;
}

// Sleeps until a request comes or the stop pipe is written to.
void Watch(int socket, int stop, void (*raise)()) {
    pollfd waits[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        if ((waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        if (Drain(socket)) raise();
    }
}

}  // namespace

// A lock that cannot be made (no directory, no file) lets the calculator run unguarded rather
// than not at all: only a lock held by another process counts as a second start.
bool AcquireInstanceLock(const std::string& directory, const std::string& stateFile,
                         InstanceLock& lock) {
    if (lock.lockFile >= 0) return true;
    const std::string base = directory + "/" + LockName(stateFile);
    const std::string socketPath = base + ".sock";
    int file = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return true;
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(file);
        if (error != EWOULDBLOCK) return true;
        AskToRaise(socketPath);
        return false;
    }
    lock.lockFile = file;
    lock.raiseSocket = Listen(socketPath);
    return true;
}

bool InstanceRaiseRequested(InstanceLock& lock) {
    return lock.raiseSocket >= 0 && Drain(lock.raiseSocket);
}

void ReleaseInstanceLock(InstanceLock& lock) {
    if (lock.raiseSocket >= 0) close(lock.raiseSocket);
    if (lock.lockFile >= 0) close(lock.lockFile);
    lock = InstanceLock{};
}

bool AcquireSingleInstance(const std::string& stateFile) {
    std::lock_guard<std::mutex> guard(instanceLock);
    std::string directory;
    if (!RuntimeDirectory(directory)) return true;
    return AcquireInstanceLock(directory, stateFile, instance);
}

bool SingleInstanceRaiseRequested() {
    std::lock_guard<std::mutex> guard(instanceLock);
    return InstanceRaiseRequested(instance);
}

void WatchRaiseRequests(void (*raise)()) {
    std::lock_guard<std::mutex> guard(instanceLock);
    if (watcher.joinable() || instance.raiseSocket < 0 || !raise) return;
    if (pipe2(stopPipe, O_CLOEXEC) != 0) return;
    watcher = std::thread(Watch, instance.raiseSocket, stopPipe[0], raise);
}

void StopWatchingRaiseRequests() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> guard(instanceLock);
        if (!watcher.joinable()) return;
        const char stop = 1;
        if (write(stopPipe[1], &stop, 1) != 1) {
            watcher.detach();  // cannot be told to end: it goes on until the process ends
            return;
        }
        ending.swap(watcher);
    }
    ending.join();
    std::lock_guard<std::mutex> guard(instanceLock);
    close(stopPipe[0]);
    close(stopPipe[1]);
    stopPipe[0] = stopPipe[1] = -1;
}
