// Double-double arithmetic: a value carried as the unevaluated sum hi + lo of two doubles, about
// 32 significant digits, for the financial results whose terms cancel and for the refinement of
// solved rates. Additions and products are error-free transformations (TwoSum, fma), so a sum of
// terms that cancel keeps the digits a double would lose.
#pragma once

#include <cmath>
#include <cstdint>

struct Dd {
    double hi;
    double lo;
};

inline Dd TwoSum(double a, double b) {
    double s = a + b;
    double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

inline Dd QuickTwoSum(double a, double b) {
    double s = a + b;
    return {s, b - (s - a)};
}

inline Dd TwoProduct(double a, double b) {
    double p = a * b;
    return {p, std::fma(a, b, -p)};
}

inline Dd Add(Dd a, Dd b) {
    Dd s = TwoSum(a.hi, b.hi);
    Dd t = TwoSum(a.lo, b.lo);
    s = QuickTwoSum(s.hi, s.lo + t.hi);
    return QuickTwoSum(s.hi, s.lo + t.lo);
}

inline Dd Add(Dd a, double b) {
    Dd s = TwoSum(a.hi, b);
    return QuickTwoSum(s.hi, s.lo + a.lo);
}

inline Dd Negate(Dd a) { return {-a.hi, -a.lo}; }

inline Dd Subtract(Dd a, Dd b) { return Add(a, Negate(b)); }

inline Dd Multiply(Dd a, Dd b) {
    Dd p = TwoProduct(a.hi, b.hi);
    return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Dd Multiply(Dd a, double b) {
    Dd p = TwoProduct(a.hi, b);
    return QuickTwoSum(p.hi, p.lo + a.lo * b);
}

inline Dd Divide(Dd a, Dd b) {
    double q1 = a.hi / b.hi;
    Dd r = Subtract(a, Multiply(b, q1));
    double q2 = r.hi / b.hi;
    r = Subtract(r, Multiply(b, q2));
    double q3 = r.hi / b.hi;
    return Add(QuickTwoSum(q1, q2), q3);
}

inline Dd Divide(Dd a, double b) { return Divide(a, Dd{b, 0}); }

// base^m for a whole m >= 0 by repeated squaring.
inline Dd Power(Dd base, uint64_t m) {
    Dd result{1, 0};
    while (m != 0) {
        if (m & 1) result = Multiply(result, base);
        m >>= 1;
        if (m != 0) base = Multiply(base, base);
    }
    return result;
}

// (1 + r)^m - 1 for a whole m >= 0, by repeated squaring of the growths less one:
// (1 + a)(1 + b) - 1 = a + b + ab. It keeps its relative precision however small r m is, where
// Power(1 + r, m) - 1 would keep only its absolute one.
inline Dd GrowthLessOne(Dd r, uint64_t m) {
    Dd result{0, 0};
    Dd base = r;
    while (m != 0) {
        if (m & 1) result = Add(Add(result, base), Multiply(result, base));
        m >>= 1;
        if (m != 0) base = Add(Add(base, base), Multiply(base, base));
    }
    return result;
}

// (1 + r)^p for a real p, as 1 + expm1(p*log1p(r)): exact to a double's precision in its
// distance from 1.
inline Dd FractionalPower(double r, double p) { return TwoSum(1, std::expm1(p * std::log1p(r))); }

inline double Value(Dd a) { return a.hi + a.lo; }

// a + b, where a sum of terms that cancel exactly for the decimals they stand for (0.1 + 0.1 +
// 0.1 - 0.3) is 0: the rest a double-double leaves of them is its own rounding, some 1e-32 of
// the terms, and a sum within 1e-26 of its larger term is taken as that 0.
inline Dd SumOf(Dd a, Dd b) {
    Dd s = Add(a, b);
    if (std::fabs(s.hi) <= 1e-26 * std::fmax(std::fabs(a.hi), std::fabs(b.hi))) return {0, 0};
    return s;
}

inline bool IsFinite(Dd a) { return std::isfinite(a.hi) && std::isfinite(a.lo); }

// The decimal of at most ten significant digits that the double x stands for (every number the
// calculator keys or stores is one), as a double-double: 0.1 is one tenth to 32 digits, not the
// double nearest to it. A double that stands for no such decimal is taken as it is.
Dd DecimalValue(double x);
