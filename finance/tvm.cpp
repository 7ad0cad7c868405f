// Time value of money over the registers n, i, PV, PMT and FV:
//   PV*K*(1 + r)^N + (1 + r*S)*PMT*((1 + r)^N - 1)/r + FV = 0
// with r = i*0.01, N and f the integer and fractional parts of n, S = 1 in BEGIN mode, and K the
// growth over the odd fraction f (simple or, with "C" shown, compound). n, PV, PMT and FV are
// solved at once; i needs the iterative solver and runs in the background.
#include "finance/tvm.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "finance/double_double.h"
#include "finance/refine.h"
#include "finance/solver.h"
#include "run/runner.h"

namespace {

// The quantities every solve derives from the registers and modes.
struct Terms {
    double r;  // rate as a fraction, always i*0.01
    double N;  // whole periods
    double f;  // odd fraction of a period
    double S;  // 1 for payments at the beginning
    double K;  // growth of PV over the odd fraction
};

Terms TermsAt(const TvmInputs& in, double rate) {
    Terms t;
    t.r = rate * 0.01;
    t.N = IntegerPart(in.n);
    t.f = FractionPart(in.n);
    t.S = in.endMode ? 0 : 1;
    t.K = in.simpleOddPeriod ? t.r * t.f + 1 : std::pow(t.r + 1, t.f);
    return t;
}

Terms TermsAt(double rate) { return TermsAt(TvmInputsNow(), rate); }

double& Register(int reg) {
    switch (reg) {
    case RegN: return calc.n;
    case RegI: return calc.i;
    case RegPV: return calc.PV;
    case RegPMT: return calc.PMT;
    default: return calc.FV;
    }
}

// A financial key's error: the message, nothing stored, and the next financial key still solves.
void ReportFinancial(int code) {
    ShowStatus(code, true);
    calc.lastKeyWasFinancial = 1;
}

// ---------------------------------------------------------------- the quick solves
// The exact solves below take some hundreds of nanoseconds, mostly in reading the registers'
// decimals and in the double-double growth. For a whole n the same results come in plain double
// arithmetic, with a bound on the distance of each double from the exact value carried along:
// when every value within the bound rounds to the same ten digits, the exact solve would give
// those digits too, and the double is rounded instead. Otherwise (a result near a rounding
// boundary, terms that cancel, an odd period, an error) the exact solve runs as before.
//
// The bounds take the registers as within six units of their last place of the decimals they
// hold, each rounding as within half a unit, and log, exp and expm1 as within four units of
// the last place of their results (glibc's are within one). The exact solve's own error, its
// last rounding to a double and the sums it takes as 0 where they cancel below 1e-26 of their
// terms, is within another 2^-58 of the terms; the bound used is twice the sum of the two.

constexpr double UNIT = 0x1p-53;   // half a unit in the last place, relative
constexpr double LIBM = 8 * UNIT;  // the error of log, exp and expm1, relative
constexpr double EXACT = 0x1p-58;  // the exact solve's distance from the exact value
constexpr double SAFETY = 2;       // room for the rounding of the bounds themselves
constexpr double QUICK_PERIODS = 0x1p24;

// A double and a bound on its distance from the exact value it stands for. The bound is
// infinite (or NaN) where it cannot be given, and then settles nothing.
struct Bounded {
    double v;
    double e;
};

Bounded Keyed(double x) { return {x, 6 * UNIT * std::fabs(x)}; }
Bounded Exactly(double x) { return {x, 0}; }
Bounded Plus(Bounded a, Bounded b) {
    double v = a.v + b.v;
    return {v, a.e + b.e + UNIT * std::fabs(v)};
}
Bounded Neg(Bounded a) { return {-a.v, a.e}; }
Bounded Times(Bounded a, Bounded b) {
    double v = a.v * b.v;
    return {v, std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + UNIT * std::fabs(v)};
}
// 1 / b: |1/b' - 1/b| <= e/(|b'| (|b'| - e)), below e/b'^2 (1 + 2 e/|b'|) while e/|b'| <= 1/2.
Bounded Reciprocal(Bounded b) {
    double v = 1 / b.v;
    double a = std::fabs(v);
    double share = b.e * a;
    if (!(share <= 0.5)) return {v, INFINITY};
    return {v, share * a * (1 + 2 * share) + UNIT * a};
}
Bounded Over(Bounded a, Bounded b) { return Times(a, Reciprocal(b)); }

// 10^p for -100 <= p <= 110 within 2e-14 of it, for the checks below.
struct DecadeTable {
    double value[211];
    constexpr DecadeTable() : value() {
        double up = 1;
        for (int p = 0; p <= 110; ++p, up *= 10) value[p + 100] = up;
        for (int p = 1; p <= 100; ++p) value[100 - p] = 1 / value[100 + p];
    }
};
constexpr DecadeTable DECADES;
double Decade(int p) { return DECADES.value[p + 100]; }

// True when RoundTo10Digits gives the same for every value within `bound` of x. It rounds |x|
// times 10^(9 - e), e the decade of |x|, to a whole number; the whole interval lies in one
// decade, away from its ends, and its two ends scaled lie in one whole number's rounding, a
// thousandth of a unit away from its edges: far more than the table's power and RoundTo10Digits's
// own can differ by there (2e-4).
bool TenDigitsSettled(double x, double bound) {
    const double a = std::fabs(x);
    const double low = a - bound, high = a + bound;
    if (!(low >= 1e-98 && high <= 9e99)) return false;
    // The decade from the binary exponent, floor(b log10 2) or one more.
    const int binary = static_cast<int>((std::bit_cast<uint64_t>(low) >> 52) & 0x7FF) - 1023;
    int e = (binary * 78913) >> 18;
    if (low >= Decade(e + 1)) ++e;
    if (!(low >= Decade(e) * (1 + 1e-9) && high <= Decade(e + 1) * (1 - 1e-9))) return false;
    const double scale = Decade(9 - e);
    // Both below 1.1e10 and above 0: the conversion is their floor.
    return static_cast<int64_t>(low * scale + (0.5 - 1e-3)) ==
           static_cast<int64_t>(high * scale + (0.5 + 1e-3));
}

// The growth at the rate i over the whole count N, in doubles with their bounds.
struct QuickGrowth {
    Bounded r;  // i / 100
    Bounded w;  // 1 + r S
    Bounded G;  // (1 + r)^N - 1
    Bounded g;  // (1 + r)^N
    Bounded A;  // G / r
};

// ln(1 + y) for y from -0.5 up with y.e tiny, as log(w) y/(w - 1) with w = 1 + y rounded: the
// rounding of w moves ln(w)/(w - 1) by less than a unit of its last place, w - 1 is exact below
// 2 and the division and product round once each. The slope 1/(1 + y) is below 2.01 (1 from 0 up).
Bounded LogOnePlus(Bounded y) {
    const double w = 1 + y.v;
    const double v = w == 1 ? y.v : std::log(w) * (y.v / (w - 1));
    return {v, (LIBM + 4 * UNIT) * std::fabs(v) + (y.v >= 0 ? y.e : 2.01 * y.e)};
}

Bounded QuickRate(double i) {
    double r = i / 100;
    return {r, 8 * UNIT * std::fabs(r)};
}

// The rates and counts the quick solves take: a whole n up to 2^24, a rate from -50 % up to
// 10^10 %, not 0 and not so small that the products of the registers with it could leave the
// normal doubles.
bool QuickRateAndCount(const TvmInputs& in, double i) {
    return i > -50 && i < 1e10 && std::fabs(i) >= 1e-40 && in.n >= 0 && in.n <= QUICK_PERIODS &&
           std::trunc(in.n) == in.n;
}

// A register the quick solves take: 0, or a magnitude from 1e-80 to 1e100 (no NaN, no infinity).
bool QuickRegister(double x) { return x == 0 || (std::fabs(x) >= 1e-80 && std::fabs(x) <= 1e100); }

bool QuickGrowthOf(const TvmInputs& in, double i, QuickGrowth& q) {
    if (!QuickRateAndCount(in, i)) return false;
    if (!(QuickRegister(in.PV) && QuickRegister(in.PMT) && QuickRegister(in.FV))) return false;
    q.r = QuickRate(i);
    const Bounded lambda = LogOnePlus(q.r);
    const double L = in.n * lambda.v;
    const double errorL = in.n * lambda.e + UNIT * std::fabs(L);
    // Far from overflow, and close enough that e^errorL is below 1 + 2 errorL. A growth that
    // shrinks is held by the exact solve to some 2^-78 of 1, not of itself (its squarings end
    // near -1 for G), so it stays above e^-10 for that to be within EXACT of it.
    if (!(L + errorL <= 700 && L - errorL >= -10 && errorL <= 1e-6)) return false;
    // Small growths by expm1, which keeps their digits; from |L| = 0.5 on exp less 1 loses at
    // most 2.6 units (g/|G| is below 2.6 there), and exp is the faster call.
    if (std::fabs(L) < 0.5) {
        const double G = std::expm1(L), g = 1 + G;
        const double largestGrowth = (g + 2 * LIBM * std::fabs(G)) * (1 + 1e-5);  // e^(L + errorL)
        q.G = {G, LIBM * std::fabs(G) + errorL * largestGrowth};
        q.g = {g, q.G.e + UNIT * g};
    } else {
        const double g = std::exp(L), G = g - 1;
        const double largestGrowth = g * (1 + 1e-5);
        q.g = {g, LIBM * g + errorL * largestGrowth};
        q.G = {G, q.g.e + UNIT * std::fabs(G)};
    }
    q.A = Over(q.G, q.r);
    q.w = in.endMode ? Exactly(1) : Plus(Exactly(1), q.r);
    return true;
}

// The bound of a quick result x whose exact solve sums terms of total magnitude `terms`.
double QuickBound(Bounded x, double terms) {
    return SAFETY * (x.e + UNIT * std::fabs(x.v) + EXACT * terms);
}

// -PV: (w PMT A + FV) / g.
bool QuickValueOfPaymentsAndFV(const TvmInputs& in, double i, double& value) {
    QuickGrowth q;
    if (!QuickGrowthOf(in, i, q)) return false;
    const Bounded payments = Times(Times(q.w, Keyed(in.PMT)), q.A);
    const Bounded FV = Keyed(in.FV);
    const Bounded x = Over(Plus(payments, FV), q.g);
    const double terms = (std::fabs(payments.v) + std::fabs(FV.v)) / q.g.v;
    if (!TenDigitsSettled(x.v, QuickBound(x, terms))) return false;
    value = x.v;
    return true;
}

// -PMT: (FV + PV g) r / (w G).
bool QuickPayment(const TvmInputs& in, double i, double& value) {
    QuickGrowth q;
    if (!QuickGrowthOf(in, i, q)) return false;
    const Bounded owed = Times(Keyed(in.PV), q.g);
    const Bounded FV = Keyed(in.FV);
    const Bounded x = Over(Times(Plus(FV, owed), q.r), Times(q.w, q.G));
    const double terms = (std::fabs(FV.v) + std::fabs(owed.v)) * std::fabs(q.r.v / (q.w.v * q.G.v));
    if (!TenDigitsSettled(x.v, QuickBound(x, terms))) return false;
    value = x.v;
    return true;
}

// -FV: w A PMT + PV g.
bool QuickFutureValue(const TvmInputs& in, double i, double& value) {
    QuickGrowth q;
    if (!QuickGrowthOf(in, i, q)) return false;
    const Bounded payments = Times(Times(q.w, q.A), Keyed(in.PMT));
    const Bounded owed = Times(Keyed(in.PV), q.g);
    const Bounded x = Plus(payments, owed);
    const double terms = std::fabs(payments.v) + std::fabs(owed.v);
    if (!TenDigitsSettled(x.v, QuickBound(x, terms))) return false;
    value = x.v;
    return true;
}

// The whole periods n of the quick path: the logarithm of x = (w PMT - FV r) / (w PMT + PV r)
// over ln(1 + r), with its bound. The exact solve takes the same logarithms of its own x (or
// of x - 1), so its periods are within some units of their last place of the exact ones too;
// `bound` covers both.
bool QuickPeriods(const TvmInputs& in, double i, double& periods, double& bound) {
    if (!QuickRateAndCount({0, in.PV, in.PMT, in.FV, in.endMode, 0}, i)) return false;
    if (!(QuickRegister(in.PV) && QuickRegister(in.PMT) && QuickRegister(in.FV))) return false;
    const Bounded r = QuickRate(i);
    const Bounded PV = Keyed(in.PV), PMT = Keyed(in.PMT), FV = Keyed(in.FV);
    const Bounded wPMT = Times(in.endMode ? Exactly(1) : Plus(Exactly(1), r), PMT);
    const Bounded den = Plus(wPMT, Times(PV, r));
    // The exact solve's values of den, x and x - 1 are within EXACT of their terms of the exact
    // ones, a 32nd of what the bounds here hold for the same terms (every register carries 6
    // units and every rounding one): a quarter of each bound leaves its sign to the exact solve
    // too (den not 0, no Error 5; x above 0), and lnX.e / 16 covers what its logarithm is given.
    if (!(4 * den.e <= std::fabs(den.v))) return false;
    const Bounded inverse = Reciprocal(den);
    const Bounded x = Times(Plus(wPMT, Neg(Times(FV, r))), inverse);
    if (!(4 * x.e <= x.v)) return false;
    const Bounded t = Times(Neg(Times(r, Plus(PV, FV))), inverse);  // x - 1
    if (!(t.e <= 1e-3)) return false;
    // What a move of x or of x - 1 within its bound moves ln x by: x - x.e is above 3/4 of x,
    // and 1 + t - t.e above 1/2 where |t| < 1/2.
    const double byX = 1.34 * (x.e / x.v), byT = 2.01 * t.e;
    Bounded lnX;
    if (std::fabs(t.v) < 0.5) {
        lnX = LogOnePlus(t);
    } else {
        const double v = std::log(x.v);
        lnX = {v, LIBM * std::fabs(v) + byX};
    }
    const Bounded lambda = LogOnePlus(r);
    const Bounded perLambda = Reciprocal(lambda);
    const Bounded p = Times(lnX, perLambda);
    // The exact solve rounds its x (or x - 1) to a double and takes log (or log1p) of it, and
    // log1p of its rate: within LIBM and 3 units of lnX and of ln(1 + r), and one unit for
    // their quotient, beside what its double-doubles bring (a 32nd of x's or of t's bound,
    // whichever of the two logarithms it takes).
    const double lnXExact = (LIBM + 3 * UNIT) * std::fabs(lnX.v) + (byX + byT) / 16;
    const double pExact =
        1.01 * (lnXExact * std::fabs(perLambda.v) + (LIBM + 4 * UNIT) * std::fabs(p.v));
    periods = p.v;
    bound = SAFETY * (p.e + pExact);
    return true;
}

// Whether n counts a last part-period: a part of 0.005 or more does. The decision goes by the
// ten-digit difference FractionPart; within 1e-6 periods of the count (below 10^6) it is the
// plain part, so away from 0.005 by more than the bound and 2e-5 that decides at once.
// 0 when the decision needs FractionPart itself, 1 for no part-period, 2 for one.
int PartPeriodQuickly(double periods, double bound) {
    const double a = std::fabs(periods);
    if (!(a + bound < 1e6 && a - bound > 0)) return 0;
    const double whole = std::trunc(a);
    if (std::trunc(a - bound) != whole || std::trunc(a + bound) != whole) return 0;
    const double part = a - whole;
    if (part + bound < 0.005 - 2e-5) return 1;
    if (part - bound >= 0.005 + 2e-5) return 2;
    return 0;
}

// ---------------------------------------------------------------- the exact solves
// n, PV, PMT and FV are solved from the decimals the registers hold (0.1 is one tenth, not the
// double nearest to it), in double-double arithmetic: the growth over the whole periods less
// one, (1 + r)^N - 1, is formed by repeated squaring of growths less one, so a tiny rate keeps
// all its digits, and the sums whose terms cancel to a small result keep theirs. What the
// double formulas below got right to ten digits these give bit for bit; a count they cannot
// take (a whole part of n below 0 or above 10^15, a growth beyond the doubles) goes by the
// double formulas as before.
struct ExactTerms {
    Dd r;            // i / 100
    Dd w;            // 1 + r S: 1 + r in BEGIN mode, else 1
    Dd G;            // (1 + r)^N - 1
    Dd g;            // (1 + r)^N
    Dd K;            // the growth of PV over the odd fraction f
    Dd PV, PMT, FV;  // the registers' decimals
};

constexpr double LARGEST_EXACT_COUNT = 1e15;

// Which paths the solves take: both (the quick one first), or one alone for the tests.
thread_local SolvePath solvePath = SolvePath::QuickThenExact;
bool QuickAllowed() { return solvePath != SolvePath::ExactOnly; }
bool ExactAllowed() { return solvePath != SolvePath::QuickOnly; }
// What a solve returns when only the quick path was allowed and it could not settle the digits.
constexpr int StatusUnsettled = -1;

bool ExactTermsOf(const TvmInputs& in, double i, ExactTerms& e) {
    const double N = std::trunc(in.n);
    if (!(N >= 0 && N <= LARGEST_EXACT_COUNT)) return false;
    const Dd f = Add(DecimalValue(in.n), -N);
    e.r = Divide(DecimalValue(i), 100);
    e.w = in.endMode ? Dd{1, 0} : Add(e.r, 1);
    e.G = GrowthLessOne(e.r, static_cast<uint64_t>(N));
    e.g = Add(e.G, 1);
    // A growth that shrinks to almost nothing (a steep negative rate over many periods) keeps
    // only the absolute precision of G in G + 1, and none at all below 1e-32: it is formed as a
    // power then, so that what it leaves of PV keeps its digits.
    if (e.g.hi < 1e-16) e.g = Power(Add(e.r, 1), static_cast<uint64_t>(N));
    if (f.hi == 0) {
        e.K = {1, 0};
    } else if (in.simpleOddPeriod) {
        e.K = Add(Multiply(e.r, f), 1);
    } else {
        e.K = FractionalPower(Value(e.r), Value(f));
    }
    e.PV = DecimalValue(in.PV);
    e.PMT = DecimalValue(in.PMT);
    e.FV = DecimalValue(in.FV);
    return IsFinite(e.G) && IsFinite(e.K) && IsFinite(Multiply(e.g, e.K));
}

bool ExactTermsNow(ExactTerms& e) { return ExactTermsOf(TvmInputsNow(), calc.i, e); }

// The whole periods n as the decimals of i, PV, PMT and FV give them: the ratio
// x = (w PMT - FV r) / (w PMT + PV r) and its logarithm over ln(1 + r), with x - 1 taken as
// -r (PV + FV) / (w PMT + PV r) so that a tiny rate keeps its digits.
int ExactPeriods(double& periods) {
    const Dd PV = DecimalValue(calc.PV), PMT = DecimalValue(calc.PMT), FV = DecimalValue(calc.FV);
    if (calc.i == 0) {
        if (calc.PMT == 0) return StatusError5;
        periods = -Value(Divide(SumOf(FV, PV), PMT));
        return StatusOk;
    }
    const Dd r = Divide(DecimalValue(calc.i), 100);
    const Dd wPMT = Multiply(calc.endMode ? Dd{1, 0} : Add(r, 1), PMT);
    const Dd den = SumOf(wPMT, Multiply(PV, r));
    if (den.hi == 0) return StatusError5;
    const Dd x = Divide(SumOf(wPMT, Negate(Multiply(FV, r))), den);
    if (!(x.hi > 0)) return StatusError5;
    const Dd t = Divide(Negate(Multiply(r, SumOf(PV, FV))), den);  // x - 1
    const double lnX = std::fabs(t.hi) < 0.5 ? std::log1p(Value(t)) : std::log(Value(x));
    periods = lnX / (std::log1p(r.hi) + r.lo / (1 + r.hi));
    return StatusOk;
}

// The registers after an n solve from the periods reached: n whole, with a last part-period of
// 0.005 or more counted as one (partPeriod 2 or 1 when already known, 0 to ask FractionPart).
void StorePeriods(double periods, int partPeriod) {
    // A last part-period of less than 0.005 is dropped; any more counts as a whole period.
    double whole = IntegerPart(periods);
    if (partPeriod == 0) partPeriod = std::fabs(FractionPart(periods)) < 0.005 ? 1 : 2;
    if (partPeriod == 2) whole = whole + 1;
    calc.n = RoundTo10Digits(whole);
    calc.X = calc.n;
    calc.Y = RoundTo10Digits(periods);
}

int SolveN() {
    if (calc.i <= -100) return StatusError5;
    double periods;
    if (QuickAllowed()) {
        double bound;
        if (QuickPeriods(TvmInputsNow(), calc.i, periods, bound) &&
            TenDigitsSettled(periods, bound)) {
            if (int partPeriod = PartPeriodQuickly(periods, bound); partPeriod != 0) {
                StorePeriods(periods, partPeriod);
                return StatusOk;
            }
        }
        if (!ExactAllowed()) return StatusUnsettled;
    }
    if (int status = ExactPeriods(periods); status != StatusOk) return status;
    StorePeriods(periods, 0);
    return StatusOk;
}

int SolvePV() {
    if (calc.i <= -100) return StatusError5;
    if (QuickAllowed()) {
        if (double value; QuickValueOfPaymentsAndFV(TvmInputsNow(), calc.i, value)) {
            calc.PV = -RoundTo10Digits(value);
            calc.X = calc.PV;
            return StatusOk;
        }
        if (!ExactAllowed()) return StatusUnsettled;
    }
    calc.PV = -RoundTo10Digits(ValueOfPaymentsAndFV(TvmInputsNow(), calc.i));
    calc.X = calc.PV;
    return StatusOk;
}

int SolvePMT() {
    if (calc.i <= -100) return StatusError5;
    if (QuickAllowed()) {
        if (double value; QuickPayment(TvmInputsNow(), calc.i, value)) {
            calc.PMT = -RoundTo10Digits(value);
            calc.X = calc.PMT;
            return StatusOk;
        }
        if (!ExactAllowed()) return StatusUnsettled;
    }
    Terms t = TermsAt(calc.i);
    ExactTerms e;
    double v;
    double u;
    if (calc.i == 0) {
        if (calc.n == 0) return StatusError5;
        const Dd sum = SumOf(DecimalValue(calc.FV), DecimalValue(calc.PV));
        v = Value(sum);
        u = t.N;
        if (u != 0) {
            v = Value(Divide(sum, u));
            u = 1;
        }
    } else if (ExactTermsNow(e)) {
        // (FV + PV K g) r / (w G)
        const Dd u2 = Multiply(e.w, e.G);
        if (u2.hi == 0) return StatusError5;
        const Dd owed = SumOf(e.FV, Multiply(Multiply(e.PV, e.K), e.g));
        v = Value(Divide(Multiply(owed, e.r), u2));
        u = 1;
    } else {
        v = DiscountFactor(calc.i, t.N) * calc.FV + calc.PV * t.K;
        u = AnnuityFactor(calc.i, t.N) * (t.S * t.r + 1);
        if (u == 0) return StatusError5;
    }
    calc.PMT = -RoundTo10Digits(v / u);
    calc.X = calc.PMT;
    return StatusOk;
}

int SolveFV() {
    if (calc.i <= -100) return StatusError5;
    if (QuickAllowed()) {
        if (double value; QuickFutureValue(TvmInputsNow(), calc.i, value)) {
            calc.FV = -RoundTo10Digits(value);
            calc.X = calc.FV;
            return StatusOk;
        }
        if (!ExactAllowed()) return StatusUnsettled;
    }
    Terms t = TermsAt(calc.i);
    ExactTerms e;
    if (calc.i == 0) {
        calc.FV = -AddRounded(calc.PV, t.N * calc.PMT);
    } else if (ExactTermsNow(e)) {
        // w (G / r) PMT + PV K g
        const Dd payments = Multiply(Multiply(e.w, Divide(e.G, e.r)), e.PMT);
        calc.FV = -RoundTo10Digits(Value(SumOf(payments, Multiply(Multiply(e.PV, e.K), e.g))));
    } else {
        double growth = DiscountFactor(calc.i, -t.N);
        calc.FV = -RoundTo10Digits(((t.S * t.r + 1) * ((growth - 1) / t.r)) * calc.PMT +
                                   (calc.PV * t.K) * growth);
    }
    calc.X = calc.FV;
    return StatusOk;
}

// What the i solve drives to zero: the FV residual, rounded like every result.
double RateResidual(const TvmInputs& in, double x) {
    return RoundTo10Digits(ImpliedFV(in, x) - in.FV);
}

// The rate must lie in (-100, 2000) and make the equation hold: its FV residual within 1e-4, or
// within 1e-4 of FV itself when FV is not 0. (Testing |ImpliedFV| alone would accept the rates
// near -100 %, where ImpliedFV vanishes, for equations that have no rate at all.)
bool RateAccepted(const TvmInputs& in, double x) {
    if (!(x > -100 && x < 2000)) return false;
    double residual = ImpliedFV(in, x) - in.FV;
    return std::fabs(residual) <= 1e-4 || (in.FV != 0 && std::fabs(residual / in.FV) <= 1e-4);
}

// The i solve, on its worker or on the program's. The rate reached is stored even when it is
// not accepted; "Error 5" then covers it. A touch during the first solve stores it silently.
class RateJob : public BackgroundJob {
public:
    RateJob() : in_(TvmInputsNow()), guess_(calc.solverGuess) {}

