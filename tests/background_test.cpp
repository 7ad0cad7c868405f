// Background runs: the blink while a job runs, the result that stays after it, a touch that
// stops an AMORT of a billion payments with n, PV and the totals in agreement, a job computed
// directly by a program step, and a system that gives no thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"
#include "finance/amortization.h"
#include "finance/tvm.h"
#include "machine/machine.h"
#include "machine/worker.h"
#include "run/runner.h"
#include "tests/engine_fixture.h"

namespace {

std::atomic<bool> jobMayEnd{false};
std::atomic<bool> jobStarted{false};

// A job that runs until the test lets it end, then shows 42.
class HeldJob : public BackgroundJob {
public:
    void Compute() override {
        jobStarted = true;
        while (!jobMayEnd.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    void Commit() override {
        calc.X = 42;
        ShowX();
        FinishOperation(LiftEnabled);
    }
};

class BackgroundRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
        jobMayEnd = false;
        jobStarted = false;
    }
    void TearDown() override {
        jobMayEnd = true;
        WaitForBackgroundIdle();
        RefuseWorkerThreads(false);
        MachineAccess access;
        calc.runActive = 0;
    }
    static void Tick() {
        MachineAccess access;
        BackgroundTimerTick(BLINK_TIMER);
    }
};

TEST_F(BackgroundRuns, BlinksWhileTheJobRunsAndKeepsItsResult) {
    {
        MachineAccess access;
        RunBackgroundJob(std::make_unique<HeldJob>());
    }
    EXPECT_TRUE(BackgroundWorkerAlive());
    EXPECT_EQ(Display(), "Running");
    Tick();
    EXPECT_EQ(Display(), "");
    Tick();
    EXPECT_EQ(Display(), "Running");
    // A release without a touch on a key does not wait for the job.
    WaitForJobToFinish();
    EXPECT_TRUE(BackgroundWorkerAlive());
    jobMayEnd = true;
    WaitForBackgroundIdle();
    EXPECT_EQ(Display(), "42.00");
    // A tick that was already on its way when the job ended leaves the result alone.
    Tick();
    Tick();
    EXPECT_EQ(Display(), "42.00");
}

TEST_F(BackgroundRuns, TouchStopsABillionPaymentAmortization) {
    PressKeys("0.5 i 100000 PV 599.55 CHS PMT 0 n 1000000000 f");
    ScriptTouch(KeyIndexFromToken("n"));
    ScriptLift();
    EXPECT_TRUE(BackgroundWorkerAlive());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A touch on g: the loop ends after the payment in hand.
    ScriptTouch(KeyIndexFromToken("g"));
    WaitForJobToFinish();
    double processed = 0;
    double balance = 0;
    double principal = 0;
    double interest = 0;
    {
        MachineAccess access;
        processed = calc.n;
        balance = calc.PV;
        principal = calc.Y;
        interest = calc.X;
        EXPECT_EQ(calc.Z, 1000000000);
    }
    ScriptLift();
    EXPECT_GT(processed, 1);
    EXPECT_LT(processed, 1000000000);
    EXPECT_EQ(calc.prefix, PrefixG);  // the released key ran as usual
    // The same schedule amortized for exactly the payments processed.
    ResetMachine();
    FreshCalculator();
    PressKeys("0.5 i 100000 PV 599.55 CHS PMT 0 n");
    {
        MachineAccess access;
        calc.X = processed;
        calc.runActive = 1;  // computes here, as a program step does
        Amortize();
        calc.runActive = 0;
    }
    EXPECT_EQ(calc.n, processed);
    EXPECT_EQ(calc.PV, balance);
    EXPECT_EQ(calc.Y, principal);
    EXPECT_EQ(calc.X, interest);
}

TEST_F(BackgroundRuns, ProgramStepComputesDirectly) {
    PressKeys("10 n 1000 CHS PV 0 PMT 2000 FV");
    {
        MachineAccess access;
        calc.runActive = 1;
        calc.lastKeyWasFinancial = 1;
        SolveFinancial(RegI);
        EXPECT_FALSE(BackgroundWorkerAlive());
        calc.runActive = 0;
    }
    EXPECT_EQ(Display(), "7.18");
}

TEST_F(BackgroundRuns, WithoutThreadsTheJobRunsAtOnce) {
    RefuseWorkerThreads(true);
    PressKeys("10 n 1000 CHS PV 0 PMT 2000 FV i");
    EXPECT_FALSE(BackgroundWorkerAlive());
    EXPECT_EQ(Display(), "7.18");
    Tick();
    EXPECT_EQ(Display(), "7.18");
}

TEST_F(BackgroundRuns, ProgramRunEndsShowingX) {
    PressKeys("5 ENTER");
    {
        MachineAccess access;
        StartProgramRun();
        StartProgramRun();  // a second start while the first runs does nothing
    }
    WaitForBackgroundIdle();
    EXPECT_EQ(calc.runActive, 0);
    EXPECT_EQ(Display(), "5.00");
    Tick();
    EXPECT_EQ(Display(), "5.00");
}

TEST_F(BackgroundRuns, ProgramRunNeedsAThread) {
    RefuseWorkerThreads(true);
    PressKeys("5 ENTER");
    {
        MachineAccess access;
        StartProgramRun();
    }
    EXPECT_EQ(calc.runActive, 0);
    EXPECT_FALSE(BackgroundWorkerAlive());
    EXPECT_EQ(Display(), "5.00");
}

TEST_F(BackgroundRuns, PauseTickAfterTheReleaseDoesNotResume) {
    {
        MachineAccess access;
        calc.pauseActive = 0;  // a key released during the pause cleared it
        BackgroundTimerTick(PAUSE_TIMER);
        EXPECT_EQ(calc.runActive, 0);
    }
    EXPECT_FALSE(BackgroundWorkerAlive());
}

}  // namespace
