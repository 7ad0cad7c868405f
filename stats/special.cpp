// n!, N(z) and z in double precision, their results rounded to ten digits. N(z) and its upper
// tail come from the complementary error function, each tail as its own value; z starts from
// Wichura's rational approximation and is refined against that tail. The coefficients and the
// order of every evaluation are part of the results: the last digit shown depends on them.
#include "stats/special.h"

#include <cmath>
#include <iterator>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"

namespace {

// Lanczos series for ln gamma with gamma 5: the leading term, then the six coefficients.
constexpr double LANCZOS_BASE = 1.000000000190015;
constexpr double LANCZOS_COEFFICIENTS[] = {
    76.18009172947146,     //
    -86.50532032941678,    //
    24.01409824083091,     //
    -1.231739572450155,    //
    0.001208650973866179,  //
    -5.395239384953e-6,    //
};
static_assert(std::size(LANCZOS_COEFFICIENTS) == 6);
constexpr double SQRT_TWO_PI = 2.5066282746310007;

constexpr double CDF_FLAT_LIMIT = 37;  // beyond this N is exactly 0 or 1
constexpr double INV_SQRT_TWO_PI = 0.3989422804014326;

// Quantile polynomials, highest power first, the constant term last. The Q polynomials have no
// constant term of their own: each denominator is Q(r) * r + 1.
constexpr double QUANTILE_PA[] = {
    2509.0809287301227, 33430.57558358813,  67265.7709270087,   45921.95393154987,
    13731.69376550946,  1971.5909503065513, 133.14166789178438, 3.3871328727963665,
};
constexpr double QUANTILE_QA[] = {
    5226.495278852854, 28729.085735721943, 39307.89580009271, 21213.794301586597,
    5394.196021424751, 687.1870074920579,  42.31333070160091,
};
constexpr double QUANTILE_PB[] = {
    0.0007745450142783414, 0.022723844989269184, 0.2417807251774506, 1.2704582524523684,
    3.6478483247632045,    5.769497221460691,    4.630337846156546,  1.4234371107496835,
};
constexpr double QUANTILE_QB[] = {
    1.0507500716444169e-9, 0.0005475938084995345, 0.015198666563616457, 0.14810397642748008,
    0.6897673349851,       1.6763848301838038,    2.053191626637759,
};
constexpr double QUANTILE_PC[] = {
    2.0103343992922881e-7, 2.7115555687434876e-5, 0.0012426609473880784, 0.026532189526576124,
    0.29656057182850487,   1.7848265399172913,    5.463784911164114,     6.657904643501103,
};
constexpr double QUANTILE_QC[] = {
    2.0442631033899397e-15, 1.421511758316446e-7, 1.8463183175100548e-5, 0.0007868691311456133,
    0.014875361290850615,   0.1369298809227358,   0.599832206555888,
};
static_assert(std::size(QUANTILE_PA) == 8 && std::size(QUANTILE_QA) == 7);
static_assert(std::size(QUANTILE_PB) == 8 && std::size(QUANTILE_QB) == 7);
static_assert(std::size(QUANTILE_PC) == 8 && std::size(QUANTILE_QC) == 7);
constexpr double QUANTILE_CENTRAL = 0.425;  // |p - 0.5| up to this uses Pa / Qa
constexpr double QUANTILE_NEAR_TAIL = 5;    // sqrt(-ln r) up to this uses Pb / Qb

// Horner's rule over coefficients listed from the highest power down.
template <size_t N>
double Horner(const double (&coefficients)[N], double x) {
    double y = coefficients[0];
    for (size_t k = 1; k < N; ++k) y = y * x + coefficients[k];
    return y;
}

}  // namespace

double GammaLanczos(double x) {
    double t = x + 5.5;
    double f = t - (x + 0.5) * std::log(t);
    double s = LANCZOS_BASE;
    double y = x;
    for (double c : LANCZOS_COEFFICIENTS) {
        y = y + 1;
        s = s + c / y;
    }
    return std::exp(std::log((SQRT_TWO_PI / x) * s) - f);
}

double NormalUpperTail(double x) {
    if (std::fabs(x) > CDF_FLAT_LIMIT) return x > 0 ? 0 : 1;
    return 0.5 * std::erfc(x * M_SQRT1_2);
}

double NormalCdf(double x) { return NormalUpperTail(-x); }

