// Rounded arithmetic and the stack, arithmetic, one-number, percentage and register functions.
// Every result goes through RoundTo10Digits; sums and differences are first cut to the digits
// the larger operand can carry, so cancellation noise never reaches the display
// (1.000000001 - 1 is 1e-9, 0.1 + 0.2 is 0.3).
#include "engine/arithmetic.h"

#include <cmath>

#include "engine/display.h"
#include "engine/text.h"

namespace {

// The double that s's digits print as and read back as, for `digits` significant digits: the
// decimal nearest to s with those digits, m * 10^c, read as the double nearest to it. With both
// m and 10^|c| exact the one product or quotient m * 10^c gives that double, and m is s * 10^-c
// rounded to a whole number, found with one fused multiply-add that tells on which side of the
// half s * 10^-c lies. False where this does not prove the digits: a decade that its first guess
// misses, a cut too far from the units, or s within one rounding of a half, where the text is
// made instead.
bool CutToDigits(double s, int digits, double& cut) {
    const double a = std::fabs(s);
    if (!(a > 1e-80 && a < 1e80) || digits < 1 || digits > 15) return false;
    const int c = FloorLog10(a) - digits + 1;  // the place of the last digit kept
    if (c < -EXACT_POWER_HIGH || c > EXACT_POWER_HIGH) return false;
    const double power = EXACT_POWERS[c < 0 ? -c : c];
    const double scaled = c <= 0 ? s * power : s / power;  // s * 10^-c, rounded
    const double m = std::fabs(scaled);
    // s's decade was guessed right when m, rounded or not, has digits digits before its point.
    if (!(m > EXACT_POWERS[digits - 1] && m < EXACT_POWERS[digits])) return false;
    double whole = static_cast<double>(static_cast<int64_t>(scaled));
    // What s * 10^-c has beyond whole, rounded once (in units of 10^c when c > 0).
    const double rest = c <= 0 ? std::fma(s, power, -whole) : std::fma(-whole, power, s);
    const double half = c <= 0 ? 0.5 : 0.5 * power;
    if (rest == half || rest == -half) return false;
    if (rest > half)
        whole += 1;
    else if (rest < -half)
        whole -= 1;
    cut = c <= 0 ? whole / power : whole * power;
    return true;
}

// s is a + b or a - b computed in double precision. z and e are the decimal magnitudes of the
// larger operand and of s, truncated towards zero (log10 0.5 gives 0, not -1); s is cut to
// e - z + 11 significant digits, one place below the larger operand's tenth digit, as it would
// print with them and read back, before the ten-digit rounding.
CalcNumber RoundSum(CalcNumber a, CalcNumber b, double s) {
    if (s == 0) return 0;
    if (!std::isfinite(s)) return RoundTo10Digits(s);
    // A whole s of operands below 10^10 has z <= 10 and e >= 0: it is printed with all its
    // digits and read back unchanged, so the text is not needed (counting loops are sums).
    if (std::fabs(a) < 1e10 && std::fabs(b) < 1e10 && s == std::trunc(s)) return RoundTo10Digits(s);
    double large = std::fabs(a) > std::fabs(b) ? a : b;
    int z = TruncLog10(std::fabs(large));
    int e = TruncLog10(std::fabs(s));
    if (z - e > 10) return 0;
    double cut;
    if (CutToDigits(s, e - z + 11, cut)) return RoundTo10Digits(cut);
    char text[64];
    PrintScientific(s, e - z + 10, text, sizeof text);
    return RoundTo10Digits(ReadNumber(text));
}

// Ends a one-number function: last x saved, the result in X, shown, the lift enabled.
void ReplaceX(CalcNumber result) {
    SaveLastX();
    calc.X = result;
    ShowX();
    FinishOperation(LiftEnabled);
}

// Choosing a mode, even the mode already on, clears the stack, last x and the ALG operators.
void SetMode(Flag alg) {
    ClearStack();
    ClearAlgOps();
    calc.LSTx = 0;
    calc.algMode = alg;
    ShowX();
    FinishOperation(LiftEnabled);
}

int RegisterIndex(int digit) {
    int index = digit;
    if (calc.registerDot) {
        index += 10;
        calc.registerDot = 0;
    }
    if (index < 0 || index >= REGISTER_COUNT) index = 0;
    return index;
}

}  // namespace

CalcNumber AddRounded(CalcNumber a, CalcNumber b) { return RoundSum(a, b, a + b); }
CalcNumber SubtractRounded(CalcNumber a, CalcNumber b) { return RoundSum(a, b, a - b); }
CalcNumber MultiplyRounded(CalcNumber a, CalcNumber b) { return RoundTo10Digits(a * b); }
CalcNumber DivideRounded(CalcNumber a, CalcNumber b) { return RoundTo10Digits(a / b); }
CalcNumber PowerRounded(CalcNumber a, CalcNumber b) { return RoundTo10Digits(std::pow(a, b)); }
CalcNumber IntegerPart(CalcNumber v) { return RoundTo10Digits(std::trunc(v)); }
CalcNumber FractionPart(CalcNumber v) { return SubtractRounded(v, std::trunc(v)); }

bool IsInteger(CalcNumber v) {
    if (v >= CALC_MAX) return false;
    return FractionPart(v) == 0;
}

