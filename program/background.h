// Background runs: financial jobs and program runs on a worker thread while the display blinks
// "Running"; the blink and pause timers; the hand-over of CalcLock between a worker's steps.
#pragma once

constexpr int BLINK_TIMER = 100;
constexpr int PAUSE_TIMER = 102;

// Runs job on a worker thread while "Running" blinks. Called on the window thread with CalcLock
// held, after the key's checks passed; callers that run as a program step (runActive set) do the
// job directly instead. The job takes CalcLock for each of its steps and ends with one locked
// block that calls EndJobBlink and then stores and shows its result. When no thread can be made
// the job runs at once on the calling thread, without "Running".
void StartBackgroundJob(void (*job)());
// R/S and the pause tick: runs the program from the current line on a worker thread.
void StartProgramRun();
// The timer tick handed over by the window (BLINK_TIMER, PAUSE_TIMER, any other id).
void BackgroundTimerTick(int id);
// True while a worker thread is alive.
bool BackgroundWorkerAlive();
// Waits until no worker is alive. The caller must not hold CalcLock.
void WaitForBackgroundIdle();
// Waits until the financial job that a touch (keyDown) has stopped, or a program worker whose
// run was already stopped, has finished (a program still running is not waited for: the
// release stops it). The window calls it at a key release, before it takes CalcLock, so that
// the released key's function never overlaps the worker that its touch interrupted.
void WaitForJobToFinish();

// Called by a financial job with CalcLock held, before it writes its result: stops the blink so
// that a tick already on its way leaves the result alone. Does nothing outside a job's worker
// (a job computed directly by a program step leaves the program's blink running).
void EndJobBlink();
// Between two steps of a long computation (a solver iteration, a chunk of payments): lets the
// window thread take CalcLock, so that a touch and the blink get through. On the program
// worker it lets go, for the moment, of the hold the running program step has.
void YieldToWindow();
// A wait of the calling thread (the hold of a date shown during a program run). The program
// worker lets go of its step's hold on CalcLock meanwhile.
void WorkerSleep(int ms);

// Tests: with refuse set no worker thread can be made, as when the system has none to give.
void RefuseWorkerThreads(bool refuse);
