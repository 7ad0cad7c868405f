// Summation statistics through the keys: the sums in R1 to R6, the results and their stack
// effects, and every "Error 2" with the stack and the sums left as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "stats/statistics.h"
#include "tests/engine_fixture.h"

namespace {

// Every case starts from the default machine state.
void StartCalculator() {
    ResetMachine();
    FreshCalculator();
}

// Data sets, each pair keyed as y ENTER x Σ+.
constexpr const char* TWO_PAIRS = "2 ENTER 1 S+ 4 ENTER 3 S+";    // (1, 2), (3, 4)
constexpr const char* ONE_PAIR = "4 ENTER 2 S+";                  // (2, 4)
constexpr const char* NONE_LEFT = "4 ENTER 2 S+ 4 ENTER 2 g S+";  // (2, 4) added and removed
// (0, 0), (1, 1), (0, 1), (1, 0): no correlation, a flat line of y on x
constexpr const char* UNCORRELATED = "0 ENTER 0 S+ 1 ENTER 1 S+ 1 ENTER 0 S+ 0 ENTER 1 S+";
constexpr const char* RISING = "1 ENTER 1 S+ 5 ENTER 3 S+ 9 ENTER 5 S+";   // y = 2x − 1
constexpr const char* FALLING = "6 ENTER 1 S+ 4 ENTER 2 S+ 2 ENTER 3 S+";  // y = 8 − 2x
constexpr const char* SAME_X = "2 ENTER 1 S+ 3 ENTER 1 S+";                // (1, 2), (1, 3)
constexpr const char* SAME_Y = "2 ENTER 1 S+ 2 ENTER 3 S+";                // (1, 2), (3, 2)
constexpr const char* X_SUM_ZERO = "5 ENTER 1 S+ 3 ENTER 1 CHS S+";        // (1, 5), (−1, 3)
// three times (1, 1), then (5, 2) removed although never added: Σx² n − Σx Σx < 0
constexpr const char* OVER_REMOVED = "1 ENTER 1 S+ 1 ENTER 1 S+ 1 ENTER 1 S+ 2 ENTER 5 g S+";

struct Machine {
    CalcNumber x, y, z, t, lastX;
    CalcNumber sums[7];  // R0 to R6
    bool operator==(const Machine&) const = default;
};

Machine TakeMachine() {
    Machine m{calc.X, calc.Y, calc.Z, calc.T, calc.LSTx, {}};
    for (int k = 0; k < 7; ++k) m.sums[k] = calc.registers[k];
    return m;
}

TEST(StatsKeys, SigmaPlusAddsRoundedTermsAndShowsN) {
    StartCalculator();
    PressKeys(ONE_PAIR);
    const double expected[7] = {0, 1, 2, 4, 4, 16, 8};
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(calc.registers[k], expected[k]) << "R" << k;
    EXPECT_DOUBLE_EQ(calc.X, 1);
    EXPECT_DOUBLE_EQ(calc.Y, 4);
    EXPECT_DOUBLE_EQ(calc.LSTx, 2);
    EXPECT_EQ(Display(), "1.00");
    // n is overwritten by the next number, not pushed.
    PressKeys("7");
    PressKeys("ENTER");
    EXPECT_DOUBLE_EQ(calc.X, 7);
    EXPECT_DOUBLE_EQ(calc.Z, 4);
}

TEST(StatsKeys, SigmaMinusUndoesSigmaPlus) {
    StartCalculator();
    PressKeys("2 ENTER 1 S+ 4.5 ENTER 0.3 S+");
    Machine once = TakeMachine();
    PressKeys("7.25 ENTER 1.5 S+ 7.25 ENTER 1.5 g S+");
    Machine undone = TakeMachine();
    EXPECT_DOUBLE_EQ(calc.X, 2);
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(undone.sums[k], once.sums[k]) << "R" << k;
}

TEST(StatsKeys, SumsKeepTheDigitsOfTheAdditions) {
    // The terms are rounded, the sums are not: 0.1 + 0.2 stays as the addition leaves it.
    StartCalculator();
    PressKeys("0 ENTER 0.1 S+ 0 ENTER 0.2 S+");
    EXPECT_EQ(calc.registers[2], 0.1 + 0.2);
}

TEST(StatsKeys, SumsStayWithinTheNumberRangeAndSurviveARestart) {
    // Sums of terms at the limits would leave the range the calculator holds: beyond
    // ±9.999999999e99 they stay at the limit, below 9.99999999e-100 they become 0, so that the
    // state file that keeps them loads again.
    // clang-format off
    const char* cases[] = {
        "9 EEX 99 ENTER S+ S+",                                          // Σx², Σy, Σy², Σxy
        "9 EEX 99 ENTER CHS ENTER S+ S+",                                // the same, negative
        "2 EEX 99 CHS ENTER S+ 1.5 EEX 99 CHS ENTER g S+",               // Σx = Σy = 5e-100
    };
    // clang-format on
    std::string path = testing::TempDir() + "velloran_stats_sums_" + std::to_string(getpid());
    for (const char* keys : cases) {
        SCOPED_TRACE(keys);
        StartCalculator();
        PressKeys(keys);
        CalcNumber sums[7];
        for (int k = 1; k <= 6; ++k) {
            sums[k] = calc.registers[k];
            double a = std::fabs(sums[k]);
            EXPECT_TRUE(a == 0 || (a >= 9.99999999e-100 && a <= CALC_MAX)) << "R" << k;
        }
        SetStateFilePath(path);
        EXPECT_TRUE(WriteStateFile());
        for (int k = 1; k <= 6; ++k) calc.registers[k] = 0;
        EXPECT_TRUE(ReadStateFile());
        SetStateFilePath("");
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(calc.registers[k], sums[k]) << "R" << k;
    }
    std::remove(path.c_str());
}

TEST(StatsKeys, SigmaMinusMayTakeNBelowZero) {
    StartCalculator();
    PressKeys("4 ENTER 2 g S+");
    EXPECT_DOUBLE_EQ(calc.X, -1);
    EXPECT_DOUBLE_EQ(calc.registers[2], -2);
    EXPECT_DOUBLE_EQ(calc.registers[5], -16);
}

// After the data, a function and the X and Y it gives.
struct ResultCase {
    const char* data;
    const char* keys;
    double x;
    double y;
};

TEST(StatsKeys, ResultsFromTheSums) {
    // clang-format off
    const ResultCase cases[] = {
        // data         keys           X             Y
        {TWO_PAIRS,     "g 0",         2,            3},            // x̄, ȳ
        {TWO_PAIRS,     "g .",         1.414213562,  1.414213562},  // sx, sy
        {TWO_PAIRS,     "5 g 2",       6,            1},            // ŷ(5), r
        {TWO_PAIRS,     "6 g 1",       5,            1},            // x̂(6), r
        {TWO_PAIRS,     "g 6",         3.5,          4},            // x̄w over n; Y stays
        {TWO_PAIRS,     "RCL S+",      4,            6},            // Σx, Σy
        {TWO_PAIRS,     "1 STO 1 g 0", 4,            6},            // n = 1 as stored
        {UNCORRELATED,  "3 g 2",       0.5,          0},            // ŷ is ȳ, r = 0
        {RISING,        "7 g 1",       4,            1},            // negative intercept
        {RISING,        "4 g 2",       7,            1},
        {FALLING,       "5 g 2",       -2,           -1},
    };
    // clang-format on
    for (const ResultCase& row : cases) {
        SCOPED_TRACE(std::string(row.data) + " | " + row.keys);
        StartCalculator();
        PressKeys(row.data);
        PressKeys(row.keys);
        EXPECT_DOUBLE_EQ(calc.X, row.x);
        EXPECT_DOUBLE_EQ(calc.Y, row.y);
    }
}

TEST(StatsKeys, MeansFollowTheLiftForTheFirstPush) {
    // Straight after Σ+ the lift is disabled: ȳ overwrites n.
    StartCalculator();
    PressKeys(std::string(TWO_PAIRS) + " g 0");
    EXPECT_DOUBLE_EQ(calc.Z, 4);  // the y of the last pair, still in Y before
    // A number keyed before enables it: the number is pushed to Z.
    StartCalculator();
    PressKeys(std::string(TWO_PAIRS) + " 9 g 0");
    EXPECT_DOUBLE_EQ(calc.Z, 9);
    EXPECT_DOUBLE_EQ(calc.T, 4);
}

TEST(StatsKeys, EstimatesAlwaysLiftAndKeepXInLastX) {
    for (const char* keys : {"g 1", "g 2"}) {
        SCOPED_TRACE(keys);
        StartCalculator();
        PressKeys(std::string(TWO_PAIRS) + " 8 ENTER 7 ENTER 5");
        PressKeys("ENTER");  // lift disabled: the estimate must lift all the same
        Machine before = TakeMachine();
        PressKeys(keys);
        EXPECT_DOUBLE_EQ(calc.Y, 1);
        EXPECT_DOUBLE_EQ(calc.Z, before.y);
        EXPECT_DOUBLE_EQ(calc.T, before.z);
        EXPECT_DOUBLE_EQ(calc.LSTx, before.x);
    }
}

TEST(StatsKeys, ClearSumsClearsStackAndSumsOnly) {
    StartCalculator();
    PressKeys("9 STO 7 3 STO 0 2 ENTER 1 S+ 5 ENTER 6 ENTER f SST");
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(calc.registers[k], 0) << "R" << k;
    EXPECT_DOUBLE_EQ(calc.registers[7], 9);
    EXPECT_DOUBLE_EQ(calc.registers[0], 3);
    EXPECT_DOUBLE_EQ(calc.LSTx, 1);
    EXPECT_DOUBLE_EQ(calc.X, 0);
    EXPECT_DOUBLE_EQ(calc.Y, 0);
    EXPECT_DOUBLE_EQ(calc.Z, 0);
    EXPECT_DOUBLE_EQ(calc.T, 0);
    EXPECT_EQ(Display(), "0.00");
}

TEST(StatsKeys, TooFewOrUnsuitableDataShowError2AndChangeNothing) {
    struct ErrorCase {
        const char* data;
        const char* keys;
    };
    // clang-format off
    const ErrorCase cases[] = {
        // data          function
        {"",             "g 0"},  // x̄ with n = 0
        {NONE_LEFT,      "g 0"},  // x̄ after the only pair was removed
        {"",             "g ."},  // s with n = 0
        {ONE_PAIR,       "g ."},  // s with n = 1
        {OVER_REMOVED,   "g ."},  // s with a negative spread
        {ONE_PAIR,       "g 1"},  // x̂ with n = 1
        {ONE_PAIR,       "g 2"},  // ŷ with n = 1
        {SAME_X,         "g 1"},  // x̂, all x equal
        {SAME_X,         "g 2"},  // ŷ, all x equal
        {SAME_Y,         "g 1"},  // x̂, all y equal
        {SAME_Y,         "g 2"},  // ŷ, all y equal (Q = 0)
        {UNCORRELATED,   "g 1"},  // x̂ on a flat line
        {"",             "g 6"},  // x̄w with no data
        {X_SUM_ZERO,     "g 6"},  // x̄w with Σx = 0
    };
    // clang-format on
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(std::string(row.data) + " | " + row.keys);
        StartCalculator();
        PressKeys(std::string(row.data) + " 7 ENTER");
        Machine before = TakeMachine();
        PressKeys(row.keys);
        EXPECT_EQ(Display(), "Error 2");
        EXPECT_TRUE(TakeMachine() == before);
    }
}

}  // namespace
