// Background runs: financial jobs and program runs on one worker thread while the display
// blinks "Running"; the blink and pause timers.
#pragma once

constexpr int BLINK_TIMER = 100;
constexpr int PAUSE_TIMER = 102;

// Runs job on a worker thread (or directly, when a program run executes the key).
void StartBackgroundJob(void (*job)());
void StartProgramRun();
// The timer tick handed over by the window (BLINK_TIMER, PAUSE_TIMER, any other id).
void BackgroundTimerTick(int id);
// True while a worker thread is alive.
bool BackgroundWorkerAlive();
// Waits until no worker is alive. The caller must not hold CalcLock.
void WaitForBackgroundIdle();
// Waits until a financial job's worker has finished (a program run is not waited for). The
// window calls it at a key release, without CalcLock, so that the released key's function
// never overlaps the job that its touch interrupted.
void WaitForJobToFinish();
