// Cash flows through the keys: entering and recalling groups, NPV and IRR over grouped flows,
// RCL g R/S with a guess, and the flows that have no rate.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/calc_state.h"
#include "finance/cashflow.h"
#include "tests/engine_fixture.h"

namespace {

class CashFlowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
    }
};

TEST_F(CashFlowKeys, NpvAndIrrOfAnEvenSeries) {
    // n counts groups, not single flows: four payments of 300 are one group, so n is 1 and the 4
    // goes to Nj[1].
    PressKeys("1000 CHS g PV 300 g PMT 4 g FV");
    EXPECT_EQ(calc.n, 1);
    EXPECT_EQ(calc.Nj[1], 4);
    PressKeys("10 i f PV");
    EXPECT_EQ(Display(), "-49.04");
    EXPECT_EQ(calc.PV, calc.X);
    PressKeys("f FV");
    EXPECT_EQ(Display(), "7.71");
    EXPECT_NEAR(calc.i, 7.713847, 1e-5);
    EXPECT_EQ(calc.X, calc.i);
}

TEST_F(CashFlowKeys, GroupsAreDiscountedOverTheirOwnPeriods) {
    PressKeys("500 CHS g PV 100 g PMT 2 g FV 200 g PMT 3 g FV 10 i f PV");
    // The first group fills periods 1 and 2, so the second starts at period 3 and runs to 5.
    double v = 1 / 1.1;
    double expected =
        -500 + 100 * (v + v * v) + 200 * (std::pow(v, 3) + std::pow(v, 4) + std::pow(v, 5));
    EXPECT_NEAR(calc.PV, expected, 1e-7);
}

TEST_F(CashFlowKeys, NpvOfTheInitialFlowAlone) {
    // Without a group nothing is discounted, so the 37 % has no effect.
    PressKeys("250 g PV 37 i f PV");
    EXPECT_EQ(calc.PV, 250);
}

TEST_F(CashFlowKeys, RecallWalksBackThroughTheGroups) {
    PressKeys("10 g PV 20 g PMT 30 g PMT");
    EXPECT_EQ(calc.n, 2);
    // Recalling a flow shows the one at n and then lowers n, here from 2 to 1. Recalling a count
    // leaves n alone, so the RCL g FV that follows reads N1, and the next flow recalled is 20.
    PressKeys("RCL g PMT");
    EXPECT_EQ(calc.X, 30);
    EXPECT_EQ(calc.n, 1);
    PressKeys("RCL g FV");
    EXPECT_EQ(calc.X, 1);  // N1
    PressKeys("RCL g PMT");
    EXPECT_EQ(calc.X, 20);
    PressKeys("RCL g PMT");
    EXPECT_EQ(calc.X, 10);
    EXPECT_EQ(calc.n, -1);
    PressKeys("RCL g PMT");
    EXPECT_EQ(Display(), "Error 6");
    // From n = -1 the next CFj stores CF0.
    PressKeys("CLx 77 g PMT");
    EXPECT_EQ(calc.registers[0], 77);
    EXPECT_EQ(calc.n, 0);
}

TEST_F(CashFlowKeys, ThirtyGroupsAtMost) {
    PressKeys("1 CHS g PV");
    for (int j = 1; j <= 30; j++) PressKeys("1 g PMT");
    EXPECT_EQ(calc.n, 30);
    // The refused 31st flow must not move n.
    PressKeys("1 g PMT");
    EXPECT_EQ(Display(), "Error 6");
    EXPECT_EQ(calc.n, 30);
}

TEST_F(CashFlowKeys, AllFlowsZeroGiveTheGuess) {
    PressKeys("0 g PV 0 g PMT f FV");
    EXPECT_EQ(calc.i, 0);
    EXPECT_EQ(calc.entryState, Complete);
    PressKeys("0 g PV 0 g PMT 4.5 RCL g R/S");
    EXPECT_EQ(calc.i, 4.5);
    // A solve that succeeds uses up the guess and sets it back to 0.
    EXPECT_EQ(calc.solverGuess, 0);
}

TEST_F(CashFlowKeys, GuessLeadsToTheOtherRate) {
    // -100, +230, -132 has the rates 10 % and 20 %.
    PressKeys("100 CHS g PV 230 g PMT 132 CHS g PMT 25 RCL g R/S");
    EXPECT_NEAR(calc.i, 20, 1e-3);  // |NPV| < 1e-4 where the slope is small
    PressKeys("5 RCL g R/S");
    EXPECT_NEAR(calc.i, 10, 1e-3);
}

TEST_F(CashFlowKeys, RefusedIrrKeepsTheGuess) {
    // Flows that are all positive have no change of sign, so no rate can bring their sum to 0.
    PressKeys("100 g PV 50 g PMT 3 RCL g R/S");
    EXPECT_EQ(Display(), "Error 7");
    EXPECT_EQ(calc.solverGuess, 3);
}

}  // namespace