    void Compute() override {
        const TvmInputs& in = in_;
        result_ = SolveWithRetries([&in](double x) { return RateResidual(in, x); },
                                   [&in](double x) { return RateAccepted(in, x); }, 1e-4, guess_);
        status_ = Interrupted;
        if (!result_.firstInterrupted)
            status_ = RateAccepted(in, result_.x) ? int{Converged} : int{StatusError5};
        // The accepted root, polished to its last digits, is what Commit stores.
        const bool begin = in.endMode == 0, simpleOdd = in.simpleOddPeriod != 0;
        const TvmEquation equation = {in.n, in.PV, in.PMT, in.FV, begin, simpleOdd};
        if (status_ == Converged) result_.x = RefineRate(equation, result_.x, JobStopRequested);
    }

    void Commit() override {
        if (!result_.firstInterrupted) calc.solverGuess = 0;
        calc.i = RoundTo10Digits(result_.x);
        calc.X = calc.i;
        ShowXAndFinish(LiftEnabled);
        calc.lastKeyWasFinancial = 1;
        if (status_ != Converged && status_ != Interrupted) ShowStatus(StatusError5, true);
    }

private:
    TvmInputs in_;
    double guess_;
    SolverResult result_{};
    int status_ = Interrupted;
};

void SolveI() {
    bool anyValue = calc.PMT != 0 || calc.PV != 0 || calc.FV != 0;
    if (!(calc.n > 0.99999 && calc.n < 1e10 && anyValue)) {
        ReportFinancial(StatusError5);
        return;
    }
    RunBackgroundJob(std::make_unique<RateJob>());
    calc.lastKeyWasFinancial = 1;
}

}  // namespace

