// One calculator per state file. The first start on a file holds advisory locks on lock files in
// the user's private runtime directory and listens on a datagram socket beside them; a second
// window or terminal on the same file finds a lock taken, sends the first a datagram asking it
// to raise its window, and gives up; a script (batch mode) waits a while for the file to come
// free instead. Calculators on other files take other locks and run side by side.
//
// The locks name the file by what it is, not by how it is spelled: one by the identity (device
// and inode) of its directory and its name there, which stays the same when a save renames a
// new file into place, and one by the identity of the file itself as the start finds it (its
// device, inode and birth time), which a second name of the file (a hard link) shares. Each lock
// file holds the name of its holder's socket. The holder removes its files when it ends; the files
// of a calculator that was killed are removed by the next start in the same directory.
//
// The runtime directory must be the user's own, mode 0700: $XDG_RUNTIME_DIR when it is so,
// else /tmp/velloran-UID, else ~/.cache/velloran-run; a directory that is not (another user's,
// open to others, a link) is passed over with a note. With none the calculator does not start:
// the lock never fails open. While the window is open a thread waits on the socket, so that the
// idle window sleeps until a request really comes.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace {

constexpr const char* LOCK_PREFIX = "velloran-";
constexpr size_t HASH_DIGITS = 16;
constexpr int SCRIPT_POLL_MS = 50;  // how often a waiting script tries the lock again

// This process's lock.
struct HeldInstance {
    std::mutex lock;  // guards instance and the watcher below
    InstanceLock instance;
};
HeldInstance held;

// The watcher of raise requests: its thread and the pipe that tells it to end. Never destroyed:
// a process ended by exit() without closing the window (a lost display) would otherwise end
// in std::terminate on the thread still running.
struct RaiseWatcher {
    std::thread thread;
    int stopPipe[2] = {-1, -1};
};
RaiseWatcher& watcher = *new RaiseWatcher;

std::string Shown(const std::string& path) { return EscapedText(path, 4096); }

// A directory of the user's own that nobody else may enter: not a link, mode 0700 or stricter.
// problem tells why not.
bool IsPrivateDirectory(const std::string& directory, std::string& problem) {
    struct stat status;
    if (lstat(directory.c_str(), &status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        problem = "not a directory";
        return false;
    }
    if (status.st_uid != geteuid()) {
        problem = "it belongs to another user";
        return false;
    }
    if ((status.st_mode & 077) != 0) {
        problem = "others may use it (mode " + std::to_string((status.st_mode >> 6) & 7) +
                  std::to_string((status.st_mode >> 3) & 7) + std::to_string(status.st_mode & 7) +
                  ")";
        return false;
    }
    return true;
}

// "velloran-" and 16 hexadecimal digits of the FNV-1a hash of key: short enough for a socket
// address.
std::string LockName(const std::string& key) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%s%016llx", LOCK_PREFIX,
                  static_cast<unsigned long long>(hash));
    return name;
}

// A name of this module's: "velloran-", 16 hexadecimal digits and the suffix.
bool IsOurName(const std::string& name, const char* suffix) {
    const size_t prefix = std::strlen(LOCK_PREFIX), tail = std::strlen(suffix);
    if (name.size() != prefix + HASH_DIGITS + tail || name.compare(0, prefix, LOCK_PREFIX) != 0 ||
        name.compare(prefix + HASH_DIGITS, tail, suffix) != 0)
        return false;
    for (size_t k = prefix; k < prefix + HASH_DIGITS; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(name[k]))) return false;
    return true;
}

// The keys of the state file's locks: its directory's identity and its name there (the path
// itself while the directory does not exist yet), and the file's own identity when it exists.
std::vector<std::string> LockKeys(const std::string& stateFile) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(stateFile, error);
    if (error) absolute = stateFile;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    std::vector<std::string> keys;
    struct stat status;
    const std::string parent = canonical.parent_path().string();
    if (stat(parent.empty() ? "/" : parent.c_str(), &status) == 0) {
        keys.push_back("name " + std::to_string(status.st_dev) + " " +
                       std::to_string(status.st_ino) + " " + canonical.filename().string());
    } else {
        keys.push_back("path " + canonical.string());
    }
    // The file's identity with its birth time: a save renames a new file into place, and the
    // number of the inode it frees may be given to another file later, which must not meet the
    // lock. Where the file system keeps no birth time the name's lock alone holds.
    struct statx file;
    if (statx(AT_FDCWD, canonical.c_str(), 0, STATX_INO | STATX_BTIME, &file) == 0 &&
        (file.stx_mask & STATX_BTIME) != 0) {
        keys.push_back("file " + std::to_string(file.stx_dev_major) + ":" +
                       std::to_string(file.stx_dev_minor) + " " + std::to_string(file.stx_ino) +
                       " " + std::to_string(file.stx_btime.tv_sec) + "." +
                       std::to_string(file.stx_btime.tv_nsec));
    }
    return keys;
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

