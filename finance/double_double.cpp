// The decimal a double stands for, as a double-double.
#include "finance/double_double.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/calc_state.h"

namespace {

// v * 10^p in steps of exact powers of ten, each step exact to double-double precision.
Dd ScaleByPowerOfTen(Dd v, int p) {
    for (; p > EXACT_POWER_HIGH; p -= EXACT_POWER_HIGH) v = Multiply(v, 1e22);
    for (; p < -EXACT_POWER_HIGH; p += EXACT_POWER_HIGH) v = Divide(v, 1e22);
    if (p > 0) v = Multiply(v, EXACT_POWERS[p]);
    if (p < 0) v = Divide(v, EXACT_POWERS[-p]);
    return v;
}

// digits / 10^p for 1 <= p <= 22, as Divide({digits, 0}, 10^p) gives it, in fewer steps: each
// remainder of that division (digits less 10^p times a quotient so far) is a double exactly,
// the remainder of a correctly rounded quotient, so Divide's double-double subtractions come
// to one fma each.
Dd DividedByPowerOfTen(double digits, int p) {
    const double power = EXACT_POWERS[p];
    const double q1 = digits / power;
    const double r1 = std::fma(-power, q1, digits);
    const double q2 = r1 / power;
    const double r2 = std::fma(-power, q2, r1);
    const double q3 = r2 / power;
    return Add(QuickTwoSum(q1, q2), q3);
}

}  // namespace

Dd DecimalValue(double x) {
    if (x == 0 || !std::isfinite(x)) return {x, 0};
    const double a = std::fabs(x);
    // a * 10^p has ten digits before the point; they are the decimal's digits when they make a
    // whole number to within a small part of its last unit. For the usual magnitudes (p from 0
    // to 22) the double-double product rounds to the plain one.
    const int p = 9 - FloorLog10(a);  // floor(log10(a)), without the call
    const double scaled =
        p >= 0 && p <= EXACT_POWER_HIGH ? a * EXACT_POWERS[p] : Value(ScaleByPowerOfTen({a, 0}, p));
    const double digits = std::nearbyint(scaled);
    if (!(std::fabs(scaled - digits) <= 1e-4) || digits >= 1e10) return {x, 0};
    Dd decimal = p >= 1 && p <= EXACT_POWER_HIGH ? DividedByPowerOfTen(digits, p)
                                                 : ScaleByPowerOfTen({digits, 0}, -p);
    // The decimal lies within a rounding or two of a; anything else was never that decimal.
    // The next double above a, finite and above 0, is the next bit pattern.
    const double ulp = std::bit_cast<double>(std::bit_cast<uint64_t>(a) + 1) - a;
    if (!(std::fabs(decimal.hi - a) <= 2 * ulp)) return {x, 0};
    return x < 0 ? Negate(decimal) : decimal;
}
