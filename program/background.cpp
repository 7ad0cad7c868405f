// Background runs. A financial job or a program run goes into the slot of the one worker thread,
// which lives as long as the process and sleeps on a condition until there is something in it,
// while the window thread blinks "Running" on BLINK_TIMER. The two threads share the machine
// state under CalcLock, and this file is where a run or a job takes it: the worker holds it for
// one program line at a time and lets the window have it between two lines whenever the window
// waits for it; a job computes on its own copy of its inputs without the lock and takes it
// once, to stop the blink and commit its result.
#include "program/background.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
// How long the end of the process waits for the worker to stop what it does (asked to stop, a
// program ends at its next line and a job soon after) before it leaves the worker behind.
constexpr auto WORKER_END_WAIT = std::chrono::seconds(2);

// The worker's hold on CalcLock, which it has for the program line it executes.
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

// The deadline of work that a waiting script took from the worker's slot to do itself (the
// clock's count; NO_DEADLINE: none), and whether that work went on past it.
constexpr Clock::rep NO_DEADLINE = Clock::duration::max().count();
std::atomic<Clock::rep> takenDeadline{NO_DEADLINE};
std::atomic<bool> takenStopped{false};

// True once work done by a waiting script has gone on past its deadline. Read by a job's poll
// and between program lines: the clock is read only for such work.
// The clock is read at every CLOCK_STRIDE-th look only: reading it took a third of a program
// line's time. Such work then stops at most that many lines or payments past its deadline, and
// once past it every look answers true.
constexpr unsigned CLOCK_STRIDE = 64;
bool PastTakenDeadline() {
    const Clock::rep deadline = takenDeadline.load(std::memory_order_relaxed);
    if (deadline == NO_DEADLINE) return false;
    if (takenStopped.load(std::memory_order_relaxed)) return true;
    thread_local unsigned looks = 0;
    if (++looks % CLOCK_STRIDE != 0) return false;
    if (Clock::now().time_since_epoch().count() < deadline) return false;
    takenStopped = true;
    return true;
}

// What a stop of the run does, with CalcLock held: the job in progress is asked to stop, a
// pause or a run ends.
void StopUnderLock();

// The display hold: pending and its end under CalcLock; the deadline is also read without the
// lock by the wait before a key.
std::atomic<bool> holdPending{false};
std::atomic<Clock::rep> holdDeadline{0};
void (*holdEnd)() = nullptr;

void (*workStartWatcher)() = nullptr;  // told, under CalcLock, when a key starts a run or a job

std::atomic<bool> threadsRefused{false};

void JobWorkerBody(BackgroundJob* job);
void ProgramWorkerBody();

// What the worker is given: a job (its own from here on) or a program run from the current line.
struct WorkItem {
    BackgroundJob* job;  // null for a program run
};

// The one worker thread, made at the first job or run. Its slot and its counts are guarded by
// its own mutex; it waits on `wake` for work, the window and scripts wait on `changed` for its
// end. At the end of the process it is asked to stop and joined.
class Worker {
public:
    Worker() { CalcLock(); }  // the guard is made first, so it outlives the worker

    // False when no thread can be had: the caller then does without.
    bool Give(WorkItem item, int& count) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (threadsRefused.load() || !Started()) return false;
        ++count;
        slot_.push_back(item);
        if (!doneWhenWaited_) wake_.notify_one();
        return true;
    }

    // Work still in the slot is begun now (something asks after it, or touches it).
    void Wake() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!slot_.empty()) wake_.notify_one();
    }

    void DoneWhenWaited(bool on) {
        std::lock_guard<std::mutex> guard(mutex_);
        doneWhenWaited_ = on;
        if (!on && !slot_.empty()) wake_.notify_one();
    }

    void Done(int& count) {
        std::lock_guard<std::mutex> guard(mutex_);
        --count;
        changed_.notify_all();
    }

    // A run still going on is asked to stop (its state was saved before the end, as it was
    // then), and the worker is joined once it has done what it was given. False when it is
    // still busy after WORKER_END_WAIT: it is then left to the end of the process.
    bool End() {
        std::unique_lock<std::mutex> guard(mutex_);
        if (!thread_.joinable()) return true;
        calc.runActive = 0;
        jobStop = true;
        const bool idle =
            changed_.wait_for(guard, WORKER_END_WAIT, [this] { return jobs + programs == 0; });
        ending_ = true;
        wake_.notify_one();
        guard.unlock();
        if (!idle) {
            thread_.detach();
            return false;
        }
        thread_.join();
        return true;
    }

    // Takes the work the worker has not begun yet, for a waiting thread to do it itself; false
    // when there is none.
    bool Take(WorkItem& item) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (slot_.empty()) return false;
        item = slot_.front();
        slot_.pop_front();
        return true;
    }

    std::mutex& Mutex() { return mutex_; }
    std::condition_variable& Changed() { return changed_; }
    int jobs = 0;      // jobs given and not yet committed
    int programs = 0;  // program runs given and not yet ended

