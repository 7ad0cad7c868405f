// Delivery on the caller's thread, shared by the window backends that have no loop of their own
// (the headless window and the web page): nested messages are counted, a close asked for inside
// a message is carried out right after it, and invalidations become one MsgPaint once no message
// is in hand. Only one backend is open at a time, so they share one such state.
#include <atomic>

#include "platform/backend.h"

namespace {

struct InlineWindow {
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> paintPending{false};
    // A close requested while a message was being handled: its destroy message follows that one.
    std::atomic<bool> destroyDue{false};
    void (*afterDestroy)() = nullptr;
};
InlineWindow inlineWindow;
thread_local int messagesInHand = 0;  // messages this thread is handling, nested ones counted

void Destroy() {
    ++messagesInHand;
    DeliverMessage(MsgDestroy, 0, 0, 0);
    --messagesInHand;
    inlineWindow.destroyed = true;
    inlineWindow.paintPending = false;
    if (inlineWindow.afterDestroy) inlineWindow.afterDestroy();
}

}  // namespace

void InlineOpen(void (*destroyed_)()) {
    inlineWindow.afterDestroy = destroyed_;
    inlineWindow.closeRequested = false;
    inlineWindow.destroyDue = false;
    inlineWindow.destroyed = false;
    inlineWindow.paintPending = false;
}

void InlineDeliver(int code, int x, int y, int timerId) {
    if (inlineWindow.destroyed) return;
    ++messagesInHand;
    DeliverMessage(code, x, y, timerId);
    --messagesInHand;
    if (messagesInHand == 0 && inlineWindow.destroyDue.exchange(false)) Destroy();
    if (messagesInHand == 0) InlineFlushPaint();
}

void InlineFlushPaint() {
    // A plain read first: most messages leave nothing to paint, and it costs less than the swap.
    while (inlineWindow.paintPending.load() && inlineWindow.paintPending.exchange(false) &&
           !inlineWindow.destroyed) {
        ++messagesInHand;
        DeliverMessage(MsgPaint, 0, 0, 0);
        --messagesInHand;
    }
}

void InlineInvalidate() { inlineWindow.paintPending = true; }

// The destroy message is the window's last: no paint follows it, even one it asked for. Asked
// for inside a message (the OFF key), whose handler holds the machine's guard, it follows that
// message.
void InlineRequestClose() {
    if (inlineWindow.closeRequested.exchange(true)) return;
    if (messagesInHand > 0) {
        inlineWindow.destroyDue = true;
        return;
    }
    Destroy();
}

bool InlineMessageInHand() { return messagesInHand > 0; }
bool InlineCloseRequested() { return inlineWindow.closeRequested; }
bool InlineDestroyed() { return inlineWindow.destroyed; }
