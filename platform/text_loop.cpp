// The text loop, for a face drawn in a terminal. Implemented: one thread, the loop's, waits in
// ppoll on the input and on a wake pipe; timers by id from any thread on the steady clock, whose
// ticks arrive on the loop's thread and do not pile up behind a busy face; invalidation and a
// worker's repaint as one MsgPaint on the loop's thread; the close request from any thread;
// SIGINT, SIGTERM, SIGHUP and a hung-up input as a close; SIGWINCH as MsgInput; real waits; the
// in-memory clipboard; the raise request of a second start as MsgRaiseRequest, brought by the
// single-instance watcher, so that an idle loop sleeps until something comes.
#include "platform/text_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TextTimer {
    int periodMs;
    Clock::time_point due;
};

// The signals the loop takes while it waits, and what each one does.
struct WatchedSignal {
    int number;
    bool closes;  // true: a close request; false: MsgInput (the size may have changed)
};
// clang-format off
const WatchedSignal WATCHED_SIGNALS[] = {
    // signal    closes
    {SIGINT,     true},   // 0
    {SIGTERM,    true},   // 1
    {SIGHUP,     true},   // 2
    {SIGWINCH,   false},  // 3
};
// clang-format on
constexpr size_t WATCHED_COUNT = std::size(WATCHED_SIGNALS);

struct TextTimers {
    std::mutex lock;  // guards the timers and the loop's wakeWriter; never held across a message
    std::map<int, TextTimer> byId;
    bool open = false;
};
TextTimers timers;

struct TextLoop {
    int inputFd = -1;
    int wakePipe[2] = {-1, -1};
    // The pipe's writing end for other threads: a worker may still ask for a repaint while the
    // loop ends and closes the pipe.
    std::atomic<int> wakeWriter{-1};
    std::atomic<std::thread::id> thread{};
    std::atomic<bool> paintPending{false};
    std::atomic<bool> closePosted{false};
    std::atomic<bool> raisePosted{false};  // a second start asked; set by the watcher
    std::atomic<bool> closeRequested{false};
    bool quit = false;  // the loop's thread only
};
TextLoop loop;

struct TextSignals {
    // Set by the signal handlers, read by the loop after ppoll.
    volatile sig_atomic_t close = 0;
    volatile sig_atomic_t size = 0;
    struct sigaction previousActions[WATCHED_COUNT];
    sigset_t previousMask;
    sigset_t waitMask;  // the mask while the loop waits: the previous one, the watched signals open
};
TextSignals signalState;

bool OnLoopThread() { return std::this_thread::get_id() == loop.thread.load(); }

void Wake() {
    std::lock_guard<std::mutex> guard(timers.lock);  // not across the close of the pipe
    const int writer = loop.wakeWriter.load();
    if (writer < 0) return;
    const char byte = 1;
    ssize_t written = write(writer, &byte, 1);  // a full pipe already wakes the loop
    (void)written;
}

void DrainWakePipe() {
    char buffer[64];
    while (read(loop.wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

// The size signal goes on to the handler that was there (the terminal library keeps its own
// note of a resize that way); the close signals are the loop's alone.
void OnSignal(int number) {
    for (size_t k = 0; k < WATCHED_COUNT; ++k) {
        if (WATCHED_SIGNALS[k].number != number) continue;
        if (WATCHED_SIGNALS[k].closes) {
            signalState.close = 1;
            return;
        }
        signalState.size = 1;
        const struct sigaction& before = signalState.previousActions[k];
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL &&
            before.sa_handler != SIG_IGN)
            before.sa_handler(number);
        return;
    }
}

void TakeSignals() {
    sigset_t watched;
    sigemptyset(&watched);
    for (const WatchedSignal& s : WATCHED_SIGNALS) sigaddset(&watched, s.number);
    pthread_sigmask(SIG_BLOCK, &watched, &signalState.previousMask);
    signalState.waitMask = signalState.previousMask;
    for (const WatchedSignal& s : WATCHED_SIGNALS) sigdelset(&signalState.waitMask, s.number);
    signalState.close = 0;
    signalState.size = 0;
    for (size_t k = 0; k < WATCHED_COUNT; ++k) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(WATCHED_SIGNALS[k].number, &action, &signalState.previousActions[k]);
    }
}

void GiveSignalsBack() {
    for (size_t k = 0; k < WATCHED_COUNT; ++k)
        sigaction(WATCHED_SIGNALS[k].number, &signalState.previousActions[k], nullptr);
    pthread_sigmask(SIG_SETMASK, &signalState.previousMask, nullptr);
}

void Deliver(int code, int timerId = 0) { DeliverMessage(code, 0, 0, timerId); }

void Close() {
    if (loop.quit) return;
    loop.closeRequested = true;
    Deliver(MsgDestroy);
    loop.quit = true;
}

// Milliseconds until the next tick; -1 without timers (the loop then waits for input or a wake).
int WaitMs() {
    std::lock_guard<std::mutex> guard(timers.lock);
    if (timers.byId.empty()) return -1;
    auto wait = std::chrono::milliseconds::max();
    const auto now = Clock::now();
    for (const auto& [id, timer] : timers.byId) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now);
        wait = std::min(wait, std::max(left, std::chrono::milliseconds(0)));
    }
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 1 << 30));
}