private:
    // With mutex_ held.
    bool Started() {
        if (thread_.joinable()) return true;
        try {
            thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void Loop() {
        for (;;) {
            WorkItem item{nullptr};
            {
                std::unique_lock<std::mutex> guard(mutex_);
                wake_.wait(guard, [this] { return ending_ || !slot_.empty(); });
                if (slot_.empty()) return;
                item = slot_.front();
                slot_.pop_front();
            }
            if (item.job) {
                JobWorkerBody(item.job);
            } else {
                ProgramWorkerBody();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable changed_;
    std::deque<WorkItem> slot_;
    bool ending_ = false;
    // Work given waits in the slot for the thread that gives it to wait for it (a script), and
    // the worker begins it only when woken.
    bool doneWhenWaited_ = false;
    std::thread thread_;
};

// The worker is joined at the end of the process; one still stuck in a job is left to the
// process's end with what it uses, so it never meets a destroyed mutex.
struct WorkerOwner {
    Worker* worker = new Worker;
    ~WorkerOwner() {
        if (worker->End()) delete worker;
    }
};

Worker& TheWorker() {
    static WorkerOwner owner;
    return *owner.worker;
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
    ComputeOffLock(*job);
    {
        std::lock_guard<CalcMutex> commit(CalcLock());
        StopBlink();
        job->Commit();
        EndJob();
    }
    PlatformRepaint();
    delete job;
    TheWorker().Done(TheWorker().jobs);
}

// Between two lines: when the window waits for CalcLock, the worker lets go of it until the
// window has had it, then takes it back. Whether anyone waits is first read without the turn's
// mutex: taking that on every line cost a tenth of a line, and a waiter counted a moment after
// the look is seen at the next line.
void GiveWindowItsTurn() {
    CalcMutex& guard = CalcLock();
    if (guard.Wanted()) guard.GiveTurn();
}

// Runs the program line after line while runActive stays set, holding CalcLock for each line;
// then shows X (or keeps the error a line raised), stops the blink and repaints.
void ProgramWorkerBody() {
    {
        std::unique_lock<CalcMutex> hold(CalcLock());
        runHold = &hold;
        while (calc.runActive.load() != 0) {
            bool more = ExecuteProgramStep();
            // An R/S or PSE line ends the run: finish under this same hold, so that a pause tick
            // that restarts the run never finds this worker still going.
            if (!more || calc.runActive.load() == 0) break;
            if (PastTakenDeadline()) {
                StopUnderLock();
                break;
            }
            GiveWindowItsTurn();
        }
        runHold = nullptr;
        TerminateEntry(false);
        if (calc.entryState != ErrorShown) ShowX();
        FinishOperation(LiftKeep);
        calc.runActive = 0;
        StopBlink();
    }
    PlatformRepaint();
    TheWorker().Done(TheWorker().programs);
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
    Worker& worker = TheWorker();
    if (worker.Give(WorkItem{job.get()}, worker.jobs)) {
        job.release();  // the worker's now
        return;
    }
    // No thread: compute here, on the window thread, without "Running". A touch cannot stop the
    // job then, but no blink is left running and the result is shown as always.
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

bool JobStopRequested() {
    return calc.keyDown.load() != 0 || jobStop.load() || PastTakenDeadline();
}

void NoteKeyTouch() {
    if (!jobInProgress.load()) return;
    jobStop = true;
    TheWorker().Wake();  // a job still in the slot begins, and stops at once
}

void StopBackgroundWork() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    StopUnderLock();
}

namespace {

void StopUnderLock() {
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

void BeginProgramRun() {
    if (calc.runActive.load() != 0) return;
    calc.runActive = 1;
    if (calc.programLine == 0) calc.programLine = 1;
    GoToLine(calc.programLine);
    FinishOperation(LiftKeep);
    StartBlink();
    Worker& worker = TheWorker();
    if (worker.Give(WorkItem{nullptr}, worker.programs)) return;
    // No thread: the program does not start. Running it here would hold the window for as long
    // as the program runs, with no touch able to stop it.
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

bool BackgroundWorkGiven() {
    Worker& worker = TheWorker();
    std::lock_guard<std::mutex> guard(worker.Mutex());
    return worker.jobs + worker.programs > 0;
}

bool BackgroundWorkerAlive() {
    TheWorker().Wake();
    return BackgroundWorkGiven();
}

void BeginGivenWork() { TheWorker().Wake(); }

void DoWorkWhenWaited(bool on) { TheWorker().DoneWhenWaited(on); }

void WaitForBackgroundIdle() {
    Worker& worker = TheWorker();
    worker.Wake();
    std::unique_lock<std::mutex> guard(worker.Mutex());
    worker.Changed().wait(guard, [&] { return worker.jobs + worker.programs == 0; });
}

bool WaitForBackgroundIdleUntil(std::chrono::steady_clock::time_point deadline) {
    Worker& worker = TheWorker();
    // Work that the worker has not begun is done here: the waiting thread would only sleep
    // meanwhile, and handing the work to another thread and back costs more than an i solve.
    // It stops at the deadline as a stop from outside would stop it.
    WorkItem item{nullptr};
    while (worker.Take(item)) {
        takenStopped = false;
        takenDeadline = deadline.time_since_epoch().count();
        if (item.job) {
            JobWorkerBody(item.job);
        } else {
            ProgramWorkerBody();
        }
        takenDeadline = NO_DEADLINE;
        if (takenStopped) return false;
    }

    std::unique_lock<std::mutex> guard(worker.Mutex());
    const auto idle = [&] { return worker.jobs + worker.programs == 0; };
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        worker.Changed().wait(guard, idle);
        return true;
    }
    return worker.Changed().wait_until(guard, deadline, idle);
}

void WaitForJobToFinish() {
    Worker& worker = TheWorker();
    worker.Wake();
    std::unique_lock<std::mutex> guard(worker.Mutex());

    // A job stops at the touch; a release without a touch on a key has nothing to wait for. A
    // program still running is stopped by the release itself.
    worker.Changed().wait(guard, [&] {
        bool jobDone = worker.jobs == 0 || calc.keyDown.load() == 0;
        bool programDone = worker.programs == 0 || calc.runActive.load() != 0;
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
