// The requests to end that come as signals (SIGTERM from the session, SIGINT from a terminal,
// SIGHUP when the terminal goes away): the handler only raises a flag, which the window's loop
// reads, so that the calculator saves and closes on its own thread as when its window is closed.
#include <signal.h>

#include <atomic>

#include "platform/platform.h"

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

void OnTerminationSignal(int) { requested.store(true); }

}  // namespace

void CatchTerminationSignals() {
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool TerminationRequested() { return requested.load(); }
