// The job runner's state as the key functions set it: the job in progress and its stop, the blink
// of "Running", the display hold, and the deadline of work a script does itself. The worker that
// computes the jobs and runs the programs, and every wait, belong to the machine (machine/).
#include "run/runner.h"

#include <atomic>

#include "engine/calc_state.h"
#include "platform/system.h"
#include "run/machine_wiring.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int BLINK_PERIOD_MS = 1000;
constexpr Clock::rep NO_DEADLINE = Clock::duration::max().count();
// The clock is read at every CLOCK_STRIDE-th look only: reading it took a third of a program
// line's time. Work past its deadline then stops at most that many lines or payments later, and
// once past it every look answers true.
constexpr unsigned CLOCK_STRIDE = 64;

bool NoJobTaken(BackgroundJob*) { return false; }
void NoRun() {}
void ComputeHere(BackgroundJob& job) { ComputeOffGuard(job); }
bool NoLineSleep(int) { return false; }
void Nothing() {}
bool NoWorker() { return false; }

// What the runner does before the machine lends it its side.
constexpr RunnerMachine NO_MACHINE = {NoJobTaken, NoRun,   ComputeHere, NoLineSleep,
                                      Nothing,    Nothing, NoWorker};

struct Runner {
    // Lent once by the machine; read with acquire, so that a thread that never took the guard
    // still sees the machine's side whole.
    std::atomic<const RunnerMachine*> machine{&NO_MACHINE};
    // A run owns the display: blink ticks may write "Running" and the blank. Cleared by the
    // worker's last locked block, so a tick that comes after the result leaves it alone.
    bool runShown = false;
    // A line of a run holds the display for its wait (a date shown for a second).
    bool lineHeld = false;
    // A job is computing (written under the guard); a touch since it began asked it to stop.
    std::atomic<bool> jobInProgress{false};
    std::atomic<bool> jobStop{false};
    // The deadline of work that a waiting script took from the worker's slot to do itself (the
    // clock's count; NO_DEADLINE: none), and whether that work went on past it.
    std::atomic<Clock::rep> workDeadline{NO_DEADLINE};
    std::atomic<bool> deadlinePassed{false};
    // The display hold: pending and its end under the guard; the deadline is also read without
    // the guard by the machine's wait before a key.
    std::atomic<bool> holdPending{false};
    std::atomic<Clock::rep> holdDeadline{0};
    void (*holdEnd)() = nullptr;
};
// Guard held, but for the atomics, which a job's Compute and the machine's waits read without it.
constinit Runner runner;

const RunnerMachine& Machine() { return *runner.machine.load(std::memory_order_acquire); }

void BeginJob() {
    runner.jobStop = false;
    runner.jobInProgress = true;
}

void EndJob() {
    runner.jobInProgress = false;
    runner.jobStop = false;
}

}  // namespace

void LendRunnerTheMachine(const RunnerMachine& machine) { runner.machine = &machine; }

void ComputeOffGuard(BackgroundJob& job) {
    OffLockComputation offGuard;
    job.Compute();
}

void CommitJob(BackgroundJob& job) {
    job.Commit();
    EndJob();
}

void RunBackgroundJob(std::unique_ptr<BackgroundJob> job) {
    BeginJob();
    if (calc.runActive && !calc.singleStep) {
        // A program line: on the program worker the window may take the guard meanwhile, as it
        // may between two lines.
        Machine().computeInLine(*job);
        CommitJob(*job);
        return;
    }
    // A key, or a line that SST executes on the window thread: the job computes on a worker
    // while "Running" blinks, so that a touch stops it. Computed at once under SST, an AMORT of
    // 10^9 payments held the window for minutes with nothing able to stop it.
    Machine().workStarts();
    StartBlink();
    if (Machine().giveJob(job.get())) {
        job.release();  // the worker's now
        return;
    }
    // No thread: compute here, on the window thread, without "Running". A touch cannot stop the
    // job then, but no blink is left running and the result is shown as always.
    StopBlink();
    calc.blinkShown = 0;
    ComputeOffGuard(*job);
    CommitJob(*job);
}

void StartProgramRun() {
    if (calc.runActive.load() != 0) return;
    Machine().workStarts();
    Machine().beginRun();
}

void BackgroundTimerTick(int id) {
    switch (id) {
    case BLINK_TIMER:
        if (!runner.runShown) {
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
        // The run goes on: no new beginning for the continuous save.
        if (calc.programLength > 0) Machine().beginRun();
        return;
    case HOLD_TIMER: EndDisplayHold(); return;
    default: PlatformKillTimer(id); return;
    }
}

bool BackgroundWorkerAlive() { return Machine().workerAlive(); }

bool BlinkOwnsDisplay() { return runner.runShown; }

const char16_t* BlinkText() {
    if (!runner.runShown || runner.lineHeld) return nullptr;
    return STATUS_MESSAGES[calc.blinkShown ? StatusRunning : StatusOk];
}

void StartBlink() {
    ShowStatus(StatusRunning, false);
    calc.blinkShown = 1;
    runner.runShown = true;
    PlatformSetTimer(BLINK_TIMER, BLINK_PERIOD_MS);
}

void StopBlink() {
    runner.runShown = false;
    PlatformKillTimer(BLINK_TIMER);
}

bool JobStopRequested() {
    return calc.keyDown.load() != 0 || runner.jobStop.load() || PastWorkDeadline();
}

void NoteKeyTouch() {
    if (!runner.jobInProgress.load()) return;
    runner.jobStop = true;
    Machine().wake();  // a job still in the slot begins, and stops at once
}

void AskJobToStop() { runner.jobStop = true; }

void StopWorkUnderGuard() {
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

void SetWorkDeadline(std::chrono::steady_clock::time_point deadline) {
    runner.deadlinePassed = false;
    runner.workDeadline = deadline.time_since_epoch().count();
}

void ClearWorkDeadline() { runner.workDeadline = NO_DEADLINE; }

bool WorkDeadlinePassed() { return runner.deadlinePassed.load(); }

bool PastWorkDeadline() {
    const Clock::rep deadline = runner.workDeadline.load(std::memory_order_relaxed);
    if (deadline == NO_DEADLINE) return false;
    if (runner.deadlinePassed.load(std::memory_order_relaxed)) return true;
    thread_local unsigned looks = 0;
    if (++looks % CLOCK_STRIDE != 0) return false;
    if (Clock::now().time_since_epoch().count() < deadline) return false;
    runner.deadlinePassed = true;
    return true;
}

void HoldDisplay(int ms, void (*end)()) {
    EndDisplayHold();
    runner.holdEnd = end;
    runner.holdDeadline = (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
    runner.holdPending = true;
    PlatformSetTimer(HOLD_TIMER, ms);
}

void EndDisplayHold() {
    if (!runner.holdPending.load()) return;
    runner.holdPending = false;
    PlatformKillTimer(HOLD_TIMER);
    void (*end)() = runner.holdEnd;
    runner.holdEnd = nullptr;
    if (end) end();
}

bool DisplayHoldDeadline(std::chrono::steady_clock::time_point& deadline) {
    if (!runner.holdPending.load()) return false;
    deadline = Clock::time_point{Clock::duration(runner.holdDeadline.load())};
    return true;
}

void WorkerSleep(int ms) {
    if (!Machine().sleepInLine(ms)) HoldDisplay(ms, nullptr);
}

void SetLineHeld(bool held) { runner.lineHeld = held; }
