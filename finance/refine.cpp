// Secant refinement of solved rates. Each residual is evaluated in double-double arithmetic (a
// value carried as an unevaluated sum hi + lo, about 32 digits): 1 + r is held exactly, whole
// powers are formed by repeated squaring, and the differences that cancel near the root (the
// growth less one, PV against the discounted payments) keep their digits. The fractional powers
// (a compound odd period, the part-period of a bond) are formed as 1 + expm1(...), exact to a
// double's precision in their distance from 1, which is all the root depends on.
#include "finance/refine.h"

#include <cmath>
#include <cstdint>

#include "finance/double_double.h"

namespace {

// The rates a refinement may reach.
struct RateRange {
    double low, high;
    bool closed;  // the bounds themselves belong to the range
    bool Holds(double x) const { return closed ? x >= low && x <= high : x > low && x < high; }
};

constexpr RateRange OPEN_RATES{-100, 2000, false};
constexpr RateRange CLOSED_RATES{-100, 2000, true};

// Secant steps from x0 and a nearby second point until a step no longer moves the rate, the
// residual is exactly 0, or the rate falls below what the calculator holds apart from 0. The result
// is the point of smallest |residual| met, when the steps settled and that residual is below the
// one at x0; otherwise x0. Steps that do not settle (no root nearby, only a residual that is small)
// leave x0 as it was.
template <class Residual>
double Secant(Residual residual, double x0, RateRange range, RefineStop stop) {
    if (!range.Holds(x0) || stop()) return x0;
    double f0 = residual(x0);
    if (!std::isfinite(f0) || f0 == 0) return x0;
    const double start = x0;
    double best = x0;
    double bestValue = std::fabs(f0);
    // Near 0 the residual's rounding outweighs the rate itself: 0 wins when its residual (the
    // sum of the flows, exact) is no larger.
    auto settled = [&]() {
        if (!(std::fabs(best) < 1e-12)) return best;
        if (stop()) return start;
        double atZero = residual(0);
        return std::fabs(atZero) <= bestValue ? 0.0 : best;
    };
    double probe = std::fabs(x0) * 0x1p-20 + 0x1p-40;
    double x1 = range.Holds(x0 + probe) ? x0 + probe : x0 - probe;
    for (int step = 0; step < 16; step++) {
        if (!range.Holds(x1) || stop()) return start;
        double f1 = residual(x1);
        if (!std::isfinite(f1)) return start;
        if (std::fabs(f1) < bestValue) {
            best = x1;
            bestValue = std::fabs(f1);
        }
        if (f1 == 0) return settled();
        if (f1 == f0) return start;
        double x2 = x1 - f1 * ((x1 - x0) / (f1 - f0));
        if (!std::isfinite(x2)) return start;
        if (std::fabs(x2 - x1) <= std::fabs(x1) * 1e-15) return settled();
        // A root at 0: the steps shrink the rate itself rather than the step.
        if (std::fabs(x2) < CALC_MIN) return 0;
        x0 = x1;
        f0 = f1;
        x1 = x2;
    }
    return start;
}

// The TVM residual at x percent. Below 0 the growth form above; from 0 up the same divided by
// (1 + r)^N, so that neither form overflows for long terms.
Dd TvmResidual(const TvmEquation& e, double x, bool discounted) {
    double N = std::trunc(e.n);
    double f = e.n - N;
    double r = x * 0.01;
    if (r == 0) return Add(Add(TwoProduct(N, e.PMT), e.PV), e.FV);
    Dd u = TwoSum(1, r);
    Dd K = e.simpleOdd ? Add(TwoProduct(r, f), 1) : FractionalPower(r, f);
    Dd payment = Divide(Multiply(e.begin ? u : Dd{1, 0}, e.PMT), r);
    auto periods = static_cast<uint64_t>(N);
    if (discounted) {
        Dd d = Power(Divide(Dd{1, 0}, u), periods);  // (1 + r)^-N
        Dd s = Add(Multiply(K, e.PV), Multiply(d, e.FV));
        return Add(s, Multiply(payment, Subtract(Dd{1, 0}, d)));
    }
    Dd g = Power(u, periods);  // (1 + r)^N
    Dd s = Add(Multiply(Multiply(K, g), e.PV), e.FV);
    return Add(s, Multiply(payment, Add(g, -1)));
}

// The NPV at x percent; below 0 multiplied by (1 + r)^L, L the last period, so that the powers
// stay below 1 in both forms. Group by group: the sum of the powers over a group of m periods
// starting at period s is v^s (1 - v^m)/(1 - v) with v = 1/(1 + r).
Dd NpvResidual(const CashFlowEquation& e, double x, bool discounted) {
    double r = x * 0.01;
    size_t groups = e.flows.size();
    Dd sum{0, 0};
    if (r == 0) {
        for (size_t j = 0; j < groups; j++) sum = Add(sum, TwoProduct(e.flows[j], e.counts[j]));
        return sum;
    }
    Dd u = TwoSum(1, r);
    Dd base = discounted ? Divide(Dd{1, 0}, u) : u;
    Dd lead{1, 0};  // the power of base before the group
    double lastCount = -1;
    Dd groupPower{1, 0};
    for (size_t k = 0; k < groups; k++) {
        size_t j = discounted ? k : groups - 1 - k;
        double count = e.counts[j];
        if (count != lastCount) {
            groupPower = Power(base, static_cast<uint64_t>(count));
            lastCount = count;
        }
        // lead (1 - v^m) as lead less the next lead: one product fewer.
        Dd next = Multiply(lead, groupPower);
        Dd run = discounted ? Subtract(lead, next) : Subtract(next, lead);
        sum = Add(sum, Multiply(run, e.flows[j]));
        lead = next;
    }
    // sum * (1 + r)/r from 0 up (1 - v = r/(1 + r)), sum/r below.
    return discounted ? Divide(Multiply(sum, u), r) : Divide(sum, r);
}

// PV plus the accrued interest less the price with accrued interest at the yield x percent,
// the function of the YTM solve. The general price is v^phi (RV v^(N-1) + R/2 (1 + (1 -
// v^(N-1))/h)) with h the half-year yield, v = 1/(1 + h) and phi = DSC/E.
Dd BondResidual(const BondEquation& e, double x) {
    const BondPeriods& s = e.periods;
    Dd gap = Add(Divide(TwoProduct(s.A, e.coupon), s.E * 2), e.price);
    if (s.DSM <= s.DSC) {
        Dd days = Add(Divide(TwoProduct(x, s.DSM), s.E * 2), 100);
        Dd redemption = Multiply(TwoSum(s.RV * 2, e.coupon), 50);
        return Subtract(gap, Divide(redemption, days));
    }
    double h = x * 0.005;
    double halfCoupon = e.coupon * 0.5;
    if (h == 0) return Subtract(gap, Add(TwoProduct(halfCoupon, s.N), s.RV));
    Dd v = Divide(Dd{1, 0}, TwoSum(1, h));
    Dd w = Power(v, static_cast<uint64_t>(s.N - 1));
    Dd coupons = Multiply(Add(Divide(Subtract(Dd{1, 0}, w), h), 1), halfCoupon);
    Dd dirty = Multiply(FractionalPower(h, -(s.DSC / s.E)), Add(Multiply(w, s.RV), coupons));
    return Subtract(gap, dirty);
}

// Whole counts the closed forms can take; a damaged saved state may hold others.
bool WholeCount(double count, double limit) {
    return count >= 0 && count <= limit && std::trunc(count) == count;
}

}  // namespace

double RefineRate(const TvmEquation& e, double x, RefineStop stop) {
    if (!(e.n >= 0 && e.n < 1e10)) return x;
    bool discounted = x >= 0;
    auto residual = [&](double rate) { return Value(TvmResidual(e, rate, discounted)); };
    return Secant(residual, x, OPEN_RATES, stop);
}

double RefineRateOfReturn(const CashFlowEquation& e, double x, RefineStop stop) {
    if (e.flows.size() != e.counts.size() || e.flows.empty()) return x;
    for (double count : e.counts) {
        if (!WholeCount(count, 1e4)) return x;
    }
    bool discounted = x >= 0;
    auto residual = [&](double rate) { return Value(NpvResidual(e, rate, discounted)); };
    return Secant(residual, x, OPEN_RATES, stop);
}

double RefineYield(const BondEquation& e, double x, RefineStop stop) {
    const BondPeriods& s = e.periods;
    if (!(s.E > 0) || !WholeCount(s.N, 1e4) || !(s.N >= 1)) return x;
    auto residual = [&](double yield) { return Value(BondResidual(e, yield)); };
    return Secant(residual, x, CLOSED_RATES, stop);
}
