// Background runs: financial jobs and program runs on the one worker thread while the display
// blinks "Running"; the blink, pause and hold timers. Beside the machine's entry (machine/) this
// is the one place that takes CalcLock: a program run holds it for one line at a time, a job
// takes it to commit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A plain mutex that knows whether a thread is waiting for it, so that the thread holding it
// can step aside only when someone wants it (a program run gives the window its turn so), and
// then wait until that thread has had it: the handover is a condition, never a spin.
class CalcMutex {
public:
    void lock() {
        if (mutex_.try_lock()) return;
        Wait(+1);
        mutex_.lock();
        Taken();
    }
    bool try_lock() { return mutex_.try_lock(); }
    // Takes the lock if it comes free within wait, counted as a waiter meanwhile so that a
    // program run steps aside as it does for lock(); false when it does not come free.
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
        if (mutex_.try_lock()) return true;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::unique_lock<std::mutex> guard(turnMutex_);
        waiting_.fetch_add(1);
        timedWaiting_.fetch_add(1);
        bool taken = false;
        // unlock() tells the timed waiters under turnMutex_, so no release goes unseen.
        while (!(taken = mutex_.try_lock()) &&
               turn_.wait_until(guard, deadline) != std::cv_status::timeout) {
        }
        if (!taken) taken = mutex_.try_lock();
        timedWaiting_.fetch_sub(1);
        waiting_.fetch_sub(1);
        if (taken) ++turns_;
        guard.unlock();
        turn_.notify_all();
        return taken;
    }
    void unlock() {
        mutex_.unlock();
        if (timedWaiting_.load() == 0) return;
        std::lock_guard<std::mutex> guard(turnMutex_);
        turn_.notify_all();
    }
    // True while another thread waits in lock() or try_lock_for().
    bool Wanted() const { return waiting_.load(std::memory_order_relaxed) > 0; }
    // Held by the caller: when another thread waits for the lock, lets go of it until that
    // thread has taken it (or has stopped waiting), then takes it back.
    void GiveTurn() {
        std::unique_lock<std::mutex> guard(turnMutex_);
        if (waiting_.load(std::memory_order_relaxed) == 0) return;
        const unsigned long seen = turns_;
        mutex_.unlock();
        if (timedWaiting_.load() > 0) turn_.notify_all();

        turn_.wait(guard,
                   [&] { return turns_ != seen || waiting_.load(std::memory_order_relaxed) == 0; });
        guard.unlock();
        mutex_.lock();
    }

private:
    void Wait(int change) {
        std::lock_guard<std::mutex> guard(turnMutex_);
        waiting_.fetch_add(change, std::memory_order_relaxed);
    }
    void Taken() {
        {
            std::lock_guard<std::mutex> guard(turnMutex_);
            waiting_.fetch_sub(1, std::memory_order_relaxed);
            ++turns_;
        }
        turn_.notify_all();
    }

    std::mutex mutex_;
    std::mutex turnMutex_;  // guards turns_ and the changes of waiting_
    std::condition_variable turn_;
    std::atomic<int> waiting_{0};
    std::atomic<int> timedWaiting_{0};  // of the waiters, those in try_lock_for

    unsigned long turns_ = 0;  // how often a waiter has taken the lock
};

// Guards the machine state (and the canvas it is painted into) between the window thread and
// the one worker thread. Only the machine's entry (machine/) and the worker here take it. It is not
// recursive: whoever holds it never takes it again. The window thread holds it while it handles a
// message; a worker holds it for one program line at a time, or for a job's taking of its inputs
// and its commit, and never across a wait or a long computation, so touches and timer ticks get
// through.
CalcMutex& CalcLock();

constexpr int BLINK_TIMER = 100;
constexpr int PAUSE_TIMER = 102;
constexpr int HOLD_TIMER = 103;  // the end of a display hold

// A long computation in three parts. The key function that starts it makes its checks and
// copies the inputs into the job under CalcLock; Compute then runs without the lock on those
// inputs alone; Commit stores and shows the result under CalcLock again.
class BackgroundJob {
public:
    virtual ~BackgroundJob() = default;
    // Off CalcLock: reads only the job's own members and JobStopRequested, writes only the job.
    // A stop request ends it early, with what it has computed so far.
    virtual void Compute() = 0;
    // Under CalcLock: the result into the machine and onto the display.
    virtual void Commit() = 0;
};

