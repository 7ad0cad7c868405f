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
#include "machine/guard.h"
#include "machine/history.h"
#include "platform/platform.h"
#include "run/runner.h"
#include "store/state_file.h"
#include "store/tape_file.h"

namespace {

// Ticks that may see a state still changing before it is saved all the same: a second.
constexpr int LONGEST_UNSAVED_TICKS = 1000 / AUTOSAVE_PERIOD_MS;

// What the continuous save knows; on the window thread, but for startImage, which a key
// function writes under the guard.
struct Autosave {
    bool registered = false;  // the atexit save, registered once
    bool started = false;
    bool timerArmed = false;
    std::vector<uint8_t> lastSeen;  // the state's bytes at the previous tick
    int unsavedTicks = 0;           // ticks that have seen the state unsaved since the last save
    std::string shownProblem;       // what the title tells now
    std::string shownError;         // and the error message shown with its meaning
    // The state as it was when a key started the run or the job going on: saved while it goes
    // on, so that nothing keyed before it waits for its end. Empty once saved, and outside a run.
    std::vector<uint8_t> startImage;
};
Autosave autosave;

void ArmTimer() {
    if (autosave.timerArmed) return;
    autosave.timerArmed = true;
    PlatformSetTimer(AUTOSAVE_TIMER, AUTOSAVE_PERIOD_MS);
}

void DisarmTimer() {
    autosave.timerArmed = false;
    autosave.unsavedTicks = 0;
    PlatformKillTimer(AUTOSAVE_TIMER);
}

void ShowTitle() {
    std::string title =
        autosave.shownProblem.empty() ? "Velloran" : "Velloran: " + autosave.shownProblem;
    if (!autosave.shownError.empty()) title += " - " + autosave.shownError;
    WindowSetTitle(title);
}

// The title tells why the state is not saved, and is plain again once it is.
void ShowSaveProblem(bool always = false) {
    const std::string problem = StateSaveProblem();
    if (problem == autosave.shownProblem && !always) return;
    autosave.shownProblem = problem;
    ShowTitle();
}

void SaveAtExit() {
    if (autosave.started) SaveStateIfChanged();
}

}  // namespace

void AutosaveWorkStarts() {
    if (!autosave.started) return;
    autosave.startImage = StateImage();
    ArmTimer();
}

void StartAutosave() {
    if (!autosave.registered) {
        autosave.registered = true;
        std::atexit(SaveAtExit);
    }
    autosave.started = true;
    autosave.timerArmed = false;
    autosave.lastSeen.clear();
    autosave.startImage.clear();
    autosave.unsavedTicks = 0;
    autosave.shownProblem.clear();
    ShowSaveProblem(true);
}

void ShowErrorInTitle(const std::string& note) {
    if (note == autosave.shownError) return;
    autosave.shownError = note;
    ShowTitle();
}

void StopAutosave() {
    if (autosave.started && autosave.timerArmed) DisarmTimer();
    autosave.started = false;
}

void AutosaveNoteChange() {
    if (autosave.started) ArmTimer();
}

void AutosaveTick() {
    if (!autosave.started) {
        PlatformKillTimer(AUTOSAVE_TIMER);
        return;
    }
    std::vector<uint8_t> image;
    bool working;
    {
        std::lock_guard<CalcMutex> guard(CalcLock());
        // A run or a job is saved when it has ended, and meanwhile the state it began on; a held
        // key has not acted yet.
        working = calc.runActive || calc.pauseActive || calc.keyDown || BackgroundWorkerAlive();
        if (working) {
            image.swap(autosave.startImage);
        } else {
            autosave.startImage.clear();
            image = StateImage();
        }
    }
    if (working) {
        // Keyed before the run began: saved at once, the timer going on until the end.
        if (!image.empty() && StateSavesPossible() && !IsSavedStateImage(image)) {
            WriteStateImage(image);
            ShowSaveProblem();
        }
        return;
    }
    if (!StateSavesPossible() || IsSavedStateImage(image)) {
        SaveTapeIfChanged();
        DisarmTimer();
        return;
    }
    const bool settled = image == autosave.lastSeen;
    autosave.lastSeen = image;
    if (!settled && ++autosave.unsavedTicks < LONGEST_UNSAVED_TICKS) return;
    const bool saved = WriteStateImage(image);
    if (saved) SaveTapeIfChanged();  // the tape beside the state, as the state was saved
    ShowSaveProblem();
    // A save that failed is tried again after the next change, not at every tick.
    if (!saved) {
        DisarmTimer();
        return;
    }
    autosave.unsavedTicks = 0;
}

bool SaveStateIfChanged() {
    // The process may be ending inside Xlib's error handler, which holds the display's lock: a
    // wait for CalcLock there could meet a thread that holds CalcLock and wants the display.
    // So the lock is only tried, for a moment, before the state is given up. A running program
    // hands it over between two lines, as to any waiter.
    std::unique_lock<CalcMutex> guard(CalcLock(), std::chrono::seconds(1));
    if (!guard.owns_lock()) return false;
    const std::vector<uint8_t> image = StateImage();
    std::vector<std::string> tape;
    const bool tapeChanged = TapeToSave(tape);
    guard.unlock();
    if (!StateSavesPossible()) return false;
    const bool saved = IsSavedStateImage(image) || WriteStateImage(image);
    if (tapeChanged) WriteTapeFile(tape);
    return saved;
}
