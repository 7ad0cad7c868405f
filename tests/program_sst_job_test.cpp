// A financial line executed by SST computes as the key would: on a worker with "Running", so
// that a touch stops it, instead of holding the window for as long as it takes.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"
#include "machine/worker.h"
#include "run/runner.h"
#include "tests/engine_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class SstJob : public EngineTest {
protected:
    void TearDown() override {
        StopBackgroundWork();
        WaitForBackgroundIdle();
    }
};

// An AMORT line of 10^9 payments under SST: the lift comes back at once with "Running" shown,
// and a touch ends the job within a moment.
TEST_F(SstJob, AnAmortizationLineOfABillionPaymentsIsAJobThatATouchStops) {
    PressKeys("1 i 1000 PV 10 CHS PMT f R/S f n f R/S 1 EEX 9");
    const Clock::time_point start = Clock::now();
    ScriptTouch(KeyIndexFromToken("SST"));
    ScriptLift();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "the window was held";
    EXPECT_TRUE(BackgroundWorkerAlive());
    EXPECT_EQ(Display(), "Running");
    ScriptTouch(KeyIndexFromToken("g"));
    WaitForJobToFinish();
    ScriptLift();
    WaitForBackgroundIdle();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(calc.programLine, 0) << "the line was executed: SST goes on after it";
}

// A short one gives under SST what the key gives.
TEST_F(SstJob, AShortAmortizationLineGivesWhatTheKeyGives) {
    PressKeys("1 i 1000 PV 10 CHS PMT 12 f n");
    const double x = calc.X, y = calc.Y, pv = calc.PV;
    Keys("1 i 1000 PV 10 CHS PMT f R/S f n f R/S 12 SST");
    EXPECT_EQ(calc.X, x);
    EXPECT_EQ(calc.Y, y);
    EXPECT_EQ(calc.PV, pv);
    EXPECT_EQ(Display(), "-120.00");
}

}  // namespace