// Runs the job; called by a key function with CalcLock held. Outside a program run (a key, or
// the line SST executes) the job goes into the worker's slot and computes on the worker while
// "Running" blinks and the window goes on; as a line of a run it computes in the line's place on
// the program worker, with CalcLock let go meanwhile. When no thread can be made the job computes
// at once on the calling thread, without "Running".
void RunBackgroundJob(std::unique_ptr<BackgroundJob> job);
// True while "Running" blinks, a run or a job going on (CalcLock held). A face that speaks the
// display then says "Running" alone, once.
bool BlinkOwnsDisplay();
// What the display shows while "Running" blinks: "Running" or the blank, by the blink's phase,
// whatever the lines of a run have written into the display line; null when the display line
// shows itself (no blink, or a line of the run holds the display for its wait). CalcLock held.
const char16_t* BlinkText();
// True once the job in progress is asked to stop: a key is held, or a key was touched since
// the job began, however soon it was lifted again. Read by a job's Compute, off the lock.
bool JobStopRequested();
// The touch of a key (CalcLock held): asks the job in progress, if any, to stop.
void NoteKeyTouch();
// Ends whatever runs as a tap would, without a key's function: the program run or the pause
// stops and the job in progress is asked to stop, leaving what such a stop leaves. The
// scripted driver's bound on a run; takes CalcLock itself.
void StopBackgroundWork();

// R/S and the pause tick: runs the program from the current line on the worker. The caller
// holds CalcLock.
void StartProgramRun();
// The timer tick handed over by the window (BLINK_TIMER, PAUSE_TIMER, HOLD_TIMER, any other
// id), with CalcLock held.
void BackgroundTimerTick(int id);
// True while the worker has a job or a program run to do, or does one; work still waiting for
// a script to wait for it is begun now.
bool BackgroundWorkerAlive();
// The same without beginning anything.
bool BackgroundWorkGiven();
// Work still waiting in the worker's slot is begun on the worker.
void BeginGivenWork();

// Scripts: the work a key gives stays in the worker's slot until the script waits for it with
// WaitForBackgroundIdleUntil, which does it on the waiting thread (a touch, BackgroundWorkerAlive
// and the other waits still begin it on the worker). A script that waits after each key so
// spares the handover to the worker and back, which costs more than an i solve.
void DoWorkWhenWaited(bool on);
// Waits until the worker has nothing to do. The caller must not hold CalcLock.
void WaitForBackgroundIdle();
// The same with a deadline of real time (time_point::max() for none): false when the worker is
// still busy at its end. Work the worker has not begun is done on the calling thread, and stops
// at the deadline as StopBackgroundWork would stop it.
bool WaitForBackgroundIdleUntil(std::chrono::steady_clock::time_point deadline);

// Waits until the financial job that a touch has stopped, or a program worker whose run was
// already stopped, has finished (a program still running is not waited for: the release stops
// it). The window calls it at a key release, before it takes CalcLock, so that the released
// key's function never overlaps the worker that its touch interrupted.
void WaitForJobToFinish();

// A display hold: the text on the display stays for ms (the full mantissa after its key is
// lifted, a date shown under SST), then `end` (may be null) runs under CalcLock, from the hold
// timer's tick or at the next key. Called with CalcLock held, on the window thread.
void HoldDisplay(int ms, void (*end)());
// Before a key message, without CalcLock: waits until a hold's time is over, so that a key
// pressed meanwhile acts after it, as when the hold was a wait.
void WaitForDisplayHold();
// With CalcLock held: ends the hold now (its time is over or the window goes).
void EndDisplayHold();
// WaitForDisplayHold, then EndDisplayHold under CalcLock: a hold ended as its time passes.
void FinishDisplayHold();

// A wait of a key function with CalcLock held (the second a date stays on the display during a
// run). On the program worker the display is painted and the lock let go meanwhile; elsewhere
// the wait becomes a hold.
void WorkerSleep(int ms);

// The one watcher of beginnings (the continuous save sets it): called with CalcLock held on the
// thread that starts a program run or a job from a key, just before the run or the job changes
// anything, so that what was keyed up to then can be saved while it goes on. Not called when a
// run goes on after a pause, nor for a job that a line of a running program starts.
void SetWorkStartWatcher(void (*watch)());

// Tests: with refuse set the worker takes nothing, as when the system has no thread to give.

void RefuseWorkerThreads(bool refuse);
