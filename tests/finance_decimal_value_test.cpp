// DecimalValue, the decimal a register's double stands for, as a double-double: one tenth for
// 0.1, the double itself for what is no ten-digit decimal, and for every magnitude the same
// hi and lo, bit for bit, as the plain chain of double-double scalings by powers of ten gives
// (its shortcut for the usual magnitudes must not move a bit of what the exact solves read).
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/calc_state.h"
#include "finance/double_double.h"

namespace {

// The decimal by scalings in steps of at most 10^22, each a double-double product or quotient.
Dd Scaled(Dd v, int p) {
    for (; p > 22; p -= 22) v = Multiply(v, 1e22);
    for (; p < -22; p += 22) v = Divide(v, 1e22);
    if (p > 0) v = Multiply(v, std::pow(10.0, p));
    if (p < 0) v = Divide(v, std::pow(10.0, -p));
    return v;
}

Dd ByScalings(double x) {
    if (x == 0 || !std::isfinite(x)) return {x, 0};
    const double a = std::fabs(x);
    const int p = 9 - FloorLog10(a);
    const double scaled = Value(Scaled({a, 0}, p));
    const double digits = std::nearbyint(scaled);
    if (!(std::fabs(scaled - digits) <= 1e-4) || digits >= 1e10) return {x, 0};
    Dd decimal = Scaled({digits, 0}, -p);
    const double ulp = std::nextafter(a, INFINITY) - a;
    if (!(std::fabs(decimal.hi - a) <= 2 * ulp)) return {x, 0};
    return x < 0 ? Negate(decimal) : decimal;
}

void ExpectSameBits(double x) {
    const Dd got = DecimalValue(x), want = ByScalings(x);
    EXPECT_EQ(std::bit_cast<uint64_t>(got.hi), std::bit_cast<uint64_t>(want.hi)) << x;
    EXPECT_EQ(std::bit_cast<uint64_t>(got.lo), std::bit_cast<uint64_t>(want.lo)) << x;
}

TEST(DecimalValue, TenthsAndWhatIsNoDecimal) {
    const Dd tenth = DecimalValue(0.1);
    EXPECT_EQ(tenth.hi, 0.1);
    EXPECT_NE(tenth.lo, 0);  // 0.1 - the double 0.1, some -5.55e-18
    EXPECT_NEAR(tenth.lo, -5.551115123125783e-18, 1e-32);
    EXPECT_EQ(DecimalValue(360).lo, 0);
    const double third = 1.0 / 3;  // no ten-digit decimal
    EXPECT_EQ(DecimalValue(third).hi, third);
    EXPECT_EQ(DecimalValue(third).lo, 0);
    EXPECT_TRUE(std::isinf(DecimalValue(INFINITY).hi));
}

TEST(DecimalValue, EveryMagnitudeAsTheScalingsGiveIt) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> mantissa(1, 10);
    for (int k = 0; k < 20000; ++k) {
        // Keyed values of 1 to 10 digits at every decade the registers hold.
        char text[64];
        const int digits = 1 + static_cast<int>(random() % 10);
        const int exponent = static_cast<int>(random() % 199) - 99;
        std::snprintf(text, sizeof text, "%.*fe%d", digits - 1, mantissa(random), exponent);
        const double keyed = std::strtod(text, nullptr);
        ExpectSameBits(keyed);
        ExpectSameBits(-RoundTo10Digits(keyed));
        // Doubles that stand for no short decimal, and a neighbour of a decimal.
        ExpectSameBits(std::ldexp(mantissa(random), static_cast<int>(random() % 600) - 300));
        ExpectSameBits(std::nextafter(keyed, INFINITY));
    }
    const double edges[] = {DBL_MAX, DBL_MIN, 5e-324, 9.999999999e99, 9.99999999e-100,
                            1e22,    1e23,    1e-13,  1e-14,          9999999999,
                            1e10,    0.5,     -0.0};
    for (double x : edges) ExpectSameBits(x);
}

}  // namespace