double LnOnePlus(double r) {
    if (r <= -1) return 0;
    double x = r + 1;
    if (x == 1) return r;
    return (std::log(x) * r) / (x - 1);
}

double DiscountFactor(double i, double m) {
    double r = i * 0.01;
    if (r == 0 || m == 0) return 1;
    if (r <= -1) return CALC_MAX;
    double lambda = LnOnePlus(r);
    return std::exp(-(lambda * m));
}

double AnnuityFactor(double i, double m) {
    double r = i * 0.01;
    if (r == 0) return m;
    if (r <= -1) return CALC_MAX;
    double lambda = LnOnePlus(r);
    return (1 - std::exp(-(lambda * m))) / r;
}

TvmInputs TvmInputsNow() {
    return {calc.n, calc.PV, calc.PMT, calc.FV, calc.endMode, calc.simpleOddPeriod};
}

double ImpliedFV(const TvmInputs& in, double x) {
    if (x <= -100) return 0;
    Terms t = TermsAt(in, x);
    if (x == 0) return -in.PV - t.N * in.PMT;
    double growth = DiscountFactor(x, -t.N);
    return -((t.K * growth) * in.PV) - ((t.S * t.r + 1) * (in.PMT / t.r)) * (growth - 1);
}

double ValueOfPaymentsAndFV(const TvmInputs& in, double i) {
    Terms t = TermsAt(in, i);
    ExactTerms e;
    if (i == 0) return Value(SumOf(Multiply(DecimalValue(in.PMT), t.N), DecimalValue(in.FV)));
    if (ExactTermsOf(in, i, e)) {
        // (w PMT G / r + FV) / (g K)
        const Dd payments = Divide(Multiply(Multiply(e.w, e.PMT), e.G), e.r);
        return Value(Divide(SumOf(payments, e.FV), Multiply(e.g, e.K)));
    }
    return (((t.S * t.r + 1) * AnnuityFactor(i, t.N)) * in.PMT + DiscountFactor(i, t.N) * in.FV) /
           t.K;
}

