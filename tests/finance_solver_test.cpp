// The iterative solver on plain functions: exact guesses, functions without a root, flat
// functions, repeatability, and a touch that stops the first solve or a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/calc_state.h"
#include "finance/solver.h"

namespace {

// Every point a test function was evaluated at, and the call at which it touches a key.
std::vector<double> evaluated;
size_t touchAtCall = 0;

void Record(double x) {
    evaluated.push_back(x);
    if (touchAtCall != 0 && evaluated.size() == touchAtCall) calc.keyDown = 1;
}

double Linear(double x) {
    Record(x);
    return x - 3;
}
double NoRoot(double x) {
    Record(x);
    return x * x + 1;
}
double Flat(double x) {
    Record(x);
    return 5;
}
// The NPV of -1000 now and 300 at the ends of four periods, at x percent.
double Investment(double x) {
    Record(x);
    double r = x * 0.01;
    double s = -1000;
    for (int k = 1; k <= 4; k++) s += 300 / std::pow(1 + r, k);
    return s;
}
bool AnyRate(double) { return true; }
bool RateInRange(double x) { return x > -100 && x < 2000; }

class SolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        evaluated.clear();
        touchAtCall = 0;
        calc.keyDown = 0;
        calc.solverGuess = 0;
    }
    void TearDown() override { calc.keyDown = 0; }
};

TEST_F(SolverTest, ExactGuessConvergesWithoutRetry) {
    calc.solverGuess = 3;
    SolverResult r = SolveWithRetries(Linear, AnyRate, 1e-4);
    EXPECT_EQ(r.status, Converged);
    EXPECT_EQ(r.x, 3.0);
    for (double x : evaluated) EXPECT_GE(x, 3.0) << "a restart was tried";
    EXPECT_EQ(calc.solverGuess, 0.0);
}

TEST_F(SolverTest, NoRootRestartsFromEveryGuessAndFails) {
    SolverResult r = SolveWithRetries(NoRoot, RateInRange, 1e-4);
    EXPECT_EQ(r.status, NotConverged);
    EXPECT_FALSE(r.firstInterrupted);
    for (int guess = -9; guess <= 10; guess++) {
        EXPECT_NE(std::find(evaluated.begin(), evaluated.end(), double(guess)), evaluated.end())
            << "no restart from " << guess;
    }
    EXPECT_EQ(calc.solverGuess, 0.0);
}

TEST_F(SolverTest, FlatFunctionEndsAfterBoundedFlatSteps) {
    SolverResult r = Solve(Flat, 1, 1e-4);
    EXPECT_EQ(r.status, NotConverged);
    // Two bracket searches of at most 101 points each, then at most 19 flat steps.
    EXPECT_LT(evaluated.size(), 260u);
}

TEST_F(SolverTest, FindsTheRateOfReturn) {
    SolverResult r = SolveWithRetries(Investment, RateInRange, 1e-4);
    EXPECT_EQ(r.status, Converged);
    EXPECT_NEAR(r.x, 7.713847, 1e-5);
}

TEST_F(SolverTest, EqualInputsGiveBitIdenticalResults) {
    for (SolverFunction f : {Investment, NoRoot, Flat}) {
        SolverResult first = Solve(f, -7.25, 1e-4);
        std::vector<double> firstPoints = evaluated;
        evaluated.clear();
        SolverResult second = Solve(f, -7.25, 1e-4);
        EXPECT_EQ(std::memcmp(&first.x, &second.x, sizeof(double)), 0);
        EXPECT_EQ(first.status, second.status);
        EXPECT_EQ(firstPoints, evaluated);
        evaluated.clear();
    }
}

TEST_F(SolverTest, TouchDuringFirstSolveKeepsTheGuess) {
    calc.solverGuess = 40;
    touchAtCall = 60;  // inside the main loop of the first solve
    SolverResult r = SolveWithRetries(NoRoot, RateInRange, 1e-4);
    EXPECT_EQ(r.status, Interrupted);
    EXPECT_TRUE(r.firstInterrupted);
    EXPECT_EQ(calc.solverGuess, 40.0);
    EXPECT_TRUE(std::isfinite(r.x));
}

TEST_F(SolverTest, TouchDuringRestartStopsTheRestarts) {
    ASSERT_EQ(Solve(NoRoot, 0, 1e-4).status, NotConverged);
    size_t firstSolveCalls = evaluated.size();
    evaluated.clear();
    ASSERT_EQ(Solve(NoRoot, -9, 1e-4).status, NotConverged);
    size_t firstRestartCalls = evaluated.size();
    evaluated.clear();
    touchAtCall = firstSolveCalls + firstRestartCalls / 2;  // during the restart from -9
    SolverResult r = SolveWithRetries(NoRoot, RateInRange, 1e-4);
    EXPECT_EQ(r.status, Interrupted);
    EXPECT_FALSE(r.firstInterrupted);
    EXPECT_EQ(calc.solverGuess, 0.0);
    EXPECT_LE(evaluated.size(), firstSolveCalls + firstRestartCalls)
        << "restarts went on after the touch";
}

}  // namespace