namespace {

// Wichura's first estimate of the quantile in the middle, from q = p - 1/2 with |q| <= 0.425.
double CentralEstimate(double q) {
    double r = 0.180625 - q * q;
    return (Horner(QUANTILE_PA, r) * q) / (Horner(QUANTILE_QA, r) * r + 1);
}

// Wichura's first estimate of the quantile w > 0 whose upper tail is `tail` (below 0.075).
double TailEstimate(double tail) {
    double r = std::sqrt(-std::log(tail));
    if (r <= QUANTILE_NEAR_TAIL) {
        r = r - 1.6;
        return Horner(QUANTILE_PB, r) / (Horner(QUANTILE_QB, r) * r + 1);
    }
    r = r - 5;
    return Horner(QUANTILE_PC, r) / (Horner(QUANTILE_QC, r) * r + 1);
}

// p - c for c = 1/2 or 1 as the decimal p stands for gives it. A probability of ten digits from
// 0.1 on ends at the digit of 1e-10, so the difference is a whole number of 1e-10: taken so, it
// is the decimal's own and not the difference of two doubles, whose rounding would be the whole
// error of a small difference (p near 1/2, or a tiny tail above). A p that is no such decimal
// keeps the difference of the doubles.
double DecimalDifference(double p, double c) {
    double d = p - c;
    double k = std::nearbyint(d * 1e10);
    return std::fabs(d * 1e10 - k) <= 1e-4 ? k / 1e10 : d;
}

double Density(double w) { return std::exp(w * w * -0.5) * INV_SQRT_TWO_PI; }

// Newton steps from w on the equation value(w) = target, whose derivative is sign * Density.
template <typename Value>
double Refined(double w, double target, double sign, Value value) {
    for (int step = 0; step < 4; ++step) {
        double move = sign * (target - value(w)) / Density(w);
        if (!std::isfinite(move)) break;
        w = w + move;
        if (std::fabs(move) <= std::fabs(w) * 1e-16) break;
    }
    return w;
}

}  // namespace

int NormalQuantile(double p, double& z) {
    if (!(p > 0 && p < 1)) return StatusError0;
    const double q = DecimalDifference(p, 0.5);
    if (std::fabs(q) <= QUANTILE_CENTRAL) {
        // N(z) - 1/2 = erf(z / sqrt 2) / 2, which keeps its digits near the middle.
        z = Refined(CentralEstimate(q), q, 1,
                    [](double w) { return 0.5 * std::erf(w * M_SQRT1_2); });
        return StatusOk;
    }
    // The quantile w > 0 of the smaller tail, refined against that tail.
    const bool above = q > 0;
    const double tail = above ? -DecimalDifference(p, 1) : p;
    const double w = Refined(TailEstimate(tail), tail, -1, NormalUpperTail);
    z = above ? w : -w;
    return StatusOk;
}

// n!: whole numbers from 0 only. Beyond 69! the result clamps to 9.999999999e99 silently.
void FactorialKey() {
    if (!(calc.X >= 0) || FractionPart(calc.X) != 0) {
        ShowStatus(StatusError0, true);
        return;
    }
    SaveLastX();
    calc.X = RoundTo10Digits(GammaLanczos(calc.X + 1));
    ShowX();
    FinishOperation(LiftEnabled);
}

// N(z): N in X, the upper tail 1 - N in Y, each computed as its own value (a tail far out keeps
// its ten digits, which 1 - N would lose); z goes to LSTx, and to Z when the stack lifts.
void NormalCdfKey() {
    CalcNumber u = RoundTo10Digits(NormalCdf(calc.X));
    CalcNumber tail = RoundTo10Digits(NormalUpperTail(calc.X));
    SaveLastX();
    LiftStack();
    calc.X = tail;
    LiftStack();
    calc.X = u;
    ShowX();
    FinishOperation(LiftEnabled);
}

// z: the quantile in X; the probability stays in Y when the stack lifts.
void NormalQuantileKey() {
    double z = 0;
    if (!(calc.X <= 1) || NormalQuantile(calc.X, z) != StatusOk) {
        ShowStatus(StatusError0, true);
        return;
    }
    SaveLastX();
    LiftStack();
    calc.X = RoundTo10Digits(z);
    ShowX();
    FinishOperation(LiftEnabled);
}