void StoreFinancial(int reg) {
    Register(reg) = calc.X;
    ShowXAndFinish(LiftDisabled);
    calc.lastKeyWasFinancial = 1;
}

void SolveFinancial(int reg) {
    int status = StatusOk;
    switch (reg) {
    case RegN: status = SolveN(); break;
    case RegI: SolveI(); return;
    case RegPV: status = SolvePV(); break;
    case RegPMT: status = SolvePMT(); break;
    default: status = SolveFV(); break;
    }
    if (status == StatusUnsettled) return;
    if (status != StatusOk) {
        ReportFinancial(status);
        return;
    }
    ShowXAndFinish(LiftEnabled);
    calc.lastKeyWasFinancial = 1;
}

bool SolveFinancialBy(int reg, SolvePath path) {
    const SolvePath before = solvePath;
    solvePath = path;
    const int status = reg == RegN     ? SolveN()
                       : reg == RegPV  ? SolvePV()
                       : reg == RegPMT ? SolvePMT()
                                       : SolveFV();
    solvePath = before;
    if (status == StatusUnsettled) return false;
    if (status != StatusOk) {
        ReportFinancial(status);
        return true;
    }
    ShowXAndFinish(LiftEnabled);
    calc.lastKeyWasFinancial = 1;
    return true;
}