// The watcher's thread: the request is handed to the loop.
void PostRaise() {
    loop.raisePosted = true;
    Wake();
}

// Delivers each timer that is due once; one that fell behind starts its period afresh rather
// than ticking again and again to catch up. A timer stopped by an earlier tick does not tick.
void DeliverDueTicks() {
    std::vector<int> due;
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        const auto now = Clock::now();
        for (auto& [id, timer] : timers.byId) {
            if (timer.due > now) continue;
            due.push_back(id);
            timer.due += std::chrono::milliseconds(timer.periodMs);
            if (timer.due <= now) timer.due = now + std::chrono::milliseconds(timer.periodMs);
        }
    }
    for (int id : due) {
        {
            std::lock_guard<std::mutex> guard(timers.lock);
            if (timers.byId.count(id) == 0) continue;
        }
        if (!loop.quit) Deliver(MsgTimer, id);
    }
}

bool Open(int, bool) {
    if (loop.inputFd < 0 || loop.wakePipe[0] >= 0) return false;
    if (pipe2(loop.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        loop.wakePipe[0] = loop.wakePipe[1] = -1;
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        timers.byId.clear();
        timers.open = true;
        loop.wakeWriter = loop.wakePipe[1];
    }
    loop.thread = std::this_thread::get_id();
    loop.paintPending = false;
    loop.closePosted = false;
    loop.closeRequested = false;
    loop.quit = false;
    loop.raisePosted = false;
    TakeSignals();
    WatchRaiseRequests(PostRaise);
    return true;
}

void Show() { Deliver(MsgPaint); }

void Shut() {
    StopWatchingRaiseRequests();
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        timers.open = false;
        timers.byId.clear();
        loop.wakeWriter = -1;
    }
    GiveSignalsBack();
    loop.thread = std::thread::id();
    close(loop.wakePipe[0]);
    close(loop.wakePipe[1]);
    loop.wakePipe[0] = loop.wakePipe[1] = -1;
    loop.inputFd = -1;
}

int RunLoop() {
    if (loop.wakePipe[0] < 0) return 0;
    while (!loop.quit) {
        pollfd fds[2] = {{loop.inputFd, POLLIN, 0}, {loop.wakePipe[0], POLLIN, 0}};
        const int ms = WaitMs();
        const timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
        const int ready = ppoll(fds, 2, ms < 0 ? nullptr : &wait, &signalState.waitMask);
        if (ready > 0 && (fds[1].revents & POLLIN)) DrainWakePipe();
        if (signalState.close || loop.closePosted) {
            Close();
            break;
        }
        bool input = ready > 0 && (fds[0].revents & POLLIN);
        const bool gone = ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL));
        if (signalState.size) {
            signalState.size = 0;
            input = true;
        }
        if (input) Deliver(MsgInput);
        if (gone) {
            Close();  // the terminal hung up: the keys it sent are taken, then the calculator ends
            break;
        }
        if (!loop.quit) DeliverDueTicks();
        if (!loop.quit && loop.paintPending.exchange(false)) Deliver(MsgPaint);
        if (!loop.quit && loop.raisePosted.exchange(false)) Deliver(MsgRaiseRequest);
    }
    Shut();
    return 0;
}

void Invalidate() {
    loop.paintPending = true;
    if (!OnLoopThread()) Wake();
}

void SetTimer(int id, int periodMs) {
    {
        std::lock_guard<std::mutex> guard(timers.lock);
        if (!timers.open) return;
        periodMs = std::max(periodMs, 1);
        timers.byId[id] = TextTimer{periodMs, Clock::now() + std::chrono::milliseconds(periodMs)};
    }
    if (!OnLoopThread()) Wake();
}

void KillTimer(int id) {
    std::lock_guard<std::mutex> guard(timers.lock);
    timers.byId.erase(id);
}

void Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The face draws on the loop's thread only: a repaint is a paint request.
void Repaint() {
    if (void (*paint)() = InstalledFace().repaint) paint();
    Invalidate();
}

// The destroy comes from the loop once the message in hand is handled: asked for inside one (the
// OFF key), it would otherwise run while that message's handler holds the machine's guard, which
// the destroy takes too.
void RequestClose() {
    if (loop.closeRequested.exchange(true)) return;
    loop.closePosted = true;
    Wake();
}

void IconChanged() {}

}  // namespace

// clang-format off
const WindowBackend TEXT_BACKEND = {
    Open,               // open
    Show,               // show
    RunLoop,            // runLoop
    Invalidate,         // invalidate
    SetTimer,           // setTimer
    KillTimer,          // killTimer
    Sleep,              // sleep
    Repaint,            // repaint
    RequestClose,       // requestClose
    MemoryClipboardSet, // clipboardSet
    MemoryClipboardGet, // clipboardGet
    IconChanged,        // iconChanged
};
// clang-format on

bool TextLoopOpen(int fd) {
    if (fd < 0) return false;
    loop.inputFd = fd;
    if (OpenBackend(TEXT_BACKEND, 1, false)) return true;
    loop.inputFd = -1;
    return false;
}
