// The machine's worker. A financial job or a program run goes into the slot of the one worker
// thread, which lives as long as the process and sleeps on a condition until there is something
// in it, while the window thread blinks "Running" on BLINK_TIMER. The two threads share the
// machine state under the guard, and this file is where a run or a job takes it: the worker holds
// it for one program line at a time and lets the window have it between two lines whenever the
// window waits for it; a job computes on its own copy of its inputs without the guard and takes
// it once, to stop the blink and commit its result.
#include "machine/worker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "machine/autosave.h"
#include "machine/guard.h"
#include "platform/system.h"
#include "program/execution.h"
#include "program/program_memory.h"
#include "run/machine_wiring.h"
#include "run/runner.h"

namespace {

// How long the end of the process waits for the worker to stop what it does (asked to stop, a
// program ends at its next line and a job soon after) before it leaves the worker behind.
constexpr auto WORKER_END_WAIT = std::chrono::seconds(2);

// The thread that runs a program: its hold on the guard, which it has for the line it executes.
struct RunThread {
    std::unique_lock<CalcMutex>* hold = nullptr;
};
thread_local RunThread runThread;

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
        if (refused_ || !Started()) return false;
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

    void Refuse(bool refuse) {
        std::lock_guard<std::mutex> guard(mutex_);
        refused_ = refuse;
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
        AskJobToStop();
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
    bool refused_ = false;  // the tests' stand-in for a system with no thread to give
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

void JobWorkerBody(BackgroundJob* job) {
    ComputeOffGuard(*job);
    {
        std::lock_guard<CalcMutex> commit(CalcLock());
        StopBlink();
        CommitJob(*job);
    }
    PlatformRepaint();
    delete job;
    TheWorker().Done(TheWorker().jobs);
}

// Between two lines: when the window waits for the guard, the worker lets go of it until the
// window has had it, then takes it back. Whether anyone waits is first read without the turn's
// mutex: taking that on every line cost a tenth of a line, and a waiter counted a moment after
// the look is seen at the next line.
void GiveWindowItsTurn(CalcMutex& guard) {
    if (guard.Wanted()) guard.GiveTurn();
}

// Runs the program line after line while runActive stays set, holding the guard for each line;
// then shows X (or keeps the error a line raised), stops the blink and repaints.
void ProgramWorkerBody() {
    {
        std::unique_lock<CalcMutex> hold(CalcLock());
        runThread.hold = &hold;
        while (calc.runActive.load() != 0) {
            bool more = ExecuteProgramStep();
            // An R/S or PSE line ends the run: finish under this same hold, so that a pause tick
            // that restarts the run never finds this worker still going.
            if (!more || calc.runActive.load() == 0) break;
            if (PastWorkDeadline()) {
                StopWorkUnderGuard();
                break;
            }
            GiveWindowItsTurn(*hold.mutex());
        }
        runThread.hold = nullptr;
        TerminateEntry(false);
        if (calc.entryState != ErrorShown) ShowX();
        FinishOperation(LiftKeep);
        calc.runActive = 0;
        StopBlink();
    }
    PlatformRepaint();
    TheWorker().Done(TheWorker().programs);
}

// The machine's side of the runner (run/runner.h), all with the guard held.

bool GiveJob(BackgroundJob* job) {
    Worker& worker = TheWorker();
    return worker.Give(WorkItem{job}, worker.jobs);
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

// A program line's job: on the program worker the window may take the guard meanwhile, as it
// may between two lines.
void ComputeInLine(BackgroundJob& job) {
    if (!runThread.hold) {
        ComputeOffGuard(job);
        return;
    }
    runThread.hold->unlock();
    ComputeOffGuard(job);
    runThread.hold->lock();
}

bool SleepInLine(int ms) {
    if (!runThread.hold) return false;
    SetLineHeld(true);
    runThread.hold->unlock();
    PlatformRepaint();  // what the line shows, painted before the wait
    PlatformSleep(ms);
    runThread.hold->lock();
    SetLineHeld(false);
    return true;
}

void WakeWorker() { TheWorker().Wake(); }

bool WorkerAlive() {
    TheWorker().Wake();
    return BackgroundWorkGiven();
}

constexpr RunnerMachine RUNNER_MACHINE = {GiveJob,     BeginProgramRun,    ComputeInLine,
                                          SleepInLine, AutosaveWorkStarts, WakeWorker,
                                          WorkerAlive};

}  // namespace

CalcMutex& CalcLock() {
    // Made at its first use, before any key function can run under it; the runner gets the
    // machine's side as it is made.
    struct Guard {
        CalcMutex mutex;
        Guard() { LendRunnerTheMachine(RUNNER_MACHINE); }
    };
    static Guard guard;
    return guard.mutex;
}

bool BackgroundWorkGiven() {
    Worker& worker = TheWorker();
    std::lock_guard<std::mutex> guard(worker.Mutex());
    return worker.jobs + worker.programs > 0;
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
        SetWorkDeadline(deadline);
        if (item.job) {
            JobWorkerBody(item.job);
        } else {
            ProgramWorkerBody();
        }
        ClearWorkDeadline();
        if (WorkDeadlinePassed()) return false;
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

void WaitForDisplayHold() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;
    if (!DisplayHoldDeadline(deadline)) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() > 0) PlatformSleep(static_cast<int>(left.count()));
}

void FinishDisplayHold() {
    WaitForDisplayHold();
    std::lock_guard<CalcMutex> guard(CalcLock());
    EndDisplayHold();
}

void StopBackgroundWork() {
    std::lock_guard<CalcMutex> guard(CalcLock());
    StopWorkUnderGuard();
}

void RefuseWorkerThreads(bool refuse) { TheWorker().Refuse(refuse); }
