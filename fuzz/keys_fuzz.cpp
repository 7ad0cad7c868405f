// Random key sequences through the window procedure, as a stylus gives them: every byte is the
// tap of one of the 40 keys, so the fuzzer reaches the prefixes, program mode, GTO, the service
// commands, runs and financial jobs. A run or job still going after a moment is stopped by a
// touch and a lift, as a person would; one that does not stop is a fault. After every key the
// machine satisfies its invariants.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"
#include "fuzz/invariants.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "run/runner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t MAX_KEYS = 256;
constexpr auto RUN_TIME = std::chrono::milliseconds(20);  // before a run is stopped
constexpr auto STOP_TIME = std::chrono::seconds(5);       // for a stopped run to end
int clearKey = -1;

bool Busy() { return BackgroundWorkerAlive() || calc.pauseActive; }

void Check(const char* where) {
    MachineAccess access;
    CheckMachineInvariants(where);
}

// Waits until no run, job or pause goes on; a pause passes on the virtual clock.
bool WaitIdle(Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (Busy()) {
        if (calc.pauseActive && HeadlessTimerArmed(PAUSE_TIMER)) {
            const int due = HeadlessNextTimerDue();
            HeadlessAdvance(due < 0 ? 0 : due);
            continue;
        }
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// A run or job left going is stopped as a person stops it: a touch held until a job has seen
// it, then the lift.
void Settle() {
    if (WaitIdle(RUN_TIME)) return;
    ScriptTouch(clearKey);
    const Clock::time_point end = Clock::now() + RUN_TIME;
    while (BackgroundWorkerAlive() && !calc.runActive && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ScriptLift();
    if (!WaitIdle(STOP_TIME)) FuzzFailure("a run or a job goes on after a touch and a lift");
}

// OFF (f CLx) closes the window, and a closed window takes no keys: it is opened again, as a
// person starts the calculator again.
void OpenWhenClosed() {
    if (HeadlessCloseRequested() && !ScriptOpen()) FuzzFailure("the window does not open again");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!ScriptOpen()) FuzzFailure("no headless window");
    clearKey = KeyIndexFromToken("CLx");
    if (clearKey < 0) FuzzFailure("no CLx key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OpenWhenClosed();
    {
        MachineAccess access;
        PlatformKillTimer(PAUSE_TIMER);
        PlatformKillTimer(BLINK_TIMER);
        access.ResetToDefaults();
    }
    for (size_t k = 0; k < size && k < MAX_KEYS; ++k) {
        ScriptTouch(data[k] % 40);
        ScriptLift();
        Check("key");
        Settle();
        Check("settled");
        OpenWhenClosed();
    }
    return 0;
}
