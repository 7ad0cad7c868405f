// AMORT and INT through the keys: the first and second year of a loan, BEGIN mode at the start,
// the display setting's effect, and simple interest on both day bases.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/calc_state.h"
#include "tests/engine_fixture.h"

namespace {

class AmortizationKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
        PressKeys("f 2 0.5 i 100000 PV 599.55 CHS PMT 0 n");
    }
};

TEST_F(AmortizationKeys, FirstYearOfALoan) {
    PressKeys("12 f n");
    EXPECT_EQ(calc.X, RoundTo10Digits(-5966.60));
    EXPECT_EQ(calc.Y, RoundTo10Digits(-1228.00));
    EXPECT_EQ(calc.Z, 12);
    EXPECT_EQ(calc.PV, RoundTo10Digits(98772.00));
    EXPECT_EQ(calc.n, 12);
    EXPECT_EQ(Display(), "-5,966.60");
}

TEST_F(AmortizationKeys, SecondCallContinuesTheSchedule) {
    PressKeys("12 f n");
    double firstInterest = calc.X;
    PressKeys("12 f n");
    EXPECT_EQ(calc.n, 24);
    double secondInterest = calc.X;
    double balance = calc.PV;
    PressKeys("100000 PV 0 n 24 f n");
    EXPECT_EQ(calc.PV, balance);
    EXPECT_NEAR(calc.X, firstInterest + secondInterest, 1e-6);
}

TEST_F(AmortizationKeys, BeginModeFirstPaymentCarriesNoInterest) {
    PressKeys("g 7 1 f n");
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, RoundTo10Digits(-599.55));
    EXPECT_EQ(calc.PV, RoundTo10Digits(99400.45));
    // Only the very first payment: the first of the next block carries a month's interest.
    PressKeys("1 f n");
    EXPECT_EQ(calc.X, RoundTo10Digits(-497.00));
    EXPECT_EQ(calc.Y, RoundTo10Digits(-102.55));
    EXPECT_EQ(calc.PV, RoundTo10Digits(99297.90));
    EXPECT_EQ(calc.n, 2);
}

TEST_F(AmortizationKeys, DisplaySettingRoundsEachInterest) {
    PressKeys("f 0 12 f n");
    // Each month's interest, the payment and the balance in whole units.
    EXPECT_EQ(calc.X, RoundTo10Digits(std::round(calc.X)));
    EXPECT_EQ(calc.PV, RoundTo10Digits(std::round(calc.PV)));
    EXPECT_NE(calc.X, -5966.60);
}

TEST(SimpleInterestKeys, BothDayBases) {
    ResetMachine();
    FreshCalculator();
    PressKeys("450 PV 7 i 60 n f i");
    EXPECT_EQ(calc.X, RoundTo10Digits(-5.25));
    EXPECT_EQ(calc.Y, -450);
    EXPECT_EQ(calc.Z, RoundTo10Digits(-5.178082192));
    EXPECT_EQ(calc.T, 60);  // the X from before
}

}  // namespace
