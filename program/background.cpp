// Background runs. A financial job or a program run gets a short-lived worker thread while the
// window thread blinks "Running" on BLINK_TIMER. The two threads share the machine state under
// CalcLock: the window holds it for each message, a worker for one step at a time, and a worker
// ends with one locked block that stops the blink and writes what stays on the display.
#include "program/background.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "platform/system.h"
#include "program/execution.h"
#include "program/program_memory.h"

namespace {

using StepLock = std::lock_guard<std::recursive_mutex>;

constexpr int BLINK_PERIOD_MS = 1000;

// A mutex gives no turn to the thread waiting for it: a worker that takes CalcLock back at once
// after a step can keep the window out for as long as it runs. So after every WORK_SLICE of
// steps the worker stays off the lock for HANDOVER_PAUSE, long enough for the waiting window
// thread to wake and take it.
constexpr auto WORK_SLICE = std::chrono::milliseconds(2);
constexpr auto HANDOVER_PAUSE = std::chrono::microseconds(100);

enum WorkerKind { NotAWorker, JobWorker, ProgramWorker };

// What the calling thread is; a job computed by a program step runs on the ProgramWorker.
thread_local WorkerKind workerKind = NotAWorker;
// The program worker holds CalcLock, once, for the step it is executing.
thread_local bool stepHeld = false;
// The job on this worker has already stopped the blink for its result.
thread_local bool blinkEnded = false;
// When this worker last stayed off the lock for the window.
thread_local std::chrono::steady_clock::time_point lastHandover;

// A run owns the display: blink ticks may write "Running" and the blank. Cleared by the worker's
// last locked block, so a tick that comes after the result leaves it alone. Under CalcLock.
bool runShown = false;

// Live workers of each kind, for the waits of the window and of scripts. A detached worker
// still signals after its count has dropped, possibly while the process ends, so the mutex and
// the condition are never destroyed.
std::mutex& workerMutex = *new std::mutex;
std::condition_variable& workerChanged = *new std::condition_variable;
int jobWorkers = 0;
int programWorkers = 0;

std::atomic<bool> threadsRefused{false};

// Called between two steps with CalcLock not held by this thread.
void GiveWindowATurn() {
    auto now = std::chrono::steady_clock::now();
    if (now - lastHandover < WORK_SLICE) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(HANDOVER_PAUSE);
    lastHandover = std::chrono::steady_clock::now();
}

void StartBlink() {
    ShowStatus(StatusRunning, false);
    calc.blinkShown = 1;
    runShown = true;
    PlatformSetTimer(BLINK_TIMER, BLINK_PERIOD_MS);
}

void StopBlink() {
    runShown = false;
    PlatformKillTimer(BLINK_TIMER);
}

void CountWorker(int& count, int change) {
    std::lock_guard<std::mutex> guard(workerMutex);
    count += change;
    workerChanged.notify_all();
}

// Starts body on a detached thread; false when the system gives no thread.
bool LaunchWorker(void (*body)(void (*)()), void (*job)()) {
    if (threadsRefused.load()) return false;
    try {
        std::thread(body, job).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void JobWorkerBody(void (*job)()) {
    workerKind = JobWorker;
    blinkEnded = false;
    lastHandover = std::chrono::steady_clock::now();
    job();
    {
        StepLock step(CalcLock());
        EndJobBlink();
        PlatformRepaint();
    }
    CountWorker(jobWorkers, -1);
}

// Runs the program line after line while runActive stays set, holding CalcLock for each line;
// then shows X (or keeps the error a line raised), stops the blink and repaints.
void ProgramWorkerBody(void (*)()) {
    workerKind = ProgramWorker;
    lastHandover = std::chrono::steady_clock::now();
    {
        std::unique_lock<std::recursive_mutex> hold(CalcLock());
        while (calc.runActive.load() != 0) {
            stepHeld = true;
            bool more = ExecuteProgramStep();
            stepHeld = false;
            // An R/S or PSE line ends the run: finish under this same hold, so that a pause tick
            // that restarts the run never finds this worker still going.
            if (!more || calc.runActive.load() == 0) break;
            hold.unlock();
            GiveWindowATurn();
            hold.lock();
        }
        TerminateEntry(false);
        if (calc.entryState != ErrorShown) ShowX();
        FinishOperation(LiftKeep);
        calc.runActive = 0;
        StopBlink();
        PlatformRepaint();
    }
    CountWorker(programWorkers, -1);
}

}  // namespace

void StartBackgroundJob(void (*job)()) {
    StepLock step(CalcLock());
    StartBlink();
    CountWorker(jobWorkers, 1);
    if (LaunchWorker(JobWorkerBody, job)) return;
    // No thread: compute here, on the window thread, without "Running". A touch cannot stop the
    // job then, but no blink is left running and the result is shown as always.
    CountWorker(jobWorkers, -1);
    StopBlink();
    calc.blinkShown = 0;
    job();
}

void StartProgramRun() {
    StepLock step(CalcLock());
    if (calc.runActive.load() != 0) return;
    calc.runActive = 1;
    if (calc.programLine == 0) calc.programLine = 1;
    GoToLine(calc.programLine);
    FinishOperation(LiftKeep);
    StartBlink();
    CountWorker(programWorkers, 1);
    if (LaunchWorker(ProgramWorkerBody, nullptr)) return;
    // No thread: the program does not start. Running it here would hold the window for as long
    // as the program runs, with no touch able to stop it.
    CountWorker(programWorkers, -1);
    calc.runActive = 0;
    StopBlink();
    calc.blinkShown = 0;
    ShowX();
}

void BackgroundTimerTick(int id) {
    StepLock step(CalcLock());
    switch (id) {
    case BLINK_TIMER:
        if (!runShown) {
            PlatformKillTimer(BLINK_TIMER);
            return;
        }
        ShowStatus(calc.blinkShown ? StatusOk : StatusRunning, false);
        calc.blinkShown = calc.blinkShown ? 0 : 1;
        return;
    case PAUSE_TIMER:
        PlatformKillTimer(PAUSE_TIMER);
        // A key released during the pause has already ended it.
        if (calc.pauseActive.load() == 0) return;
        calc.pauseActive = 0;
        if (calc.programLength > 0) StartProgramRun();
        return;
    default: PlatformKillTimer(id); return;
    }
}

bool BackgroundWorkerAlive() {
    std::lock_guard<std::mutex> guard(workerMutex);
    return jobWorkers + programWorkers > 0;
}

void WaitForBackgroundIdle() {
    std::unique_lock<std::mutex> guard(workerMutex);
    workerChanged.wait(guard, [] { return jobWorkers + programWorkers == 0; });
}

void WaitForJobToFinish() {
    std::unique_lock<std::mutex> guard(workerMutex);
    // A job stops at the touch (keyDown); a release without a touch on a key has nothing to
    // wait for. A program still running is stopped by the release itself.
    workerChanged.wait(guard, [] {
        bool jobDone = jobWorkers == 0 || calc.keyDown.load() == 0;
        bool programDone = programWorkers == 0 || calc.runActive.load() != 0;
        return jobDone && programDone;
    });
}

void EndJobBlink() {
    if (workerKind != JobWorker || blinkEnded) return;
    blinkEnded = true;
    StopBlink();
}

void YieldToWindow() {
    if (workerKind == NotAWorker) return;
    if (stepHeld) {
        CalcLock().unlock();
        GiveWindowATurn();
        CalcLock().lock();
        return;
    }
    GiveWindowATurn();
}

void WorkerSleep(int ms) {
    if (!stepHeld) {
        PlatformSleep(ms);
        return;
    }
    CalcLock().unlock();
    PlatformSleep(ms);
    CalcLock().lock();
}

void RefuseWorkerThreads(bool refuse) { threadsRefused = refuse; }
