// The headless window, for tests and batch mode. Implemented: messages delivered synchronously
// on the calling thread, which plays the window thread; timers by id on a virtual clock that
// only HeadlessAdvance moves through ticks (waits move it without ticks); invalidation as a
// paint after the message at hand; the close request; the in-memory clipboard.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/backend.h"

namespace {

struct VirtualTimer {
    int periodMs;
    int64_t dueMs;   // virtual time of the next tick
    uint64_t order;  // when it was started: ticks due at the same time come in this order
};

struct VirtualClock {
    std::mutex lock;  // guards the clock and the timers, never held across a message
    int64_t ms = 0;
    uint64_t timersStarted = 0;
    std::map<int, VirtualTimer> timers;
};
VirtualClock virtualClock;

// After the destroy message no timer ticks.
void DropTimers() {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    virtualClock.timers.clear();
}

bool Open(int, bool) {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    virtualClock.ms = 0;
    virtualClock.timersStarted = 0;
    virtualClock.timers.clear();
    InlineOpen(DropTimers);
    return true;
}

void Show() { InlineDeliver(MsgPaint, 0, 0, 0); }
int RunLoop() { return 0; }

void SetTimer(int id, int periodMs) {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    if (InlineDestroyed()) return;
    periodMs = std::max(periodMs, 1);
    virtualClock.timers[id] =
        VirtualTimer{periodMs, virtualClock.ms + periodMs, ++virtualClock.timersStarted};
}

void KillTimer(int id) {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    virtualClock.timers.erase(id);
}

void Sleep(int ms) {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    virtualClock.ms += std::max(ms, 0);
}

void Repaint() {
    if (void (*paint)() = InstalledFace().repaint) paint();
}

void IconChanged() {}

// The timer whose tick comes first, or timers.end().
std::map<int, VirtualTimer>::iterator FirstDue() {
    return std::min_element(virtualClock.timers.begin(), virtualClock.timers.end(),
                            [](const auto& a, const auto& b) {
                                const VirtualTimer &first = a.second, &second = b.second;
                                return first.dueMs != second.dueMs ? first.dueMs < second.dueMs
                                                                   : first.order < second.order;
                            });
}

}  // namespace

// clang-format off
const WindowBackend HEADLESS_BACKEND = {
    Open,               // open
    Show,               // show
    RunLoop,            // runLoop
    InlineInvalidate,   // invalidate
    SetTimer,           // setTimer
    KillTimer,          // killTimer
    Sleep,              // sleep
    Repaint,            // repaint
    InlineRequestClose, // requestClose
    MemoryClipboardSet, // clipboardSet
    MemoryClipboardGet, // clipboardGet
    IconChanged,        // iconChanged
};
// clang-format on

void HeadlessSend(int code, int x, int y, int timerId) {
    if (!InlineMessageInHand()) InlineFlushPaint();
    InlineDeliver(code, x, y, timerId);
}

// Each tick is taken from the timers under the lock and delivered without it, so that the
// window procedure may start and stop timers; a timer stopped meanwhile does not tick. A tick
// that a wait already passed by is delivered at once.
void HeadlessAdvance(int ms) {
    if (!InlineMessageInHand()) InlineFlushPaint();
    int64_t target;
    {
        std::lock_guard<std::mutex> guard(virtualClock.lock);
        target = virtualClock.ms + std::max(ms, 0);
    }
    for (;;) {
        int id;
        {
            std::lock_guard<std::mutex> guard(virtualClock.lock);
            auto first = FirstDue();
            if (first == virtualClock.timers.end() || first->second.dueMs > target) {
                virtualClock.ms = std::max(virtualClock.ms, target);
                return;
            }
            virtualClock.ms = std::max(virtualClock.ms, first->second.dueMs);
            first->second.dueMs += first->second.periodMs;
            id = first->first;
        }
        InlineDeliver(MsgTimer, 0, 0, id);
    }
}

int HeadlessNextTimerDue() {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    auto first = FirstDue();
    if (first == virtualClock.timers.end()) return -1;
    return static_cast<int>(std::clamp<int64_t>(first->second.dueMs - virtualClock.ms, 0, INT_MAX));
}

bool HeadlessTimerArmed(int id) {
    std::lock_guard<std::mutex> guard(virtualClock.lock);
    return virtualClock.timers.count(id) != 0;
}

bool HeadlessCloseRequested() { return InlineCloseRequested(); }
