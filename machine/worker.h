// The machine's one worker thread and the waits on it: financial jobs and program runs that the
// key functions put into its slot (run/runner.h), done while the display blinks "Running". For
// the machine's entry and the tests; a face waits through the entry (machine.h).
#pragma once

#include <chrono>

// True while the worker has a job or a program run to do, or does one, without beginning
// anything (BackgroundWorkerAlive of run/runner.h also begins work still waiting).
bool BackgroundWorkGiven();
// Work still waiting in the worker's slot is begun on the worker.
void BeginGivenWork();

// Scripts: the work a key gives stays in the worker's slot until the script waits for it with
// WaitForBackgroundIdleUntil, which does it on the waiting thread (a touch, BackgroundWorkerAlive
// and the other waits still begin it on the worker). A script that waits after each key so
// spares the handover to the worker and back, which costs more than an i solve.
void DoWorkWhenWaited(bool on);
// Waits until the worker has nothing to do. The caller must not hold the guard.
void WaitForBackgroundIdle();
// The same with a deadline of real time (time_point::max() for none): false when the worker is
// still busy at its end. Work the worker has not begun is done on the calling thread, and stops
// at the deadline as StopBackgroundWork would stop it.
bool WaitForBackgroundIdleUntil(std::chrono::steady_clock::time_point deadline);

// Waits until the financial job that a touch has stopped, or a program worker whose run was
// already stopped, has finished (a program still running is not waited for: the release stops
// it). The entry calls it at a key release, before it takes the guard, so that the released
// key's function never overlaps the worker that its touch interrupted.
void WaitForJobToFinish();

// Before a key, without the guard: waits until a display hold's time is over, so that a key
// pressed meanwhile acts after it, as when the hold was a wait.
void WaitForDisplayHold();
// WaitForDisplayHold, then EndDisplayHold under the guard: a hold ended as its time passes.
void FinishDisplayHold();

// Ends whatever runs as a tap would, without a key's function: the program run or the pause
// stops and the job in progress is asked to stop, leaving what such a stop leaves. The
// scripted driver's bound on a run; takes the guard itself.
void StopBackgroundWork();

// Tests: with refuse set the worker takes nothing, as when the system has no thread to give.
void RefuseWorkerThreads(bool refuse);