bool SameFile(int fd, const std::string& path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A lock file of ours: a regular file of this user's.
bool IsOurLockFile(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

enum class Take { Held, Taken, Failed };

// Takes the lock file at path. Held: fd is it, locked. Taken: another calculator holds it, and
// holder names its socket (as the lock file says). Failed: errno or problem tells why.
Take TakeLockFile(const std::string& path, int& fd, std::string& holder, std::string& problem) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            problem = Shown(path) + ": " + std::strerror(errno);
            return Take::Failed;
        }
        if (!IsOurLockFile(fd)) {
            close(fd);
            fd = -1;
            problem = Shown(path) + " is not a lock file of this user's";
            return Take::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                char name[64] = {};
                const ssize_t got = pread(fd, name, sizeof name - 1, 0);
                holder = got > 0 ? std::string(name, static_cast<size_t>(got)) : "";
                if (!holder.empty() && holder.back() == '\n') holder.pop_back();
                if (!IsOurName(holder, ".sock")) holder.clear();
            }
            close(fd);
            fd = -1;
            if (error == EWOULDBLOCK) return Take::Taken;
            problem = Shown(path) + ": " + std::strerror(error);
            return Take::Failed;
        }
        // Locked; but an ending calculator or a start cleaning up may have removed the file
        // meanwhile: the lock counts only on the file that the name still gives.
        if (SameFile(fd, path)) return Take::Held;
        close(fd);
        fd = -1;
    }
    problem = Shown(path) + " keeps changing";
    return Take::Failed;
}

