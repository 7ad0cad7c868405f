// The machine's wiring of the job runner, included by machine/ alone (the layer check keeps it
// so): the side of the machine that the runner borrows, lent once as the machine makes its guard,
// and what the machine's worker and waits use of the runner's state.
#pragma once

#include <chrono>

#include "run/runner.h"

// The machine's side of the runner, all called with the guard held: the machine lends it once,
// as it makes its guard, before any key function can run. Until then jobs compute at once and
// no program run starts.
struct RunnerMachine {
    bool (*giveJob)(BackgroundJob* job);  // the worker takes the job; false when it has no thread
    void (*beginRun)();                   // a run from the current line starts on the worker
    // A job of a program line computes, with the guard let go meanwhile when on the run's thread.
    void (*computeInLine)(BackgroundJob& job);
    // A line's wait, with the guard let go; false when not on the run's thread.
    bool (*sleepInLine)(int ms);
    void (*workStarts)();   // a key starts a run or a job: the continuous save keeps the state
    void (*wake)();         // work still waiting in the worker's slot begins now
    bool (*workerAlive)();  // as BackgroundWorkerAlive
};
// The machine's side is kept by reference: it lives as long as the process.
void LendRunnerTheMachine(const RunnerMachine& machine);

// Compute inside the machine's off-guard scope (the clamp flag of the computing thread's own).
void ComputeOffGuard(BackgroundJob& job);
// Commit under the guard, and the job no longer in progress.
void CommitJob(BackgroundJob& job);

// "Running" shown and blinking (guard held); and stopped.
void StartBlink();
void StopBlink();

// The job in progress, if any, is asked to stop (the end of the process).
void AskJobToStop();
// What a stop from outside does, with the guard held: the job in progress is asked to stop, a
// pause or a run ends, leaving what such a stop leaves.
void StopWorkUnderGuard();

// Work that a waiting script does itself ends at a deadline of real time: set before it begins
// (time_point::max() for none) and cleared after. WorkDeadlinePassed tells whether it went on
// past it; PastWorkDeadline is the look of a job's poll and of a run between two lines.
void SetWorkDeadline(std::chrono::steady_clock::time_point deadline);
void ClearWorkDeadline();
bool WorkDeadlinePassed();
bool PastWorkDeadline();

// The end of a hold still pending, read without the guard by the machine's wait before a key;
// false when no hold is pending.
bool DisplayHoldDeadline(std::chrono::steady_clock::time_point& deadline);

// Set by the machine's run loop, guard held, while a line of the run waits with the guard let
// go: the faces then show the display line, not the blink.
void SetLineHeld(bool held);
