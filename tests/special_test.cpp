// n!, N(z) and z: the approximations against the standard library's gamma and error functions,
// and the keys with their stack effects and "Error 0" cases.
#include "stats/special.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine_fixture.h"

namespace {

// Every case starts from the default machine state.
void StartCalculator() {
    ResetMachine();
    FreshCalculator();
}

double ReferenceCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(SpecialMath, GammaMatchesFactorialsToTenDigits) {
    for (double n : {0.0, 1.0, 2.0, 5.0, 10.0, 13.0, 14.0, 20.0, 40.0, 69.0}) {
        double exact = std::tgamma(n + 1);
        EXPECT_NEAR(GammaLanczos(n + 1), exact, exact * 1e-10) << n << "!";
    }
}

TEST(SpecialMath, GammaOfHalfIntegers) {
    // The series is a gamma function, not only a factorial: Γ(0.5) = √π.
    for (double x : {0.5, 1.5, 3.5, 10.5}) {
        double exact = std::tgamma(x);
        EXPECT_NEAR(GammaLanczos(x), exact, exact * 1e-10) << x;
    }
}

TEST(SpecialMath, NormalCdfOverBothRangesAndBeyond) {
    // Central range, near the switch to the continued fraction on both sides, the far tail.
    // The approximation is accurate to about 1e-16 absolute; far out in the lower tail that
    // leaves eight or nine significant digits.
    for (double x : {0.3, 1.0, 1.96, 3.0, 5.5, 7.0709, 7.0711, 9.0, 20.0, 36.9}) {
        double upper = ReferenceCdf(-x);
        EXPECT_NEAR(NormalCdf(-x), upper, 1e-16) << -x;
        EXPECT_NEAR(NormalCdf(-x), upper, upper * 1e-8) << -x;
        EXPECT_NEAR(1 - NormalCdf(x), upper, 1e-15) << x;
    }
    EXPECT_EQ(NormalCdf(0), 0.5);
    EXPECT_EQ(NormalCdf(37.5), 1);
    EXPECT_EQ(NormalCdf(-37.5), 0);
}

TEST(SpecialMath, QuantileInvertsTheDistributionInEachRange) {
    // Central (|p − 0.5| ≤ 0.425), near tail (√−ln p ≤ 5) and far tail, on both sides.
    for (double p : {0.5, 0.6, 0.9, 0.925, 0.975, 0.999, 1e-5, 1e-10, 1e-12, 1e-20, 1e-100}) {
        double z = 0;
        ASSERT_EQ(NormalQuantile(p, z), StatusOk) << p;
        EXPECT_NEAR(ReferenceCdf(z), p, p * 1e-12) << p;
        if (p < 1e-5) continue;  // 1 − p would lose the tail's digits
        double mirrored = 0;
        ASSERT_EQ(NormalQuantile(1 - p, mirrored), StatusOk) << p;
        EXPECT_NEAR(mirrored, -z, std::fabs(z) * 1e-9 + 1e-15) << p;
    }
}

TEST(SpecialMath, QuantileFailsOutsideTheOpenInterval) {
    for (double p : {0.0, 1.0, -0.5, 1.5}) {
        double z = 7;
        EXPECT_EQ(NormalQuantile(p, z), StatusError0) << p;
    }
}

// A key sequence and what X and Y hold afterwards.
struct SpecialCase {
    const char* keys;
    double x;
    double y;
    bool checkY;
};

void RunSpecialCases(const std::vector<SpecialCase>& cases) {
    for (const SpecialCase& row : cases) {
        SCOPED_TRACE(row.keys);
        StartCalculator();
        PressKeys(row.keys);
        EXPECT_DOUBLE_EQ(calc.X, row.x);
        if (row.checkY) {
            EXPECT_DOUBLE_EQ(calc.Y, row.y);
        }
    }
}

TEST(SpecialKeys, FactorialOfWholeNumbers) {
    // The stack does not lift: Y keeps the 0 pushed when the number was keyed.
    // clang-format off
    RunSpecialCases({
        // keys    n!              Y
        {"0 g 3",  1,              0, true},
        {"1 g 3",  1,              0, true},
        {"5 g 3",  120,            0, true},
        {"13 g 3", 6227020800,     0, true},
        {"14 g 3", 87178291200,    0, true},
        {"20 g 3", 2.432902008e18, 0, true},
        {"69 g 3", 1.711224524e98, 0, true},
        {"70 g 3", 9.999999999e99, 0, true},  // clamps without an error
    });
    // clang-format on
}

TEST(SpecialKeys, FactorialKeepsTheArgumentInLastX) {
    StartCalculator();
    PressKeys("7 ENTER 5 g 3");
    EXPECT_DOUBLE_EQ(calc.X, 120);
    EXPECT_DOUBLE_EQ(calc.Y, 7);
    EXPECT_DOUBLE_EQ(calc.LSTx, 5);
    EXPECT_EQ(Display(), "120.00");
}

TEST(SpecialKeys, NormalDistributionLeavesTheUpperTailInY) {
    // clang-format off
    RunSpecialCases({
        // keys          N(z)             1 − N(z)
        {"0 g 9",        0.5,             0.5,             true},
        {"1.96 g 9",     0.9750021049,    0.02499789515,   true},
        {"1.96 CHS g 9", 0.02499789515,   0.9750021049,    true},
        {"5 g 9",        0.9999997133,    2.866515719e-7,  true},  // the tail as its own value
        {"7.071 g 9",    1,               7.691056981e-13, true},  // beyond N's ten decimals
        {"6 CHS g 9",    9.865876450e-10, 0.999999999,     true},  // the far lower tail
        {"38 g 9",       1,               0,               true},
        {"38 CHS g 9",   0,               1,               true},
    });
    // clang-format on
}

TEST(SpecialKeys, NormalDistributionPushesTheArgument) {
    // A number just keyed enables the lift: z ends in Z and in LSTx.
    StartCalculator();
    PressKeys("1.96 g 9");
    EXPECT_DOUBLE_EQ(calc.Z, 1.96);
    EXPECT_DOUBLE_EQ(calc.LSTx, 1.96);
    // After ENTER the lift is disabled: the first push overwrites the copy of z.
    StartCalculator();
    PressKeys("3 ENTER 1.96 ENTER g 9");
    EXPECT_DOUBLE_EQ(calc.Z, 1.96);
    EXPECT_DOUBLE_EQ(calc.T, 3);
    EXPECT_DOUBLE_EQ(calc.LSTx, 1.96);
}

TEST(SpecialKeys, QuantileKeepsTheProbabilityInY) {
    // clang-format off
    RunSpecialCases({
        // keys              z             p
        {"0.5 g /",          0,            0.5,   true},
        {"0.975 g /",        1.959963985,  0.975, true},
        {"0.025 g /",        -1.959963985, 0.025, true},
        {"0.95 g /",         1.644853627,  0.95,  true},
        {"0.99 g /",         2.326347874,  0.99,  true},
        {"1 EEX 20 CHS g /", -9.26234009,  1e-20, true},
    });
    // clang-format on
}

// Stack and LSTx, to show that a refused function changes nothing.
struct StackSnapshot {
    CalcNumber x, y, z, t, lastX;
    bool operator==(const StackSnapshot&) const = default;
};
StackSnapshot TakeStack() { return {calc.X, calc.Y, calc.Z, calc.T, calc.LSTx}; }

TEST(SpecialKeys, ImproperArgumentsShowError0AndChangeNothing) {
    struct ErrorCase {
        const char* setup;
        const char* keys;
    };
    // clang-format off
    const ErrorCase cases[] = {
        // setup, X finished      function
        {"4 ENTER 2.5 ENTER",     "g 3"},  // n! of a fraction
        {"4 ENTER 1 CHS ENTER",   "g 3"},  // n! of a negative number
        {"4 ENTER 1 ENTER",       "g /"},  // z of 1
        {"4 ENTER 0 ENTER",       "g /"},  // z of 0
        {"4 ENTER 1.5 ENTER",     "g /"},  // z above 1
        {"4 ENTER 0.5 CHS ENTER", "g /"},  // z of a negative probability
    };
    // clang-format on
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(std::string(row.setup) + " | " + row.keys);
        StartCalculator();
        PressKeys(row.setup);
        StackSnapshot before = TakeStack();
        PressKeys(row.keys);
        EXPECT_EQ(Display(), "Error 0");
        EXPECT_TRUE(TakeStack() == before);
    }
}

}  // namespace