// Removes the files of calculators that ended without removing them (killed): lock files
// nobody holds, and the sockets beside them.
void RemoveStaleFiles(const std::string& directory) {
    DIR* listing = opendir(directory.c_str());
    if (!listing) return;
    std::vector<std::string> locks, sockets;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (IsOurName(name, ".lock")) locks.push_back(name);
        if (IsOurName(name, ".sock")) sockets.push_back(name);
    }
    closedir(listing);
    for (const std::string& name : locks) {
        const std::string path = directory + "/" + name;
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (IsOurLockFile(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) {
            unlink(path.c_str());
            const std::string socketPath =
                directory + "/" + name.substr(0, name.size() - 5) + ".sock";
            struct stat status;
            if (lstat(socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
                unlink(socketPath.c_str());
        }
        close(fd);
    }
    // A socket whose lock file is gone belongs to nobody.
    for (const std::string& name : sockets) {
        const std::string base = directory + "/" + name.substr(0, name.size() - 5);
        struct stat status;
        if (lstat((base + ".lock").c_str(), &status) == 0) continue;
        if (lstat((base + ".sock").c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
            status.st_uid == geteuid())
            unlink((base + ".sock").c_str());
    }
}

// The runtime directories to try, in order: $XDG_RUNTIME_DIR, /tmp/velloran-UID, then
// ~/.cache/velloran-run (the last two made when missing).
std::vector<RuntimeCandidate> RuntimeCandidates() {
    std::vector<RuntimeCandidate> candidates;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') candidates.push_back({runtime, false});
    candidates.push_back({"/tmp/velloran-" + std::to_string(geteuid()), true});
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(geteuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (home && home[0] == '/') {
        mkdir((std::string(home) + "/.cache").c_str(), 0700);
        candidates.push_back({std::string(home) + "/.cache/velloran-run", true});
    }
    return candidates;
}

void ReleaseAtExit() {
    std::lock_guard<std::mutex> guard(held.lock);
    ReleaseInstanceLock(held.instance);
}

}  // namespace

bool ChooseRuntimeDirectory(const std::vector<RuntimeCandidate>& candidates, std::string& directory,
                            std::string& note) {
    note.clear();
    for (const auto& [candidate, make] : candidates) {
        if (make) mkdir(candidate.c_str(), 0700);
        std::string problem;
        if (IsPrivateDirectory(candidate, problem)) {
            directory = candidate;
            return true;
        }
        if (!note.empty()) note += "; ";
        note += "the runtime directory " + Shown(candidate) + " is not used (" + problem + ")";
    }
    return false;
}

InstanceClaim AcquireInstanceLock(const std::string& directory, const std::string& stateFile,
                                  InstanceLock& lock, bool window, std::string* problem) {
    if (!lock.lockFiles.empty()) return InstanceClaim::Alone;
    const std::vector<std::string> keys = LockKeys(stateFile);
    const std::string socketName = LockName(keys.front()) + ".sock";
    InstanceLock taking;
    taking.directory = directory;
    for (const std::string& key : keys) {
        const std::string path = directory + "/" + LockName(key) + ".lock";
        int fd = -1;
        std::string holder, why;
        const Take take = TakeLockFile(path, fd, holder, why);
        if (take != Take::Held) {
            ReleaseInstanceLock(taking);
            if (take == Take::Failed) {
                if (problem) *problem = why;
                return InstanceClaim::NoLock;
            }
            if (window && !holder.empty()) AskToRaise(directory + "/" + holder);
            return InstanceClaim::RunningAlready;
        }
        taking.lockFiles.push_back(fd);
        taking.lockPaths.push_back(path);
    }
    // Each lock file names the socket that a second start asks to raise the window.
    if (window) {
        taking.socketPath = directory + "/" + socketName;
        taking.raiseSocket = Listen(taking.socketPath);
        const std::string content = socketName + "\n";
        for (int fd : taking.lockFiles) {
            if (ftruncate(fd, 0) != 0 || pwrite(fd, content.data(), content.size(), 0) !=
                                             static_cast<ssize_t>(content.size())) {
                // a request to raise then finds nobody; the lock holds all the same
            }
        }
    }
    lock = std::move(taking);
    return InstanceClaim::Alone;
}

bool InstanceRaiseRequested(InstanceLock& lock) {
    return lock.raiseSocket >= 0 && Drain(lock.raiseSocket);
}

void ReleaseInstanceLock(InstanceLock& lock) {
    // The files go while the locks are still held, so that nobody takes a lock on a file that
    // is about to disappear (a start checks, once locked, that the name still gives its file).
    if (lock.raiseSocket >= 0) {
        unlink(lock.socketPath.c_str());
        close(lock.raiseSocket);
    }
    for (const std::string& path : lock.lockPaths) unlink(path.c_str());
    for (int fd : lock.lockFiles) close(fd);
    lock = InstanceLock{};
}

InstanceClaim AcquireSingleInstance(const std::string& stateFile, std::string& message,
                                    int waitMs) {
    message.clear();
    const bool window = waitMs < 0;
    std::string directory, note;
    if (!ChooseRuntimeDirectory(RuntimeCandidates(), directory, note)) {
        message = note + "; no private directory for the lock of " + Shown(stateFile);
        return InstanceClaim::NoLock;
    }
    if (!note.empty()) message = note + "; the lock is kept in " + Shown(directory);
    std::lock_guard<std::mutex> guard(held.lock);
    if (!held.instance.lockFiles.empty()) return InstanceClaim::Alone;
    static bool cleaned = false;
    if (!cleaned) {
        cleaned = true;
        RemoveStaleFiles(directory);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        std::string problem;
        const InstanceClaim claim =
            AcquireInstanceLock(directory, stateFile, held.instance, window, &problem);
        if (claim == InstanceClaim::NoLock) {
            message = (message.empty() ? "" : message + "; ") + "the lock cannot be made (" +
                      problem + ")";
        }
        if (claim == InstanceClaim::Alone) {
            static bool registered = false;
            if (!registered) {
                registered = true;
                std::atexit(ReleaseAtExit);
            }
        }
        if (claim != InstanceClaim::RunningAlready || window ||
            std::chrono::steady_clock::now() >= until)
            return claim;
        std::this_thread::sleep_for(std::chrono::milliseconds(SCRIPT_POLL_MS));
    }
}

void ReleaseSingleInstance() {
    StopWatchingRaiseRequests();
    std::lock_guard<std::mutex> guard(held.lock);
    ReleaseInstanceLock(held.instance);
}

bool SingleInstanceRaiseRequested() {
    std::lock_guard<std::mutex> guard(held.lock);
    return InstanceRaiseRequested(held.instance);
}

void WatchRaiseRequests(void (*raise)()) {
    std::lock_guard<std::mutex> guard(held.lock);
    if (watcher.thread.joinable() || held.instance.raiseSocket < 0 || !raise) return;
    if (pipe2(watcher.stopPipe, O_CLOEXEC) != 0) return;
    watcher.thread = std::thread(Watch, held.instance.raiseSocket, watcher.stopPipe[0], raise);
}

void StopWatchingRaiseRequests() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> guard(held.lock);
        if (!watcher.thread.joinable()) return;
        const char stop = 1;
        if (write(watcher.stopPipe[1], &stop, 1) != 1) {
            watcher.thread.detach();  // cannot be told to end: it goes on until the process ends
            return;
        }
        ending.swap(watcher.thread);
    }
    ending.join();
    std::lock_guard<std::mutex> guard(held.lock);
    close(watcher.stopPipe[0]);
    close(watcher.stopPipe[1]);
    watcher.stopPipe[0] = watcher.stopPipe[1] = -1;
}
