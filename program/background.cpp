// Background runs. A financial job or a program run gets a short-lived worker thread while the
// window thread blinks "Running" on BLINK_TIMER. The two threads share the machine state under
// CalcLock, and this file is where a run or a job takes it: a program worker holds it for one
// line at a time and lets the window have it between two lines whenever the window waits for
// it; a job computes on its own copy of its inputs without the lock and takes it once, to stop
// the blink and commit its result.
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

using Clock = std::chrono::steady_clock;

constexpr int BLINK_PERIOD_MS = 1000;
// How long a program worker that let go of CalcLock for a waiting window waits for the window
// to take it: a mutex gives no turn by itself, and taking it back at once would keep the
// window out.
constexpr auto HANDOVER_WAIT = std::chrono::milliseconds(2);

enum WorkerKind { NotAWorker, JobWorker, ProgramWorker };

// What the calling thread is; a job computed by a program line runs on the ProgramWorker.
thread_local WorkerKind workerKind = NotAWorker;
// The program worker's hold on CalcLock, which it has for the line it executes.
thread_local std::unique_lock<CalcMutex>* runHold = nullptr;

// A run owns the display: blink ticks may write "Running" and the blank. Cleared by the worker's
// last locked block, so a tick that comes after the result leaves it alone. Under CalcLock.
bool runShown = false;
// A line of a run holds the display for its wait (a date shown for a second): the faces show the
// display line meanwhile, not the blink. Under CalcLock.
bool lineHeld = false;

// A job is computing (written under CalcLock); a touch since it began asked it to stop.
std::atomic<bool> jobInProgress{false};
std::atomic<bool> jobStop{false};

// The display hold: pending and its end under CalcLock; the deadline is also read without the
// lock by the wait before a key.
std::atomic<bool> holdPending{false};
std::atomic<Clock::rep> holdDeadline{0};
void (*holdEnd)() = nullptr;

void (*workStartWatcher)() = nullptr;  // told, under CalcLock, when a key starts a run or a job

// Live workers of each kind, for the waits of the window and of scripts. A detached worker
// still signals after its count has dropped, possibly while the process ends, so the mutex and
// the condition are never destroyed.
std::mutex& workerMutex = *new std::mutex;
std::condition_variable& workerChanged = *new std::condition_variable;
int jobWorkers = 0;
int programWorkers = 0;

std::atomic<bool> threadsRefused{false};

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
template <typename Body>
bool LaunchWorker(Body body) {
    if (threadsRefused.load()) return false;
    try {
        std::thread(body).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void BeginJob() {
    jobStop = false;
    jobInProgress = true;
}

void EndJob() {
    jobInProgress = false;
    jobStop = false;
}

void ComputeOffLock(BackgroundJob& job) {
    OffLockComputation offLock;
    job.Compute();
}

void JobWorkerBody(BackgroundJob* job) {
    workerKind = JobWorker;
    ComputeOffLock(*job);
    {
        std::lock_guard<CalcMutex> commit(CalcLock());
        StopBlink();
        job->Commit();
        EndJob();
    }
    PlatformRepaint();
    delete job;
    CountWorker(jobWorkers, -1);
}

// Between two lines: when the window waits for CalcLock, the worker lets go of it until the
// window has taken it, then waits its turn to take it back.
void GiveWindowItsTurn(std::unique_lock<CalcMutex>& hold) {
    if (!CalcLock().Wanted()) return;
    hold.unlock();
    const auto until = Clock::now() + HANDOVER_WAIT;
    while (CalcLock().Wanted() && Clock::now() < until) std::this_thread::yield();
    hold.lock();
}

// Runs the program line after line while runActive stays set, holding CalcLock for each line;
// then shows X (or keeps the error a line raised), stops the blink and repaints.
void ProgramWorkerBody() {
    workerKind = ProgramWorker;
    {
        std::unique_lock<CalcMutex> hold(CalcLock());
        runHold = &hold;
        while (calc.runActive.load() != 0) {
            bool more = ExecuteProgramStep();
            // An R/S or PSE line ends the run: finish under this same hold, so that a pause tick
            // that restarts the run never finds this worker still going.
            if (!more || calc.runActive.load() == 0) break;
            GiveWindowItsTurn(hold);
        }
        runHold = nullptr;
        TerminateEntry(false);
        if (calc.entryState != ErrorShown) ShowX();
        FinishOperation(LiftKeep);
        calc.runActive = 0;
        StopBlink();
    }
    PlatformRepaint();
    CountWorker(programWorkers, -1);
}

}  // namespace

CalcMutex& CalcLock() {
    static CalcMutex lock;
    return lock;
}

void RunBackgroundJob(std::unique_ptr<BackgroundJob> job) {
    BeginJob();
    if (calc.runActive && !calc.singleStep) {
        // A program line: on the program worker the window may take CalcLock meanwhile, as it
        // may between two lines.
        if (runHold) {
            runHold->unlock();
            ComputeOffLock(*job);
            runHold->lock();
        } else {
            ComputeOffLock(*job);
        }
        job->Commit();
        EndJob();
        return;
    }
    // A key, or a line that SST executes on the window thread: the job computes on a worker
    // while "Running" blinks, so that a touch stops it. Computed at once under SST, an AMORT of
    // 10^9 payments held the window for minutes with nothing able to stop it.
    if (workStartWatcher) workStartWatcher();
    StartBlink();
    CountWorker(jobWorkers, 1);
    BackgroundJob* worker = job.release();
    if (LaunchWorker([worker] { JobWorkerBody(worker); })) return;
    job.reset(worker);
    // No thread: compute here, on the window thread, without "Running". A touch cannot stop the
    // job then, but no blink is left running and the result is shown as always.
    CountWorker(jobWorkers, -1);
    StopBlink();
    calc.blinkShown = 0;
    ComputeOffLock(*job);
    job->Commit();
    EndJob();
}

bool BlinkOwnsDisplay() { return runShown; }

const char16_t* BlinkText() {
    if (!runShown || lineHeld) return nullptr;
    return STATUS_MESSAGES[calc.blinkShown ? StatusRunning : StatusOk];
}

bool JobStopRequested() { return calc.keyDown.load() != 0 || jobStop.load(); }

void NoteKeyTouch() {
    if (jobInProgress.load()) jobStop = true;
}

void StopBackgroundWork() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    NoteKeyTouch();
    if (calc.pauseActive) {
        calc.pauseActive = 0;
        PlatformKillTimer(PAUSE_TIMER);
    }
    if (calc.runActive) {
        PlatformKillTimer(BLINK_TIMER);
        calc.runActive = 0;
    }
}

