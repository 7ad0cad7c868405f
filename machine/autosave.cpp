// Continuous saving: a timer that runs only while the state may be unsaved, the atexit save,
// and the window title that tells why the state is not saved.
#include "machine/autosave.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "platform/platform.h"
#include "program/background.h"
#include "store/state_file.h"

namespace {

// Ticks that may see a state still changing before it is saved all the same: a second.
constexpr int LONGEST_UNSAVED_TICKS = 1000 / AUTOSAVE_PERIOD_MS;

// All on the window thread.
bool started = false;
bool timerArmed = false;
std::vector<uint8_t> lastSeen;  // the state's bytes at the previous tick
int unsavedTicks = 0;           // ticks that have seen the state unsaved since the last save
std::string shownProblem;       // what the title tells now

void ArmTimer() {
    if (timerArmed) return;
    timerArmed = true;
    PlatformSetTimer(AUTOSAVE_TIMER, AUTOSAVE_PERIOD_MS);
}

void DisarmTimer() {
    timerArmed = false;
    unsavedTicks = 0;
    PlatformKillTimer(AUTOSAVE_TIMER);
}

// The title tells why the state is not saved, and is plain again once it is.
void ShowSaveProblem(bool always = false) {
    const std::string problem = StateSaveProblem();
    if (problem == shownProblem && !always) return;
    shownProblem = problem;
    WindowSetTitle(problem.empty() ? "Velloran" : "Velloran: " + problem);
}

void SaveAtExit() {
    if (started) SaveStateIfChanged();
}

}  // namespace

void StartAutosave() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(SaveAtExit);
    }
    started = true;
    timerArmed = false;
    lastSeen.clear();
    unsavedTicks = 0;
    shownProblem.clear();
    ShowSaveProblem(true);
}

void StopAutosave() {
    if (started && timerArmed) DisarmTimer();
    started = false;
}

void AutosaveNoteChange() {
    if (started) ArmTimer();
}

void AutosaveTick() {
    if (!started) {
        PlatformKillTimer(AUTOSAVE_TIMER);
        return;
    }
    std::vector<uint8_t> image;
    {
        std::lock_guard<CalcMutex> guard(CalcLock());
        // A run or a job is saved when it has ended; a held key has not acted yet.
        if (calc.runActive || calc.pauseActive || calc.keyDown || BackgroundWorkerAlive()) return;
        image = StateImage();
    }
    if (!StateSavesPossible() || IsSavedStateImage(image)) {
        DisarmTimer();
        return;
    }
    const bool settled = image == lastSeen;
    lastSeen = image;
    if (!settled && ++unsavedTicks < LONGEST_UNSAVED_TICKS) return;
    const bool saved = WriteStateImage(image);
    ShowSaveProblem();
    // A save that failed is tried again after the next change, not at every tick.
    if (!saved) {
        DisarmTimer();
        return;
    }
    unsavedTicks = 0;
}

bool SaveStateIfChanged() {
    // The process may be ending inside Xlib's error handler, which holds the display's lock: a
    // wait for CalcLock there could meet a thread that holds CalcLock and wants the display.
    // So the lock is only tried, for a moment, before the state is given up. A running program
    // hands it over between two lines, as to any waiter.
    std::unique_lock<CalcMutex> guard(CalcLock(), std::chrono::seconds(1));
    if (!guard.owns_lock()) return false;
    const std::vector<uint8_t> image = StateImage();
    guard.unlock();
    if (!StateSavesPossible()) return false;
    return IsSavedStateImage(image) || WriteStateImage(image);
}
