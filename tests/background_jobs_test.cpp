// The jobs and the holds of the display under the one lock: straight-line depreciation as a job
// that a touch stops without a result, a job started by a program line that a tap of any
// timing stops, the lock free while a job computes, and the second of the full mantissa held by
// a timer while the window goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"
#include "machine/machine.h"
#include "machine/worker.h"
#include "platform/platform.h"
#include "run/runner.h"
#include "tests/engine_fixture.h"

namespace {

int Key(const char* token) { return KeyIndexFromToken(token); }

class BackgroundJobs : public EngineTest {
protected:
    void TearDown() override {
        StopBackgroundWork();
        WaitForBackgroundIdle();
    }
    // The touch and the lift of a key given back to back, as a quick tap arrives.
    static void Tap(const char* token) {
        ScriptTouch(Key(token));
        ScriptLift();
    }
};

// 10^9 years of straight line: "Running" shows, the window's lock is free meanwhile, and a touch
// leaves the machine as it was before the key, with no partial result.
TEST_F(BackgroundJobs, StraightLineOverABillionYearsIsAJobThatATouchStops) {
    PressKeys("50000 PV 8000 FV 1 EEX 9 n 1 EEX 9 f");
    Tap("%T");
    EXPECT_TRUE(BackgroundWorkerAlive());
    EXPECT_EQ(Display(), "Running");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The job computes without the guard: the window can have it at any moment.
    EXPECT_TRUE(MachineGuardFree());

    ScriptTouch(Key("g"));
    WaitForJobToFinish();
    ScriptLift();
    WaitForBackgroundIdle();
    EXPECT_EQ(calc.X, 1e9);
    EXPECT_EQ(calc.Y, 0);  // the year and the life replaced X: the stack held nothing more
    EXPECT_EQ(calc.T, 0);
    EXPECT_EQ(calc.n, 1e9);
    EXPECT_EQ(Display(), "1,000,000,000.");
    EXPECT_EQ(calc.prefix, PrefixG);  // the released key ran as usual
}

// A short straight line gives its year at once as before, through the same job.
TEST_F(BackgroundJobs, StraightLineResultIsTheSameThroughTheJob) {
    PressKeys("50000 PV 8000 FV 5 n 3 f %T");
    EXPECT_EQ(calc.X, 8400);
    EXPECT_EQ(calc.Y, 16800);
    EXPECT_EQ(calc.Z, 3);
}

// AMORT of 10^31 payments started by a program line: a touch and a lift given back to back stop
// the job and the run, however short the touch.
TEST_F(BackgroundJobs, AQuickTapStopsAJobStartedByAProgramLine) {
    PressKeys("f R/S 1 EEX 31 f n f R/S");
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        PressKeys("CLx g RDN 000 0 n");
        Tap("R/S");
        // Until AMORT, the fifth line, computes: its line stays current until it ends.
        for (auto start = std::chrono::steady_clock::now();;) {
            {
                MachineAccess access;
                if (calc.programLine == 5) break;
            }
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * attempt));
        Tap("CLx");
        EXPECT_TRUE(ScriptWaitIdle(5000)) << "the run went on after the tap";
        EXPECT_EQ(calc.runActive, 0);
        EXPECT_GE(calc.n, 1);  // AMORT stopped after the payments it had made
    }
}

// The scripted driver's bound stops a job that no program runs, and leaves what a touch leaves.
TEST_F(BackgroundJobs, TheDriversBoundStopsAJob) {
    PressKeys("0.5 i 100000 PV 599.55 CHS PMT 1 EEX 9 f");
    ScriptTouch(Key("n"));
    ScriptLift();
    EXPECT_FALSE(ScriptWaitIdle(20));
    EXPECT_FALSE(BackgroundWorkerAlive());
    EXPECT_GT(calc.n, 1);  // AMORT stopped after the payment in hand
    EXPECT_LT(calc.n, 1e9);
    EXPECT_EQ(calc.Z, 1e9);
}

// f, then ENTER: after the lift the ten digits stay for a second on the hold timer while the
// window handles its messages; the tick shows X again.
TEST_F(BackgroundJobs, TheFullMantissaIsHeldByATimerWhileTheWindowGoesOn) {
    Keys("1234.56789 f");
    ScriptTouch(Key("ENTER"));
    HeadlessSend(MsgStylusUp, 0, 0, 0);
    EXPECT_EQ(Display(), "1234567890");
    EXPECT_TRUE(HeadlessTimerArmed(HOLD_TIMER));
    HeadlessSend(MsgPaint, 0, 0, 0);
    HeadlessAdvance(999);
    EXPECT_EQ(Display(), "1234567890");
    HeadlessAdvance(1);
    EXPECT_EQ(Display(), "1,234.57");
    EXPECT_FALSE(HeadlessTimerArmed(HOLD_TIMER));
    EXPECT_EQ(calc.prefix, PrefixNone);
}

// A key pressed during the hold acts after it, on X shown again.
TEST_F(BackgroundJobs, AKeyPressedDuringTheHoldActsAfterIt) {
    Keys("2 ENTER 3 f");
    ScriptTouch(Key("ENTER"));
    HeadlessSend(MsgStylusUp, 0, 0, 0);
    EXPECT_EQ(Display(), "3000000000");
    PressKeys("+");
    EXPECT_EQ(calc.X, 5);
    EXPECT_EQ(Display(), "5.00");
    EXPECT_FALSE(HeadlessTimerArmed(HOLD_TIMER));
}

// A date that SST shows stays its second on the hold timer instead of a wait of the window.
TEST_F(BackgroundJobs, ADateShownBySstIsHeldByATimer) {
    PressKeys("f R/S g CHS f R/S 5.142004 ENTER 10");  // May 14, 2004 and 10 days
    ScriptTouch(Key("SST"));
    HeadlessSend(MsgStylusUp, 0, 0, 0);
    const std::string date = Display();
    EXPECT_NE(date, "10.00");
    EXPECT_TRUE(HeadlessTimerArmed(HOLD_TIMER));
    HeadlessAdvance(1000);
    EXPECT_FALSE(HeadlessTimerArmed(HOLD_TIMER));
    EXPECT_EQ(Display(), date);          // the date stays until the next key
    EXPECT_DOUBLE_EQ(calc.X, 5.242004);  // May 24, 2004
}

}  // namespace