// y OP x. Division by zero, 0 to a power not above zero and a negative number to a power that
// is not whole are "Error 0"; overflow only clamps.
int ApplyOperator(CalcNumber y, CalcNumber x, int op, CalcNumber& result) {
    switch (op) {
    case AlgAdd: result = AddRounded(y, x); return StatusOk;
    case AlgSubtract: result = SubtractRounded(y, x); return StatusOk;
    case AlgMultiply: result = MultiplyRounded(y, x); return StatusOk;
    case AlgDivide:
        if (x == 0) return StatusError0;
        result = DivideRounded(y, x);
        return StatusOk;
    case AlgPower:
        if ((y == 0 && !(x > 0)) || (y < 0 && !IsInteger(x))) return StatusError0;
        result = PowerRounded(y, x);
        return StatusOk;
    default: return StatusError0;
    }
}

// ENTER copies X into Y and disables the lift, so the next number overwrites the copy.
void Enter() {
    calc.liftState = LiftEnabled;
    LiftStack();
    ShowX();
    FinishOperation(LiftDisabled);
}

void RollDownKey() {
    RollDown();
    ShowX();
    FinishOperation(LiftEnabled);
}

void SwapXY() {
    CalcNumber x = calc.X;
    calc.X = calc.Y;
    calc.Y = x;
    ShowX();
    FinishOperation(LiftEnabled);
}

void LastX() {
    CalcNumber last = calc.LSTx;
    LiftStack();
    calc.X = last;
    ShowX();
    FinishOperation(LiftEnabled);
}

void RpnOperator(int op) {
    CalcNumber result = 0;
    int status = ApplyOperator(calc.Y, calc.X, op, result);
    if (status != StatusOk) {
        ShowStatus(status, true);
        return;
    }
    DropStack(true);
    calc.X = result;
    ShowX();
    FinishOperation(LiftEnabled);
}

// Y stays in place for the percentage functions.
void RpnPercent() { ReplaceX(RoundTo10Digits((calc.Y * calc.X) * 0.01)); }

void PercentTotal() {
    if (calc.Y == 0) {
        ShowStatus(StatusError0, true);
        return;
    }
    ReplaceX(RoundTo10Digits((100 / calc.Y) * calc.X));
}

// The difference is taken without the sum rounding.
void PercentChange() {
    if (calc.Y == 0) {
        ShowStatus(StatusError0, true);
        return;
    }
    ReplaceX(RoundTo10Digits((calc.X - calc.Y) * (100 / calc.Y)));
}

void SquareX() { ReplaceX(MultiplyRounded(calc.X, calc.X)); }

void SquareRootX() {
    if (calc.X < 0) {
        ShowStatus(StatusError0, true);
        return;
    }
    ReplaceX(RoundTo10Digits(std::sqrt(calc.X)));
}

void ReciprocalX() {
    if (calc.X == 0) {
        ShowStatus(StatusError0, true);
        return;
    }
    ReplaceX(RoundTo10Digits(1 / calc.X));
}

void ExpX() { ReplaceX(RoundTo10Digits(std::exp(calc.X))); }

void LnX() {
    if (calc.X <= 0) {
        ShowStatus(StatusError0, true);
        return;
    }
    ReplaceX(RoundTo10Digits(std::log(calc.X)));
}

void IntgX() { ReplaceX(IntegerPart(calc.X)); }
void FracX() { ReplaceX(FractionPart(calc.X)); }

// RND rounds X to the digits the FIX display shows.
void RoundX() { ReplaceX(RoundTo10Digits(RoundToDisplay(calc.X))); }

void SetRpnMode() { SetMode(0); }
void SetAlgMode() { SetMode(1); }

// STO d and the register arithmetic STO + - x / d: R OP X into the register (R.d with the
// point keyed). A result the clamp had to touch is "Error 1" and leaves the register as it was.
void StoreRegister(int digit) {
    int index = RegisterIndex(digit);
    CalcNumber r = calc.registers[index];
    CalcNumber value = calc.X;
    int status = StatusOk;
    calc.overflowFlag = 0;
    switch (calc.prefix) {
    case PrefixStoAdd: value = AddRounded(r, calc.X); break;
    case PrefixStoSub: value = SubtractRounded(r, calc.X); break;
    case PrefixStoMul: value = MultiplyRounded(r, calc.X); break;
    case PrefixStoDiv:
        if (calc.X == 0)
            status = StatusError0;
        else
            value = DivideRounded(r, calc.X);
        break;
    default: break;
    }
    if (status == StatusOk && calc.overflowFlag) status = StatusError1;
    if (status == StatusOk) {
        calc.registers[index] = value;
        ShowX();
    } else {
        ShowStatus(status, true);
    }
    FinishOperation(LiftEnabled);
}

// RCL d lifts the stack and copies the register into X; the arithmetic forms replace X with
// R OP X (register minus X for RCL -) and clamp without an error.
void RecallRegister(int digit) {
    int index = RegisterIndex(digit);
    CalcNumber r = calc.registers[index];
    CalcNumber value = r;
    switch (calc.prefix) {
    case PrefixRclAdd: value = AddRounded(r, calc.X); break;
    case PrefixRclSub: value = SubtractRounded(r, calc.X); break;
    case PrefixRclMul: value = MultiplyRounded(r, calc.X); break;
    case PrefixRclDiv:
        if (calc.X == 0) {
            ShowStatus(StatusError0, true);
            return;
        }
        value = DivideRounded(r, calc.X);
        break;
    default: LiftStack(); break;
    }
    calc.X = value;
    calc.entryState = Complete;
    ShowX();
    FinishOperation(LiftEnabled);
}
