// Summation statistics over R1 to R6. Each term is rounded to ten digits before it is added,
// the sums themselves are kept as the additions leave them, and the moments are evaluated
// unrounded in the fixed order below: the rounding of the results depends on that order.
#include "stats/statistics.h"

#include <cmath>

#include "engine/calc_state.h"

namespace {

CalcNumber& Sum(SumRegister which) { return calc.registers[which]; }

// A sum keeps the digits its additions give, but not a magnitude the calculator cannot hold:
// beyond ±9.999999999e99 it stays at the limit and below 9.99999999e-100 it becomes 0, as
// results do, so that every register holds a value the state file takes back.
constexpr double SMALLEST_SUM = CALC_MIN;
CalcNumber KeepInRange(double sum) {
    double a = std::fabs(sum);
    if (a < SMALLEST_SUM) return 0;
    if (a > CALC_MAX) return sum > 0 ? CALC_MAX : -CALC_MAX;
    return sum;
}

// Σx² n − Σx Σx, the spread of the x values times n², unrounded.
double Mx() { return Sum(SumX2) * Sum(SumN) - Sum(SumX) * Sum(SumX); }
// Σy² n − Σy Σy.
double My() { return Sum(SumY2) * Sum(SumN) - Sum(SumY) * Sum(SumY); }
// Σxy n − Σy Σx, the co-spread of the pairs.
double Pxy() { return Sum(SumXY) * Sum(SumN) - Sum(SumY) * Sum(SumX); }

// Adds (sign +1) or removes (sign −1) the pair x = X, y = Y, then shows the new n in X with
// the lift disabled, so that the next number keyed overwrites it. Σ− makes no test: n may go
// to zero or below.
void Accumulate(int sign) {
    double x = calc.X;
    double y = calc.Y;
    // Σ+ adds the term in front of the sum, Σ− takes it from the sum.
    auto update = [sign](SumRegister which, double term) {
        Sum(which) = KeepInRange(sign > 0 ? term + Sum(which) : Sum(which) - term);
    };
    update(SumN, 1);
    update(SumX, RoundTo10Digits(x));
    update(SumX2, RoundTo10Digits(x * x));
    update(SumY, RoundTo10Digits(y));
    update(SumY2, RoundTo10Digits(y * y));
    update(SumXY, RoundTo10Digits(y * x));
    SaveLastX();
    calc.X = Sum(SumN);
    ShowX();
    FinishOperation(LiftDisabled);
}

// Pushes a pair of results: the y result first (it ends in Y), then the x result into X. The
// first push follows the lift state, the second always lifts.
void PushPair(CalcNumber yResult, CalcNumber xResult) {
    LiftStack();
    calc.X = yResult;
    LiftStack();
    calc.X = xResult;
    ShowX();
    FinishOperation(LiftEnabled);
}

// An estimate with the correlation coefficient: the X it was computed for goes to LSTx, the
// stack always lifts, r lands in Y and the estimate in X.
void PushEstimate(CalcNumber estimate, CalcNumber r) {
    SaveLastX();
    calc.liftState = LiftEnabled;
    LiftStack();
    calc.Y = r;
    calc.X = estimate;
    ShowX();
    FinishOperation(LiftEnabled);
}

void ReportTooFewData() { ShowStatus(StatusError2, true); }

}  // namespace

void SigmaPlus() { Accumulate(+1); }

void SigmaMinus() { Accumulate(-1); }

void RecallSums() { PushPair(Sum(SumY), Sum(SumX)); }

// x̄ in X, ȳ in Y.
void Mean() {
    double n = Sum(SumN);
    if (n == 0) return ReportTooFewData();
    CalcNumber yMean = RoundTo10Digits(Sum(SumY) / n);
    CalcNumber xMean = RoundTo10Digits(Sum(SumX) / n);
    PushPair(yMean, xMean);
}

// Sample standard deviations: sx in X, sy in Y.
void StdDeviation() {
    double n = Sum(SumN);
    double mx = Mx();
    double my = My();
    if (!(n > 1) || mx < 0 || my < 0) return ReportTooFewData();
    CalcNumber sy = RoundTo10Digits(std::sqrt(((1 / n) * my) / (n - 1)));
    CalcNumber sx = RoundTo10Digits(std::sqrt(((1 / n) * mx) / (n - 1)));
    PushPair(sy, sx);
}

// x̂ for the y in X on the line of y on x, with r. Needs a line with a nonzero slope.
void EstimateX() {
    double n = Sum(SumN);
    if (!(n > 1)) return ReportTooFewData();
    double mx = Mx();
    double my = My();
    double p = Pxy();
    double q = my * mx;
    if (!(q > 0) || mx == 0 || p == 0) return ReportTooFewData();
    double k = 1 / mx;
    double intercept = ((Sum(SumY) * mx - Sum(SumX) * p) / n) * k;
    CalcNumber estimate = RoundTo10Digits((calc.X - intercept) / (k * p));
    CalcNumber r = RoundTo10Digits(p / std::sqrt(q));
    PushEstimate(estimate, r);
}

// ŷ for the x in X, with r.
void EstimateY() {
    double n = Sum(SumN);
    double mx = Mx();
    if (!(n > 1) || mx * n == 0) return ReportTooFewData();
    double my = My();
    double p = Pxy();
    double q = my * mx;
    if (!(q > 0)) return ReportTooFewData();
    CalcNumber estimate =
        RoundTo10Digits((((calc.X * p) * n + Sum(SumY) * mx) - Sum(SumX) * p) / mx / n);
    CalcNumber r = RoundTo10Digits(p / std::sqrt(q));
    PushEstimate(estimate, r);
}

// The mean of the y values weighted by the x values: Σxy ÷ Σx.
void WeightedMean() {
    if (Sum(SumX) == 0) return ReportTooFewData();
    LiftStack();
    calc.X = RoundTo10Digits(Sum(SumXY) / Sum(SumX));
    ShowX();
    FinishOperation(LiftEnabled);
}

// CLEAR Σ: the stack and R1 to R6 become 0; LSTx and the other registers stay.
void ClearSums() {
    ClearX(true);
    ClearStack();
    for (SumRegister which : SUM_REGISTERS) Sum(which) = 0;
    ShowX();
    FinishOperation(LiftEnabled);
}
