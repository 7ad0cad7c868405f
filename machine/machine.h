// The one entry to the machine. Every face (the window, batch mode, the terminal, the web page)
// and every test reaches the calculator through these calls, by key index; only this entry and
// the worker behind it take the machine's guard, and only this entry waits (out a display hold,
// for a job that a touch stopped, for a run to end).
//
// How a face uses it:
//   - At its start it installs all its hooks once with MachineSetFace: `changed` runs under the
//     guard after every key and tick (the window marks its surface to be painted, the terminal
//     draws); `offFaceTouch` gets a key touched while an information screen is up; the others
//     are the face's commands and follow-ups (g RCL, after a turn, a brightness step, a reset).
//   - A key of the face, the keyboard or a script is handed over by index (0 to KEY_COUNT - 1,
//     as engine/keys.h numbers them): MachineTouch, later MachineRelease; or MachineTap for both
//     at once. Only real pointer input is hit-tested, by the face, against its own geometry, and
//     then handed over by index the same way (MachineTouchFound when the face itself handles a
//     point that is no key).
//   - The window's timer ticks go to MachineTick.
//   - A script (batch mode, the tests) waits after a key with MachineWaitForWorker, which does
//     the key's job or run on the waiting thread when MachineDoWorkWhenWaited is on, and stops
//     it at its deadline; MachineStop ends a run as a tap would.

//   - To read the state for painting, or to change it outside a key (a command, a load), the
//     face holds a MachineAccess for the shortest time it can; never across a wait or a call of
//     this entry. MachineRunning and MachineBusy say whether a run goes on.
#pragma once

#include <chrono>
#include <functional>

#include "engine/keys.h"  // NO_KEY

struct ErrorMeaning;

// What a face lends the machine, installed once at the face's start (a later call replaces it):
// every hook of a face in one place. All run under the guard; any may be null.
struct MachineFace {
    void (*changed)();               // the state may have changed: paint when next drawing
    void (*offFaceTouch)(int key);   // a key touched while an information screen is shown
    void (*toggleRegisterScreen)();  // g RCL: the register windows, drawn by the face
    void (*followRotation)();        // after 12 RCL g f turned the face
    void (*followBrightness)();      // after 12 RCL g + or - changed the brightness
    void (*afterReset)();            // after 12 RCL g CLx reset the calculator
};
// Installs the face's hooks and wires the machine for it: the dispatch gets the face's commands,
// the reset its follower, and program lines the key functions they replay.
void MachineSetFace(const MachineFace& face);

// The touch of a key: after a display hold's time has passed (a key pressed meanwhile acts
// after it), under the guard, the key goes down and its touch action runs. Answers false when
// no key went down (an information screen was up, or the index is no key).
bool MachineTouch(int key);
// A touch that the face places itself: after the display hold, under the guard, `find` answers
// the key under the touch or NO_KEY when the face has handled it (a mark of an information
// screen, a point beside the keys).
bool MachineTouchFound(const std::function<int()>& find);
// The release of the key that is down (nothing when none is): first the job that its touch
// stopped has stored its result and the display hold has passed, then the key's function runs.
void MachineRelease();
// For a script that looks right after its key's release without taking the guard again: true
// when the last release on this thread left nothing running (no program run, pause, job given to
// the worker, nor display hold) and nothing has taken the guard through this entry since; failure
// is then the error the release left shown when it is a failure ("Error 0" to "Error 8"), or
// nullptr. False otherwise: the script then looks under the guard.
bool MachineQuietSinceRelease(const ErrorMeaning*& failure);
// A touch and its release at once.
void MachineTap(int key);
// A timer tick of the window: the autosave, the blink of a run, the pause, a display hold's end.
void MachineTick(int timerId);
// A display hold still going on is ended once its time has passed (on the headless window's
// virtual clock: at once).
void MachineFinishHold();
// Ends a program run, a pause or a job as a tap would, without a key's function.
void MachineStop();
// A program run, a pause or a job goes on.
bool MachineRunning();
// The worker has a job or a program run to do, or does one (a pause is none).
bool MachineWorkerBusy();
// Waits until the worker has done what it was given, at the latest until deadline (real time;
// time_point::max() for none): false when it is still busy then. Work it has not begun is done
// on the waiting thread, and stops at the deadline as MachineStop would stop it.
bool MachineWaitForWorker(std::chrono::steady_clock::time_point deadline);
// Scripts that wait after each key: the work a key gives is left for that wait to do (a touch,
// MachineRunning, MachineBusy or a MachineAccess begin it on the worker). The window and the
// terminal, which never wait so, leave it off.

void MachineDoWorkWhenWaited(bool on);

// MachineRunning, or a key is held down.
bool MachineBusy();
// Whether the guard could be taken at this moment (it is taken and let go again): for the tests
// that show a job computing without it.
bool MachineGuardFree();

// The machine's guard held for as long as the object lives: the state may be read and changed.
// Not to be held across a call of the entry above or a wait; never taken twice on a thread.
class MachineAccess {
public:
    MachineAccess();
    ~MachineAccess();
    MachineAccess(const MachineAccess&) = delete;
    MachineAccess& operator=(const MachineAccess&) = delete;
    // The same as MachineRunning and MachineBusy, for a holder of the guard.
    bool Running() const;
    bool Busy() const;
    // The machine as a fresh start with no state file leaves it, nothing kept: the default
    // settings and working fields, a cleared stack, registers, financial registers and
    // program, nothing running, X shown. For the tests and the fuzz targets, which start every
    // case from it; the calculator's own reset (12 RCL g CLx) keeps n, i, PV, PMT and FV.
    void ResetToDefaults();
};

// Runs f with the guard held and answers what it answers.
template <typename F>
decltype(auto) WithMachine(F&& f) {
    MachineAccess access;
    return f();
}