namespace {

void BeginProgramRun() {
    if (calc.runActive.load() != 0) return;
    calc.runActive = 1;
    if (calc.programLine == 0) calc.programLine = 1;
    GoToLine(calc.programLine);
    FinishOperation(LiftKeep);
    StartBlink();
    CountWorker(programWorkers, 1);
    if (LaunchWorker(ProgramWorkerBody)) return;
    // No thread: the program does not start. Running it here would hold the window for as long
    // as the program runs, with no touch able to stop it.
    CountWorker(programWorkers, -1);
    calc.runActive = 0;
    StopBlink();
    calc.blinkShown = 0;
    ShowX();
}

}  // namespace

void StartProgramRun() {
    if (calc.runActive.load() == 0 && workStartWatcher) workStartWatcher();
    BeginProgramRun();
}

void BackgroundTimerTick(int id) {
    switch (id) {
    case BLINK_TIMER:
        if (!runShown) {
            PlatformKillTimer(BLINK_TIMER);
            return;
        }
        // During a program run the faces draw the blink from its phase (BlinkText) and the display
        // line is left to the lines: a number being keyed keeps its exponent there.
        if (!calc.runActive) ShowStatus(calc.blinkShown ? StatusOk : StatusRunning, false);
        calc.blinkShown = calc.blinkShown ? 0 : 1;
        return;
    case PAUSE_TIMER:
        PlatformKillTimer(PAUSE_TIMER);
        // A key released during the pause has already ended it.
        if (calc.pauseActive.load() == 0) return;
        calc.pauseActive = 0;
        if (calc.programLength > 0) BeginProgramRun();  // the run goes on
        return;
    case HOLD_TIMER: EndDisplayHold(); return;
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
    // A job stops at the touch; a release without a touch on a key has nothing to wait for. A
    // program still running is stopped by the release itself.
    workerChanged.wait(guard, [] {
        bool jobDone = jobWorkers == 0 || calc.keyDown.load() == 0;
        bool programDone = programWorkers == 0 || calc.runActive.load() != 0;
        return jobDone && programDone;
    });
}

void HoldDisplay(int ms, void (*end)()) {
    EndDisplayHold();
    holdEnd = end;
    holdDeadline = (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
    holdPending = true;
    PlatformSetTimer(HOLD_TIMER, ms);
}

void WaitForDisplayHold() {
    if (!holdPending.load()) return;
    const Clock::time_point deadline{Clock::duration(holdDeadline.load())};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() > 0) PlatformSleep(static_cast<int>(left.count()));
}

void EndDisplayHold() {
    if (!holdPending.load()) return;
    holdPending = false;
    PlatformKillTimer(HOLD_TIMER);
    void (*end)() = holdEnd;
    holdEnd = nullptr;
    if (end) end();
}

void FinishDisplayHold() {
    WaitForDisplayHold();
    std::lock_guard<CalcMutex> guard(CalcLock());
    EndDisplayHold();
}

void WorkerSleep(int ms) {
    if (!runHold) {
        HoldDisplay(ms, nullptr);
        return;
    }
    lineHeld = true;
    runHold->unlock();
    PlatformRepaint();  // what the line shows, painted before the wait
    PlatformSleep(ms);
    runHold->lock();
    lineHeld = false;
}

void SetWorkStartWatcher(void (*watch)()) { workStartWatcher = watch; }

void RefuseWorkerThreads(bool refuse) { threadsRefused = refuse; }
