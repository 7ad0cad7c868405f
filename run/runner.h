// The job runner as the key functions see it: the interface of a long computation and the slot
// a key function puts it into, the flags that stop it, the timers of a run, the blink of
// "Running", the pause and the display hold. Nothing here takes the machine's guard or waits:
// every key function already runs with the guard held by the machine (machine/), whose worker
// takes a job from the slot, computes it without the guard and takes the guard to commit it.
// The machine lends the runner its side once, as it makes its guard (run/machine_wiring.h).
#pragma once

#include <memory>

constexpr int BLINK_TIMER = 100;
constexpr int PAUSE_TIMER = 102;
constexpr int HOLD_TIMER = 103;  // the end of a display hold

// A long computation in three parts. The key function that starts it makes its checks and
// copies the inputs into the job under the guard; Compute then runs without the guard on those
// inputs alone; Commit stores and shows the result under the guard again.
class BackgroundJob {
public:
    virtual ~BackgroundJob() = default;
    // Off the guard: reads only the job's own members and JobStopRequested, writes only the job.
    // A stop request ends it early, with what it has computed so far.
    virtual void Compute() = 0;
    // Under the guard: the result into the machine and onto the display.
    virtual void Commit() = 0;
};

// Runs the job; called by a key function with the guard held. Outside a program run (a key, or
// the line SST executes) the job goes into the worker's slot and computes on the worker while
// "Running" blinks and the window goes on; as a line of a run it computes in the line's place on
// the program worker, with the guard let go meanwhile. When the machine has no thread to give
// the job computes at once on the calling thread, without "Running".
void RunBackgroundJob(std::unique_ptr<BackgroundJob> job);

// R/S and the pause tick: runs the program from the current line on the worker. The caller
// holds the guard.
void StartProgramRun();
// The timer tick handed over by the machine (BLINK_TIMER, PAUSE_TIMER, HOLD_TIMER, any other
// id), with the guard held.
void BackgroundTimerTick(int id);
// True while the worker has a job or a program run to do, or does one; work still waiting for
// a script to wait for it is begun now.
bool BackgroundWorkerAlive();

// True while "Running" blinks, a run or a job going on (guard held). A face that speaks the
// display then says "Running" alone, once.
bool BlinkOwnsDisplay();
// What the display shows while "Running" blinks: "Running" or the blank, by the blink's phase,
// whatever the lines of a run have written into the display line; null when the display line
// shows itself (no blink, or a line of the run holds the display for its wait). Guard held.
const char16_t* BlinkText();

// True once the job in progress is asked to stop: a key is held, or a key was touched since
// the job began, however soon it was lifted again, or the work's deadline passed. Read by a
// job's Compute, off the guard.
bool JobStopRequested();
// The touch of a key (guard held): asks the job in progress, if any, to stop.
void NoteKeyTouch();

// A display hold: the text on the display stays for ms (the full mantissa after its key is
// lifted, a date shown under SST), then `end` (may be null) runs under the guard, from the hold
// timer's tick or at the next key. Called with the guard held, on the window thread.
void HoldDisplay(int ms, void (*end)());
// With the guard held: ends the hold now (its time is over or the window goes).
void EndDisplayHold();

// A wait of a key function with the guard held (the second a date stays on the display during a
// run). On the program worker the display is painted and the guard let go meanwhile; elsewhere
// the wait becomes a hold.
void WorkerSleep(int ms);
