// One calculator at a time: the first start holds an advisory lock on velloran.lock in the
// user's runtime directory and listens on the datagram socket velloran.sock beside it; a second
// start finds the lock taken, sends the first a datagram asking it to raise its window, and
// gives up. The lock ends with the process, so a crashed calculator leaves nothing stale.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/backend.h"

namespace {

InstanceLock instance;
std::mutex instanceLock;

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

}  // namespace

// A lock that cannot be made (no directory, no file) lets the calculator run unguarded rather
// than not at all: only a lock held by another process counts as a second start.
bool AcquireInstanceLock(const std::string& directory, InstanceLock& lock) {
    if (lock.lockFile >= 0) return true;
    std::string lockPath = directory + "/velloran.lock";
    std::string socketPath = directory + "/velloran.sock";
    int file = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    if (lock.raiseSocket < 0) return false;
    bool requested = false;
    char buffer[64];
    while (recv(lock.raiseSocket, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) requested = true;
    return requested;
}

void ReleaseInstanceLock(InstanceLock& lock) {
    if (lock.raiseSocket >= 0) close(lock.raiseSocket);
    if (lock.lockFile >= 0) close(lock.lockFile);
    lock = InstanceLock{};
}

bool AcquireSingleInstance() {
    std::lock_guard<std::mutex> guard(instanceLock);
    std::string directory;
    if (!RuntimeDirectory(directory)) return true;
    return AcquireInstanceLock(directory, instance);
}

bool SingleInstanceRaiseRequested() {
    std::lock_guard<std::mutex> guard(instanceLock);
    return InstanceRaiseRequested(instance);
}