void RecallFinancial(int reg) {
    LiftStack();
    calc.X = Register(reg);
    calc.entryState = Complete;
    ShowXAndFinish(LiftEnabled);
}

bool Times12() {
    CalcNumber v = RoundTo10Digits(12 * calc.X);
    if (calc.overflowFlag) {
        ShowStatus(StatusError1, true);
        return false;
    }
    calc.X = v;
    calc.n = v;
    ShowXAndFinish(LiftDisabled);
    calc.lastKeyWasFinancial = 1;
    return true;
}

void Divide12() {
    calc.i = RoundTo10Digits(calc.X / 12);
    calc.X = calc.i;
    ShowXAndFinish(LiftDisabled);
    calc.lastKeyWasFinancial = 1;
}

void RecallNDivided12() {
    LiftStack();
    calc.X = RoundTo10Digits(calc.n / 12);
    ShowXAndFinish(LiftEnabled);
}

void RecallITimes12() {
    LiftStack();
    calc.X = RoundTo10Digits(calc.i * 12);
    ShowXAndFinish(LiftEnabled);
}

namespace {

// BEG and END sit between two financial keys without breaking the solve that follows.
void SetPaymentTiming(Flag endMode) {
    Flag financial = calc.lastKeyWasFinancial;
    calc.endMode = endMode;
    ShowXAndFinish(LiftEnabled);
    calc.lastKeyWasFinancial = financial;
}

}  // namespace

void SetBeginMode() { SetPaymentTiming(0); }

void SetEndMode() { SetPaymentTiming(1); }

void ToggleOddPeriod() {
    calc.simpleOddPeriod = calc.simpleOddPeriod ? 0 : 1;
    ShowXAndFinish(LiftEnabled);
}

void ClearFinancialKey() {
    ClearFinancialRegisters();
    if (TerminateEntry(false)) ShowXAndFinish(LiftEnabled);
}

void ClearFinancialRegisters() {
    calc.n = 0;
    calc.i = 0;
    calc.PV = 0;
    calc.PMT = 0;
    calc.FV = 0;
}
