// Time value of money over the registers n, i, PV, PMT and FV:
//   PV*K*(1 + r)^N + (1 + r*S)*PMT*((1 + r)^N - 1)/r + FV = 0
// with r = i*0.01, N and f the integer and fractional parts of n, S = 1 in BEGIN mode, and K the
// growth over the odd fraction f (simple or, with "C" shown, compound). n, PV, PMT and FV are
// solved at once; i needs the iterative solver and runs in the background.
#include "finance/tvm.h"

#include <cmath>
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

bool ExactTermsOf(const TvmInputs& in, double i, ExactTerms& e) {
    const double N = std::trunc(in.n);
    if (!(N >= 0 && N <= LARGEST_EXACT_COUNT)) return false;
    const Dd f = Add(DecimalValue(in.n), -N);
    e.r = Divide(DecimalValue(i), 100);
    e.w = in.endMode ? Dd{1, 0} : Add(e.r, 1);
    e.G = GrowthLessOne(e.r, static_cast<uint64_t>(N));
    e.g = Add(e.G, 1);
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

int SolveN() {
    if (calc.i <= -100) return StatusError5;
    double periods;
    if (int status = ExactPeriods(periods); status != StatusOk) return status;
    // A last part-period of less than 0.005 is dropped; any more counts as a whole period.
    double whole = IntegerPart(periods);
    if (!(std::fabs(FractionPart(periods)) < 0.005)) whole = whole + 1;
    calc.n = RoundTo10Digits(whole);
    calc.X = calc.n;
    calc.Y = RoundTo10Digits(periods);
    return StatusOk;
}

int SolvePV() {
    if (calc.i <= -100) return StatusError5;
    calc.PV = -RoundTo10Digits(ValueOfPaymentsAndFV(TvmInputsNow(), calc.i));
    calc.X = calc.PV;
    return StatusOk;
}

int SolvePMT() {
    if (calc.i <= -100) return StatusError5;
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
    if (status != StatusOk) {
        ReportFinancial(status);
        return;
    }
    ShowXAndFinish(LiftEnabled);
    calc.lastKeyWasFinancial = 1;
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
