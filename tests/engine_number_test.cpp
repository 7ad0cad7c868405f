// The number model and the rounded arithmetic: ten significant digits, the clamp to the
// calculator's range, and sums cut to the digits their larger operand can carry.
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

#include "engine/arithmetic.h"
#include "tests/engine_fixture.h"

namespace {

struct RoundCase {
    double input;
    double result;
    bool overflow;
};

TEST(RoundTo10Digits, RoundsAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double snan = std::numeric_limits<double>::signaling_NaN();
    // clang-format off
    const RoundCase cases[] = {
        // input          result           overflow
        {123456789012.0,  123456789000.0,  false},
        {1e100,           CALC_MAX,        true},
        {-1e100,          -CALC_MAX,       true},
        {nan,             CALC_MAX,        true},
        {snan,            CALC_MAX,        true},
        {inf,             CALC_MAX,        true},
        {-inf,            -CALC_MAX,       true},
        {9.999999999e99,  9.999999999e99,  false},
        {-9.999999999e99, -9.999999999e99, false},
        {5e-100,          0.0,             false},
        {-5e-100,         0.0,             false},
        {9.9999999996,    10.0,            false},  // the carry gives the next power
        {-0.0,            0.0,             false},
    };
    // clang-format on
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.input);
        calc.overflowFlag = !c.overflow;
        double r = RoundTo10Digits(c.input);
        EXPECT_EQ(r, c.result);
        EXPECT_FALSE(std::signbit(r) && r == 0) << "zero must be +0";
        EXPECT_EQ(calc.overflowFlag, c.overflow ? 1 : 0);
    }
}

// The result is (s / 10^p) * r in this order, which is not always the double nearest to the
// ten-digit decimal: 2/3 gives 0.6666666667000001, and a reordered product would differ.
TEST(RoundTo10Digits, KeepsTheOrderOfEvaluation) {
    EXPECT_EQ(RoundTo10Digits(2.0 / 3), 0.6666666667000001);
    EXPECT_EQ(RoundTo10Digits(0.7778213901), 0.7778213901000001);
    EXPECT_EQ(RoundTo10Digits(-0.7778213901), -0.7778213901000001);
    EXPECT_EQ(RoundTo10Digits(3.907042365e18), 3.9070423649999995e18);
    EXPECT_EQ(RoundTo10Digits(335509580000000.0), 335509579999999.94);
}

TEST(RoundTo10Digits, SmallestValueStaysNonZero) {
    calc.overflowFlag = 1;
    double r = RoundTo10Digits(9.999999995e-100);
    EXPECT_DOUBLE_EQ(r, 9.999999995e-100);
    EXPECT_EQ(calc.overflowFlag, 0);
    EXPECT_EQ(RoundTo10Digits(9.99999999e-100), 9.99999999e-100);
}

// The rounding is (s / 10^p) * floor(|v| 10^p + 0.5) with 10^p from std::pow, in that order,
// whatever tables stand in for the divisions and the powers: to the bit, for values of both
// signs in every decade the calculator holds.
TEST(RoundTo10Digits, IsTheQuotientOfThePowerToTheBit) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-99, 99.99);
    for (int k = 0; k < 200000; ++k) {
        const double v = (k % 2 ? -1 : 1) * std::pow(10.0, exponent(random));
        const double a = std::fabs(v);
        const int p = 9 - static_cast<int>(std::floor(std::log10(a)));
        const double scale = std::pow(10.0, p);
        const double expected = ((v < 0 ? -1.0 : 1.0) / scale) * std::floor(a * scale + 0.5);
        ASSERT_EQ(RoundTo10Digits(v), expected) << std::setprecision(17) << v;
    }
}

// The decade found by comparison is the one std::log10 gives, next to every power of ten the
// calculator holds (a few units of the last place either side) and at random in between.
TEST(FloorLog10, AgreesWithTheLibrary) {
    auto check = [](double a) {
        ASSERT_EQ(FloorLog10(a), static_cast<int>(std::floor(std::log10(a))))
            << std::setprecision(17) << a;
    };
    for (int p = -100; p <= 100; ++p) {
        double power = std::pow(10.0, p);
        double below = power, above = power;
        for (int step = 0; step < 8; ++step) {
            check(below);
            check(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, INFINITY);
        }
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-100, 100);
    for (int k = 0; k < 100000; ++k) check(std::pow(10.0, exponent(random)));
    check(CALC_MIN);
    check(CALC_MAX);
    check(5e-324);  // beyond the numbers held, still the library's answer
    check(1.7e308);
}

