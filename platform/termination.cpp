// The requests to end that come as signals (SIGTERM from the session, SIGINT from a terminal,
// SIGHUP when the terminal goes away). The handler only raises a flag and writes a byte to a
// pipe; the desktop window's watcher thread sleeps on that pipe and hands the request to the
// window thread, which saves and closes as when the window is closed. A script on a state file
// catches SIGPIPE as well, and its watcher stops what runs so that the script can save and end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the signal is kept in a signal handler");

// What the signal handlers write and the watcher reads.
struct CaughtSignals {
    std::atomic<bool> requested{false};
    std::atomic<int> first{0};  // the first signal caught
    // signalPipe: the handler writes to [1]; stopPipe ends the watcher. Made once, kept until
    // the process ends, so that a handler never sees a descriptor closed under it.
    int signalPipe[2] = {-1, -1};
    int stopPipe[2] = {-1, -1};
    std::once_flag pipesMade;
};
CaughtSignals caught;

// The watcher's thread and its lock. Never destroyed: a process ended by exit() with the window
// still open (a lost display) would otherwise end in std::terminate on the thread still running.
struct SignalWatcher {
    std::mutex lock;
    std::thread thread;
};
SignalWatcher& watcher = *new SignalWatcher;

void MakePipes() {
    std::call_once(caught.pipesMade, [] {
        if (pipe2(caught.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            caught.signalPipe[0] = caught.signalPipe[1] = -1;
        if (pipe2(caught.stopPipe, O_CLOEXEC) != 0) caught.stopPipe[0] = caught.stopPipe[1] = -1;
    });
}

void OnTerminationSignal(int signal) {
    const int saved = errno;
    int none = 0;
    caught.first.compare_exchange_strong(none, signal);
    caught.requested.store(true);
    const char byte = 1;
    if (caught.signalPipe[1] >= 0 && write(caught.signalPipe[1], &byte, 1) < 0) {
        // a full pipe already holds a request
    }
    errno = saved;
}

void Watch(void (*notify)()) {
    pollfd fds[2] = {{caught.signalPipe[0], POLLIN, 0}, {caught.stopPipe[0], POLLIN, 0}};
    for (;;) {
        if (caught.requested.load()) notify();
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) {
            char byte;  // taken, so that a watcher started later does not stop at once
            [[maybe_unused]] const ssize_t taken = read(caught.stopPipe[0], &byte, 1);
            return;
        }
        char bytes[16];
        while (read(caught.signalPipe[0], bytes, sizeof bytes) > 0) {
        }
    }
}

}  // namespace

void CatchTerminationSignals() {
    MakePipes();
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void CatchScriptSignals(void (*stop)()) {
    MakePipes();
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
    WatchTerminationRequests(stop);
}

int CaughtSignal() { return caught.first.load(); }

void EndBySignal(int signal) {
    StopWatchingTerminationRequests();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // a signal whose default action is not to end the process
}

void WatchTerminationRequests(void (*notify)()) {
    MakePipes();
    std::lock_guard<std::mutex> guard(watcher.lock);
    if (watcher.thread.joinable() || !notify || caught.signalPipe[0] < 0 || caught.stopPipe[0] < 0)
        return;
    watcher.thread = std::thread(Watch, notify);
}

void StopWatchingTerminationRequests() {
    std::lock_guard<std::mutex> guard(watcher.lock);
    if (!watcher.thread.joinable()) return;
    const char stop = 1;
    if (write(caught.stopPipe[1], &stop, 1) != 1) {
        watcher.thread.detach();  // cannot be told to end: it goes on until the process ends
        return;
    }
    watcher.thread.join();
}
