// n!, N(z) and z: fixed-cost approximations in double precision whose results are rounded to
// ten digits. The coefficients and the order of every evaluation are part of the results: the
// last digit shown depends on them.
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

// Normal distribution function below |x| 7.071: e^(-x^2/2) P(x) / Q(x), coefficients highest
// power first.
constexpr double CDF_P[] = {
    0.03526249659989109, 0.7003830644436881, 6.37396220353165,  33.912866078383,
    112.0792914978709,   221.2135961699311,  220.2068679123761,
};
constexpr double CDF_Q[] = {
    0.08838834764831845, 1.755667163182642, 16.06417757920695, 86.78073220294608,
    296.5642487796737,   637.3336333788311, 793.8265125199484, 440.4137358247522,
};
static_assert(std::size(CDF_P) == 7 && std::size(CDF_Q) == 8);
constexpr double CDF_TAIL_LIMIT = 7.071;  // from here the continued fraction takes over
constexpr double CDF_FLAT_LIMIT = 37;     // beyond this N is exactly 0 or 1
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

double NormalCdf(double x) {
    double a = std::fabs(x);
    if (a > CDF_FLAT_LIMIT) return x > 0 ? 1 : 0;
    double e = std::exp(a * a * -0.5);
    double s;
    if (a < CDF_TAIL_LIMIT) {
        s = e * Horner(CDF_P, a) / Horner(CDF_Q, a);
    } else {
        double b = a + 0.65;
        b = a + 4 / b;
        b = a + 3 / b;
        b = a + 2 / b;
        b = a + 1 / b;
        s = (e * INV_SQRT_TWO_PI) / b;
    }
    return x >= 0 ? 1 - s : s;
}

int NormalQuantile(double p, double& z) {
    double q = p - 0.5;
    if (std::fabs(q) <= QUANTILE_CENTRAL) {
        double r = 0.180625 - q * q;
        z = (Horner(QUANTILE_PA, r) * q) / (Horner(QUANTILE_QA, r) * r + 1);
        return StatusOk;
    }
    double r = q < 0 ? p : 1 - p;
    if (r <= 0) return StatusError0;
    r = std::sqrt(-std::log(r));
    if (r <= QUANTILE_NEAR_TAIL) {
        r = r - 1.6;
        z = Horner(QUANTILE_PB, r) / (Horner(QUANTILE_QB, r) * r + 1);
    } else {
        r = r - 5;
        z = Horner(QUANTILE_PC, r) / (Horner(QUANTILE_QC, r) * r + 1);
    }
    if (q < 0) z = -z;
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

// N(z): N in X, the upper tail 1 - N in Y; z goes to LSTx, and to Z when the stack lifts.
void NormalCdfKey() {
    CalcNumber u = RoundTo10Digits(NormalCdf(calc.X));
    SaveLastX();
    LiftStack();
    calc.X = SubtractRounded(1, u);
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
