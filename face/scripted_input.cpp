// Scripted keys on the headless window. The touch and the lift of a key go by its index through
// the window procedure, as the keyboard's keys do, to the machine's entry; waiting for a run
// lets real time pass for workers and virtual time for the pause timer.
#include "face/scripted_input.h"

#include <chrono>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/error_meanings.h"
#include "engine/text.h"
#include "face/window.h"
#include "finance/tvm.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "run/runner.h"

bool ScriptOpen(bool writeLoadedState) {
    {
        // The financial registers survive a failed load on purpose; a script starts from zero.
        MachineAccess access;
        ClearFinancialRegisters();
    }
    MachineDoWorkWhenWaited(true);  // a script waits for every key's work (ScriptWaitIdle)
    FaceOptions options;
    options.headless = true;
    options.writeLoadedState = writeLoadedState;
    return FaceStartup(options);
}

void ScriptTouch(int keyIndex) { HeadlessSend(MsgKeyDown, keyIndex, 0, 0); }

// A display hold that the lift began (the full mantissa) passes on the virtual clock.
void ScriptLift() {
    HeadlessSend(MsgKeyUp, 0, 0, 0);
    MachineFinishHold();
}

bool ScriptWaitIdle(int maxRunMs) {
    // A release that left nothing running needs no look at the worker.
    const ErrorMeaning* failure = nullptr;
    if (MachineQuietSinceRelease(failure)) return true;
    // The clock is read only once there is something to wait for: most keys start no run.
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    bool waiting = false;
    bool stopped = false;
    for (;;) {
        if (MachineWorkerBusy()) {
            if (!waiting) start = Clock::now();
            waiting = true;
            // A program run, a solve, AMORT or SL alike is stopped once it has gone on too long.
            if (!stopped && !MachineWaitForWorker(start + std::chrono::milliseconds(maxRunMs))) {
                MachineStop();
                stopped = true;
            }
            if (stopped) MachineWaitForWorker(Clock::time_point::max());
            continue;
        }
        if (calc.pauseActive && HeadlessTimerArmed(PAUSE_TIMER)) {
            int due = HeadlessNextTimerDue();
            HeadlessAdvance(due < 0 ? 0 : due);
            continue;
        }
        return !stopped;
    }
}

std::string ScriptDisplayText() {
    MachineAccess access;
    std::string text = Utf16ToUtf8(calc.display.mantissaText);
    std::string exponent = Utf16ToUtf8(calc.display.exponentText);
    if (!exponent.empty()) text += " " + exponent;
    return text;
}

bool ScriptProgramMode() {
    MachineAccess access;
    return calc.programMode;
}

const ErrorMeaning* ScriptFailureShown() {
    // Right after a release that left nothing running, the error it left is known already.
    const ErrorMeaning* failure = nullptr;
    if (MachineQuietSinceRelease(failure)) return failure;
    MachineAccess access;
    const ErrorMeaning* error = ShownError();
    return error && error->failure ? error : nullptr;
}

double ScriptX() {
    MachineAccess access;

    if (calc.entryState == Entering) TerminateEntry(false);
    return calc.X;
}
