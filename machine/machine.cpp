// The machine's entry: the touch, the release and the tap of a key by index, the timer ticks and
// the guarded access, each with the waits that belong to it, written once for every face.
#include "machine/machine.h"

#include <atomic>
#include <mutex>

#include "dispatch/keyboard.h"
#include "dispatch/machine_wiring.h"
#include "engine/calc_state.h"
#include "engine/error_meanings.h"
#include "engine/keys.h"
#include "finance/tvm.h"
#include "machine/autosave.h"
#include "machine/guard.h"
#include "machine/history.h"
#include "machine/worker.h"
#include "program/program_memory.h"
#include "run/machine_wiring.h"
#include "run/runner.h"
#include "store/machine_wiring.h"
#include "store/state_file.h"

namespace {

MachineFace face = {};

// How often this entry has taken the guard, counted under it: a script's look after a release
// (MachineQuietSinceRelease) holds only while nothing has taken the guard since. Only the guard's
// holder changes it, so a load and a store count without a locked instruction; the atomic lets a
// script read it without the guard. The worker takes the guard only for work it was given, which
// a quiet release leaves none of.
std::atomic<unsigned long> guardTakes{0};

void CountGuardTake() {
    guardTakes.store(guardTakes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The guard as this entry takes it for a key, a tick or a command: each take counted.
class EntryGuard {
public:
    EntryGuard() : hold_(CalcLock()) { CountGuardTake(); }

private:
    std::lock_guard<CalcMutex> hold_;
};

// What the last release on this thread left, read by the same thread right after it.
struct ReleaseLook {
    bool quiet = false;       // nothing ran, paused, was given to the worker or held the display
    unsigned long takes = 0;  // guardTakes when it was taken
    const ErrorMeaning* failure = nullptr;  // the error shown when it is a failure
};
thread_local ReleaseLook releaseLook;

// The last release on this thread left nothing running and nothing has taken the guard through
// this entry since: then nothing has been given to the worker either.
bool QuietSinceRelease() {
    return releaseLook.quiet && releaseLook.takes == guardTakes.load(std::memory_order_relaxed);
}

void Changed() {
    if (face.changed) face.changed();
}

// Work given to the worker and not yet begun counts: a script does it when it waits.
bool RunningUnderGuard() { return calc.runActive || calc.pauseActive || BackgroundWorkGiven(); }

// The key under the touch on the face screen; on another screen the face gets the touch.
int FaceKey(int key) {
    const bool onFace = calc.screen == FaceScreen;
    if (onFace && key >= 0 && key < KEY_COUNT) return key;
    calc.keyDown = 0;
    if (!onFace && key >= 0 && key < KEY_COUNT && face.offFaceTouch) face.offFaceTouch(key);
    return NO_KEY;
}

}  // namespace

void MachineSetFace(const MachineFace& hooks) {
    EntryGuard guard;
    face = hooks;
    SetFaceCommands({hooks.toggleRegisterScreen, hooks.followRotation, hooks.followBrightness});
    SetResetFollower(hooks.afterReset);
    LendKeyFunctionsToPrograms();
}

bool MachineTouchFound(const std::function<int()>& find) {
    // A key pressed while the display holds a text (the full mantissa) acts after the hold.
    WaitForDisplayHold();
    EntryGuard guard;
    AutosaveNoteChange();
    const bool busy = RunningUnderGuard();
    const int key = find();
    if (key >= 0 && key < KEY_COUNT) {
        HistoryKeyTouched(key, busy);
        KeyTouch(key);  // the key is held down; the touch action runs outside program mode
    }
    Changed();
    return key >= 0 && key < KEY_COUNT;
}

bool MachineTouch(int key) {
    return MachineTouchFound([key] { return FaceKey(key); });
}

void MachineRelease() {
    // The touch has stopped a financial job through keyDown; its worker finishes storing its
    // result before the released key runs. The worker needs the guard for that, so the wait
    // comes first, and then the display hold's. With nothing given to the worker there is no
    // job to wait for (and one look at the worker costs less than the wait's two).
    if (BackgroundWorkGiven()) WaitForJobToFinish();
    WaitForDisplayHold();
    EntryGuard guard;
    AutosaveNoteChange();
    // The key pressed is the key released.
    if (const int key = HeldKey(); key != NO_KEY)
        KeyRelease(key);  // clears keyDown before the key's function runs
    const bool running = RunningUnderGuard();
    HistoryKeyReleased(running);
    Changed();
    std::chrono::steady_clock::time_point holdEnd;
    releaseLook.quiet = !running && !DisplayHoldDeadline(holdEnd);
    const ErrorMeaning* error = releaseLook.quiet ? ShownError() : nullptr;
    releaseLook.failure = error && error->failure ? error : nullptr;
    releaseLook.takes = guardTakes.load(std::memory_order_relaxed);
}

bool MachineQuietSinceRelease(const ErrorMeaning*& failure) {
    if (!QuietSinceRelease()) return false;
    failure = releaseLook.failure;
    return true;
}

void MachineTap(int key) {
    if (MachineTouch(key)) MachineRelease();
}

void MachineTick(int timerId) {
    if (timerId == AUTOSAVE_TIMER) {
        AutosaveTick();  // the state's bytes under the guard, the file written without it
        EntryGuard guard;
        // The title tells when the state cannot be saved. Not while something runs: the display
        // then shows only what the blink writes, and nothing is saved.
        if (!RunningUnderGuard()) Changed();
        return;
    }
    EntryGuard guard;
    AutosaveNoteChange();
    BackgroundTimerTick(timerId);
    HistoryRunCheck(RunningUnderGuard());
    Changed();
}

UndoAnswer MachineUndo() {
    EntryGuard guard;
    AutosaveNoteChange();
    const UndoAnswer answer = HistoryUndo(false);
    Changed();
    return answer;
}

UndoAnswer MachineRedo() {
    EntryGuard guard;
    AutosaveNoteChange();
    const UndoAnswer answer = HistoryUndo(true);
    Changed();
    return answer;
}

void MachineFinishHold() {
    // Most keys begin no hold: then there is nothing to end, and the guard is not taken.
    std::chrono::steady_clock::time_point holdEnd;
    // A hold begun after a quiet release would have taken the guard through this entry, so the
    // worker's take of it here need not be counted.
    if (DisplayHoldDeadline(holdEnd)) FinishDisplayHold();
}

void MachineStop() {
    StopBackgroundWork();
    EntryGuard guard;
    Changed();
}

bool MachineRunning() {
    MachineAccess access;
    return RunningUnderGuard();
}

bool MachineWorkerBusy() { return BackgroundWorkGiven(); }

bool MachineWaitForWorker(std::chrono::steady_clock::time_point deadline) {
    return WaitForBackgroundIdleUntil(deadline);
}

void MachineDoWorkWhenWaited(bool on) { DoWorkWhenWaited(on); }

bool MachineBusy() {
    MachineAccess access;
    return RunningUnderGuard() || calc.keyDown;
}

// Whoever looks at the machine sees the work it was given under way.
MachineAccess::MachineAccess() {
    CalcLock().lock();
    // Right after a quiet release there is no work to begin, and the worker is not asked.
    const bool nothingGiven = QuietSinceRelease();
    CountGuardTake();
    if (!nothingGiven) BeginGivenWork();
}

MachineAccess::~MachineAccess() { CalcLock().unlock(); }
bool MachineAccess::Running() const { return RunningUnderGuard(); }
bool MachineAccess::Busy() const { return RunningUnderGuard() || calc.keyDown; }

void MachineAccess::ResetToDefaults() {
    calc.runActive = 0;
    calc.pauseActive = 0;
    calc.keyDown = 0;
    calc.blinkShown = 0;
    ResetMachineState();
    ClearFinancialRegisters();
    calc.liftState = LiftEnabled;
    calc.overflowFlag = 0;
    calc.display = DisplayLine{};
    calc.sstSaveArea = DisplayLine{};
    calc.entryDigitCount = 0;
    calc.entryPointPos = -1;
    calc.gotoLine = 0;
    calc.jumpLine = -1;
    ShowX();
    FinishOperation(LiftEnabled);
}

bool MachineGuardFree() {
    std::unique_lock<CalcMutex> guard(CalcLock(), std::try_to_lock);
    if (guard.owns_lock()) CountGuardTake();
    return guard.owns_lock();
}
