// Scripted taps on the headless window. The touch and the lift go through the window procedure
// like any stylus message; waiting for a run lets real time pass for workers and virtual time
// for the pause timer.
#include "face/scripted_input.h"

#include <chrono>
#include <thread>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/error_meanings.h"
#include "engine/text.h"
#include "face/window.h"
#include "finance/tvm.h"
#include "platform/platform.h"
#include "program/background.h"

bool ScriptOpen() {
    {
        // The financial registers survive a failed load on purpose; a script starts from zero.
        std::lock_guard<CalcMutex> guard(CalcLock());
        ClearFinancialRegisters();
    }
    FaceOptions options;
    options.headless = true;
    return FaceStartup(options);
}

void ScriptTouch(int keyIndex) {
    int x = 0, y = 0;
    {
        std::lock_guard<CalcMutex> guard(CalcLock());
        KeyCenter(keyIndex, x, y);
    }
    HeadlessSend(MsgStylusDown, x, y, 0);
}

// A display hold that the lift began (the full mantissa) passes on the virtual clock.
void ScriptLift() {
    HeadlessSend(MsgStylusUp, 0, 0, 0);
    FinishDisplayHold();
}

bool ScriptWaitIdle(int maxRunMs) {
    // The clock is read only once there is something to wait for: most keys start no run.
    std::chrono::steady_clock::time_point start{};
    bool waiting = false;
    bool stopped = false;
    for (;;) {
        if (BackgroundWorkerAlive()) {
            if (!waiting) start = std::chrono::steady_clock::now();
            waiting = true;
            auto elapsed = std::chrono::steady_clock::now() - start;
            if (!stopped && elapsed > std::chrono::milliseconds(maxRunMs)) {
                StopBackgroundWork();  // a program run, a solve, AMORT or SL alike
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    std::lock_guard<CalcMutex> guard(CalcLock());
    std::string text = Utf16ToUtf8(calc.display.mantissaText);
    std::string exponent = Utf16ToUtf8(calc.display.exponentText);
    if (!exponent.empty()) text += " " + exponent;
    return text;
}

bool ScriptProgramMode() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    return calc.programMode;
}

const ErrorMeaning* ScriptFailureShown() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    const ErrorMeaning* error = ShownError();
    return error && error->failure ? error : nullptr;
}

double ScriptX() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    if (calc.entryState == Entering) TerminateEntry(false);
    return calc.X;
}
