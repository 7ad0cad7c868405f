// The guard's handover between a program run and the window: the run lets a waiting thread have
// the guard between two lines and takes it back after it, and a timed wait (the save at the
// end of the process) gets the guard as soon as it is free, or gives up at its deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "machine/guard.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(GuardHandover, AWaiterGetsItsTurnBeforeTheHolderGoesOn) {
    CalcMutex guard;
    guard.lock();
    EXPECT_FALSE(guard.Wanted());
    guard.GiveTurn();  // nobody waits: the holder keeps it
    std::atomic<bool> had{false};
    std::thread waiter([&] {
        guard.lock();
        had = true;
        guard.unlock();
    });
    while (!guard.Wanted()) std::this_thread::yield();
    guard.GiveTurn();
    EXPECT_TRUE(had);  // the waiter had the guard before GiveTurn took it back
    guard.unlock();
    waiter.join();
}

TEST(GuardHandover, ATimedWaitEndsAtTheReleaseOrAtItsDeadline) {
    CalcMutex guard;
    guard.lock();
    std::atomic<bool> taken{true};
    std::thread late([&] { taken = guard.try_lock_for(std::chrono::milliseconds(30)); });
    late.join();
    EXPECT_FALSE(taken);  // held throughout
    EXPECT_FALSE(guard.Wanted());

    std::atomic<long long> waitedMs{-1};
    std::thread waiter([&] {
        const auto start = Clock::now();
        if (guard.try_lock_for(std::chrono::seconds(30))) {
            waitedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            guard.unlock();
        }
    });
    while (!guard.Wanted()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    guard.unlock();
    waiter.join();
    EXPECT_GE(waitedMs, 0);     // it got the guard
    EXPECT_LT(waitedMs, 5000);  // at the release, long before its deadline
}

TEST(GuardHandover, ARunGivesATimedWaiterItsTurn) {
    CalcMutex guard;
    guard.lock();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        taken = guard.try_lock_for(std::chrono::seconds(30));
        if (taken) guard.unlock();
    });
    while (!guard.Wanted()) std::this_thread::yield();
    const auto start = Clock::now();
    guard.GiveTurn();
    EXPECT_TRUE(taken);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    guard.unlock();
    waiter.join();
}

}  // namespace
