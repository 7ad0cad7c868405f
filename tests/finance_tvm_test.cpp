// Time value of money through the keys: the five solves in END and BEGIN mode, the odd period,
// the whole-period rule of n, 12x and 12/, the store-or-solve flag, and the i solve's acceptance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/calc_state.h"
#include "finance/tvm.h"
#include "tests/engine_fixture.h"

namespace {

class TvmKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
    }
};

TEST(TvmHelpers, DiscountAndAnnuityFactors) {
    EXPECT_EQ(DiscountFactor(0, 12), 1.0);
    EXPECT_EQ(DiscountFactor(5, 0), 1.0);
    EXPECT_EQ(DiscountFactor(-100, 3), 9.999999999e99);
    EXPECT_NEAR(DiscountFactor(10, 2), 1 / 1.21, 1e-15);
    EXPECT_NEAR(DiscountFactor(10, -2), 1.21, 1e-14);
    EXPECT_EQ(AnnuityFactor(0, 7), 7.0);
    EXPECT_EQ(AnnuityFactor(-150, 7), 9.999999999e99);
    EXPECT_NEAR(AnnuityFactor(10, 2), 1 / 1.1 + 1 / 1.21, 1e-14);
    // The logarithm keeps its precision for tiny rates.
    EXPECT_NEAR(LnOnePlus(1e-9), std::log1p(1e-9), 1e-24);
    EXPECT_EQ(LnOnePlus(-1), 0.0);
    EXPECT_EQ(LnOnePlus(1e-20), 1e-20);
}

TEST_F(TvmKeys, PaymentInEndAndBeginMode) {
    PressKeys("360 n 0.5 i 100000 PV 0 FV PMT");
    EXPECT_EQ(Display(), "-599.55");
    EXPECT_EQ(calc.PMT, calc.X);
    double endPayment = calc.X;
    PressKeys("g 7 360 n 0.5 i 100000 PV 0 FV PMT");
    EXPECT_NEAR(calc.X, endPayment / 1.005, 5e-7);
    EXPECT_EQ(calc.endMode, 0);
}

TEST_F(TvmKeys, EachRegisterSolvesBackToItsValue) {
    PressKeys("360 n 0.5 i 100000 PV 0 FV PMT");
    double payment = calc.PMT;
    PressKeys("PV");  // right after a solve, PV solves again
    EXPECT_NEAR(calc.PV, 100000, 1e-3);
    PressKeys("FV");
    EXPECT_NEAR(calc.FV, 0, 1e-2);
    PressKeys("0 FV n");
    EXPECT_EQ(calc.n, 360);
    EXPECT_EQ(calc.X, 360);
    EXPECT_NEAR(calc.Y, 360, 1e-6);
    PressKeys("i");
    EXPECT_EQ(Display(), "0.50");
    EXPECT_NEAR(calc.i, 0.5, 1e-7);
    EXPECT_EQ(calc.PMT, payment);
}

TEST_F(TvmKeys, RateOfAGrowingDeposit) {
    PressKeys("10 n 1000 CHS PV 0 PMT 2000 FV i");
    EXPECT_EQ(Display(), "7.18");
    EXPECT_NEAR(calc.i, 7.1773462536, 1e-6);
    EXPECT_EQ(calc.X, calc.i);
    EXPECT_EQ(calc.solverGuess, 0.0);
}

// BEGIN and the compound odd period enter every solve: FV from the equation itself, and each
// register solved back from the other four.
TEST_F(TvmKeys, EverySolveAgreesInEachMode) {
    struct Mode {
        const char* keys;
        double S;     // 1 with payments at the beginning
        bool simple;  // simple interest over the odd half period
    } modes[] = {
        {"", 0, true},
        {"g 7", 1, true},
        {"STO EEX", 0, false},
        {"g 7 STO EEX", 1, false},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.keys);
        ResetMachine();
        FreshCalculator();
        PressKeys(std::string(m.keys) + " 10.5 n 0.75 i 5000 CHS PV 120 PMT FV");
        double r = 0.0075;
        double K = m.simple ? 1 + r * 0.5 : std::pow(1 + r, 0.5);
        double growth = std::pow(1 + r, 10);
        double fv = -(-5000 * K * growth + (1 + r * m.S) * 120 * (growth - 1) / r);
        EXPECT_NEAR(calc.FV, fv, 1e-6);
        PressKeys("PV");
        EXPECT_NEAR(calc.PV, -5000, 1e-5);
        PressKeys("PMT");
        EXPECT_NEAR(calc.PMT, 120, 1e-6);
        PressKeys("i");
        EXPECT_NE(Display(), "Error 5");
        EXPECT_NEAR(calc.i, 0.75, 1e-6);
        // n comes back as whole periods.
        PressKeys("36 n 0.75 i FV n");
        EXPECT_EQ(calc.n, 36);
        EXPECT_NEAR(calc.Y, 36, 1e-6);
    }
}

