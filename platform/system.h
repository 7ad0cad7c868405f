// The narrow system interface the engine may use: the state guard, window timers, waits, the
// worker's repaint and the close request. It is the same under the SDL window and headless, so
// the engine never knows which one runs it.
#pragma once

#include <atomic>
#include <chrono>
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
// the one worker thread. It is not recursive: whoever holds it never takes it again. The window
// thread holds it while it handles a message; a worker holds it for one program line at a time,
// or for a job's taking of its inputs and its commit, and never across a wait or a long
// computation, so touches and timer ticks get through.
CalcMutex& CalcLock();

// Window timers by id. Any thread may start or stop them; ticks arrive on the window thread as
// timer messages. Starting a running timer restarts it.
void PlatformSetTimer(int id, int periodMs);
void PlatformKillTimer(int id);

// A wait of the calling thread. Headless it passes on the virtual clock and returns at once.
void PlatformSleep(int ms);

// Repaints the current screen into the window surface from any thread (a worker's repaint);
// the window thread presents it. The repaint takes CalcLock: the caller must not hold it.
void PlatformRepaint();

// Asks the window to close, as the OFF key does; the destroy message then saves the state.
void PlatformRequestClose();