struct SumCase {
    double a, b;
    bool subtract;
    double result;
};

TEST(RoundedArithmetic, SumsDropNoiseBelowTheLargerOperand) {
    // clang-format off
    const SumCase cases[] = {
        // a           b                 subtract result
        {1.000000001,  1,                true,  1e-9},          // not 1.000000082740371e-9
        {0.1,          0.2,              false, 0.3},
        {1e10,         1,                false, 1e10},          // needs eleven digits
        {1,            0.99999999999999, true,  0},             // below the last digit of 1
        {5,            5,                true,  0},
        {0.6813885961, 0.0005608465509,  true,  0.6808277496},  // 11 digits, then 10
        // truncation of the magnitudes: 0.9999999999 counts as magnitude 0, so the sum is
        // printed to 11 digits (1.0000000005) and then rounds up; floor would give 1.
        {0.9999999999, 5.9e-10,          false, 1.000000001},
    };
    // clang-format on
    for (const SumCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << (c.subtract ? " - " : " + ") << c.b);
        EXPECT_EQ(c.subtract ? SubtractRounded(c.a, c.b) : AddRounded(c.a, c.b), c.result);
    }
}

TEST(RoundedArithmetic, OverflowClampsAndSetsTheFlag) {
    EXPECT_EQ(AddRounded(9e99, 9e99), CALC_MAX);
    EXPECT_EQ(calc.overflowFlag, 1);
    EXPECT_EQ(MultiplyRounded(1e99, -10), -CALC_MAX);
    EXPECT_EQ(calc.overflowFlag, 1);
    EXPECT_EQ(MultiplyRounded(3, 4), 12);
    EXPECT_EQ(calc.overflowFlag, 0);
}

TEST(RoundedArithmetic, IntegerAndFractionParts) {
    EXPECT_EQ(IntegerPart(12.75), 12);
    EXPECT_EQ(IntegerPart(-12.75), -12);
    EXPECT_EQ(FractionPart(12.75), 0.75);
    EXPECT_EQ(FractionPart(-12.75), -0.75);
    EXPECT_TRUE(IsInteger(3));
    EXPECT_TRUE(IsInteger(-1e99));
    EXPECT_FALSE(IsInteger(0.5));
    EXPECT_FALSE(IsInteger(CALC_MAX));  // the clamp is no integer
}

struct OperatorCase {
    double y, x;
    int op;
    int status;
    double result;
};

TEST(RoundedArithmetic, ApplyOperatorAndItsErrors) {
    // clang-format off
    const OperatorCase cases[] = {
        // y   x    op           status        result
        {2,    3,   AlgAdd,      StatusOk,     5},
        {2,    3,   AlgSubtract, StatusOk,     -1},
        {2,    3,   AlgMultiply, StatusOk,     6},
        {10,   3,   AlgDivide,   StatusOk,     3.333333333},
        {5,    0,   AlgDivide,   StatusError0, 0},
        {-2,   3,   AlgPower,    StatusOk,     -8},
        {-2,   0.5, AlgPower,    StatusError0, 0},
        {0,    0,   AlgPower,    StatusError0, 0},
        {0,    -1,  AlgPower,    StatusError0, 0},
        {0,    2,   AlgPower,    StatusOk,     0},
        {2,    10,  AlgPower,    StatusOk,     1024},
        {1e99, 10,  AlgMultiply, StatusOk,     CALC_MAX},     // overflow is no error
        {1,    1,   AlgNone,     StatusError0, 0},
    };
    // clang-format on
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " op" << c.op << " " << c.x);
        CalcNumber result = 0;
        EXPECT_EQ(ApplyOperator(c.y, c.x, c.op, result), c.status);
        if (c.status == StatusOk) {
            EXPECT_EQ(result, c.result);
        }
    }
}

}  // namespace
