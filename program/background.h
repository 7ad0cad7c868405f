// Background runs: financial jobs and program runs on a worker thread while the display blinks
// "Running"; the blink, pause and hold timers. This is the one place that takes CalcLock for a
// run or a job: a program run holds it for one line at a time, a job takes it to commit.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

// A plain mutex that knows whether a thread is waiting for it, so that the thread holding it
// can step aside only when someone wants it (a program run gives the window its turn so).
class CalcMutex {
public:
    void lock() {
        if (mutex_.try_lock()) return;
        waiting_.fetch_add(1, std::memory_order_relaxed);
        mutex_.lock();
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    bool try_lock() { return mutex_.try_lock(); }
    // Takes the lock if it comes free within wait, counted as a waiter meanwhile so that a
    // program run steps aside as it does for lock(); false when it does not come free.
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
        if (mutex_.try_lock()) return true;
        waiting_.fetch_add(1, std::memory_order_relaxed);
        const auto until = std::chrono::steady_clock::now() + wait;
        bool taken = false;
        while (!(taken = mutex_.try_lock()) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        return taken;
    }
    void unlock() { mutex_.unlock(); }
    // True while another thread waits in lock().
    bool Wanted() const { return waiting_.load(std::memory_order_relaxed) > 0; }

private:
    std::mutex mutex_;
    std::atomic<int> waiting_{0};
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
// the line SST executes) the job computes on a worker thread while "Running" blinks and the
// window goes on; as a line of a run it computes in the line's place on the program worker,
// with CalcLock let go meanwhile. When no thread can be made the job computes at once on the
// calling thread, without "Running".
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

// R/S and the pause tick: runs the program from the current line on a worker thread. The
// caller holds CalcLock.
void StartProgramRun();
// The timer tick handed over by the window (BLINK_TIMER, PAUSE_TIMER, HOLD_TIMER, any other
// id), with CalcLock held.
void BackgroundTimerTick(int id);
// True while a worker thread is alive.
bool BackgroundWorkerAlive();
// Waits until no worker is alive. The caller must not hold CalcLock.
void WaitForBackgroundIdle();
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

// Tests: with refuse set no worker thread can be made, as when the system has none to give.
void RefuseWorkerThreads(bool refuse);