TEST_F(TvmKeys, WholePeriodsOfN) {
    // With no interest n' = -(FV + PV) / PMT exactly.
    PressKeys("0 i 23.004 PV 1 CHS PMT 0 FV n");
    EXPECT_EQ(calc.n, 23);
    EXPECT_EQ(calc.Y, 23.004);
    PressKeys("23.005 PV 0 FV n");
    EXPECT_EQ(calc.n, 24);
    EXPECT_EQ(calc.Y, 23.005);
}

TEST_F(TvmKeys, OddPeriodSimpleOrCompound) {
    PressKeys("10.5 n 10 i 100 CHS PV 0 PMT FV");
    EXPECT_NEAR(calc.FV, 100 * 1.05 * std::pow(1.1, 10), 1e-7);
    PressKeys("STO EEX 10.5 n 10 i 100 CHS PV 0 PMT FV");
    EXPECT_EQ(calc.simpleOddPeriod, 0);
    EXPECT_NEAR(calc.FV, 100 * std::pow(1.1, 10.5), 1e-7);
}

TEST_F(TvmKeys, ZeroRateSolves) {
    PressKeys("10 n 0 i 100 PV 5 CHS PMT 0 FV FV");
    EXPECT_EQ(calc.FV, -50);
    PressKeys("0.5 n 100 PV 0 FV PMT");  // N = 0: the quotient overflows without a message
    EXPECT_EQ(calc.PMT, -9.999999999e99);
    EXPECT_EQ(calc.entryState, Complete);
}

TEST_F(TvmKeys, TwelveTimesAndDivided) {
    PressKeys("12 g n");
    EXPECT_EQ(calc.n, 144);
    EXPECT_EQ(calc.X, 144);
    PressKeys("6 g i");
    EXPECT_EQ(calc.i, 0.5);
    PressKeys("RCL g n");
    EXPECT_EQ(calc.X, 12);
    EXPECT_EQ(calc.n, 144);
    PressKeys("RCL g i");
    EXPECT_EQ(calc.X, 6);
    // 12x leaves the flag set: the next financial key solves.
    PressKeys("1000 PV 0 FV 12 g n PMT");
    EXPECT_NEAR(calc.PMT, -1000 * 0.005 / (1 - std::pow(1.005, -144)), 1e-6);
}

TEST_F(TvmKeys, StoreOrSolveFlag) {
    // BEG between two financial keys keeps the second one solving; STO EEX does not.
    PressKeys("360 n 0.5 i 100000 PV 0 FV g 7 g 8 PMT");
    EXPECT_EQ(Display(), "-599.55");
    PressKeys("CLx 360 n 0.5 i 100000 PV 0 FV STO EEX PMT");
    EXPECT_EQ(calc.PMT, 0);
    // 1000 PV, 12 n, 1 i, PMT stores three values and solves PMT.
    PressKeys("STO EEX 0 FV 1000 PV 12 n 1 i PMT");
    EXPECT_NEAR(calc.PMT, -88.84878868, 1e-8);
    PressKeys("PV");
    EXPECT_NEAR(calc.PV, 1000, 1e-6);
}

TEST_F(TvmKeys, RecallsAndStoreVariants) {
    PressKeys("5 STO g FV");  // stores, not Nj
    EXPECT_EQ(calc.FV, 5);
    PressKeys("7 n CLx RCL n");
    EXPECT_EQ(calc.X, 7);
}

TEST_F(TvmKeys, ClearFinLeavesCashFlowsAndModes) {
    PressKeys("1 n 2 i 3 PV 4 PMT 5 FV 9 g PV 8 g PMT 3 g FV g 7 f x<>y");
    EXPECT_EQ(calc.n, 0);
    EXPECT_EQ(calc.i, 0);
    EXPECT_EQ(calc.PV, 0);
    EXPECT_EQ(calc.PMT, 0);
    EXPECT_EQ(calc.FV, 0);
    EXPECT_EQ(calc.registers[0], 9);
    EXPECT_EQ(calc.registers[1], 8);
    EXPECT_EQ(calc.Nj[1], 3);
    EXPECT_EQ(calc.endMode, 0);
}

// A rate is accepted only where the equation holds: 1000 now and 1 later cannot be balanced at
// any rate, although the FV implied near -100 % is within 1e-4 of 0.
TEST_F(TvmKeys, RateWithoutSolutionIsRefused) {
    PressKeys("360 n 1000 PV 0 PMT 1 FV i");
    EXPECT_EQ(Display(), "Error 5");
    EXPECT_EQ(calc.X, calc.i);
    PressKeys("CLx 10 n 100 PV 10 PMT 0 FV i");  // PV and PMT of one sign, FV 0
    EXPECT_EQ(Display(), "Error 5");
    EXPECT_EQ(calc.X, calc.i);
}

TEST_F(TvmKeys, RateWithNonZeroFutureValueIsStillFound) {
    PressKeys("36 n 1000 CHS PV 20 PMT 500 FV i");
    EXPECT_NE(Display(), "Error 5");
    double rate = calc.i;
    PressKeys("FV");
    EXPECT_NEAR(calc.FV, 500, 1e-3) << "rate " << rate;
}

}  // namespace
