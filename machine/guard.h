// The machine's guard, a lock that the machine alone takes (its entry, machine.cpp, and its
// worker, worker.cpp). The faces reach the state through MachineAccess (machine.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// Guards the machine state (and the canvas it is painted into) between the thread of a face and
// the one worker thread. Only the machine takes it: its entry and its worker (worker.cpp). It is
// not recursive: whoever holds it never takes it again. The window thread holds it while it handles
// a message; a worker holds it for one program line at a time, or for a job's taking of its inputs
// and its commit, and never across a wait or a long computation, so touches and timer ticks get
// through.
CalcMutex& CalcLock();
