// The one machine state, the number model every result passes through, the fixed display
// messages, and the small operations that end a key function or move the stack and that every
// module shares.
#include "engine/calc_state.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "engine/alg.h"
#include "engine/text.h"

CalcState calc;

namespace {
// Where RoundTo10Digits records a clamp on this thread: calc.overflowFlag, or the flag of the
// OffLockComputation in force.
thread_local Flag* clampFlag = nullptr;

// std::pow(10.0, p) for the p that RoundTo10Digits meets (-90 to 109) and the decades around
// the numbers held (down to -105), computed once by the same call, so the table holds exactly
// what the call gives. Beside each power, what FloorLog10 needs of it: the bounds of the band
// within 10^-11 of it, and the library's floor(log10) of the power itself, each computed once
// by the expression FloorLog10 would evaluate.
constexpr int POWER_LOW = -105, POWER_HIGH = 109;
constexpr int POWER_COUNT = POWER_HIGH - POWER_LOW + 1;
struct PowersOfTen {
    double value[POWER_COUNT];
    double reciprocal[POWER_COUNT];  // 1 / value, as the division gives it
    double bandAbove[POWER_COUNT];   // value * (1 + 1e-11)
    double bandBelow[POWER_COUNT];   // value * (1 - 1e-11)
    int floorLog10[POWER_COUNT];     // floor(std::log10(value))
    PowersOfTen();
};

// Built on the first use, out of the way of the callers' quick path.
[[gnu::noinline, gnu::cold]] PowersOfTen::PowersOfTen() {
    for (int k = 0; k < POWER_COUNT; ++k) {
        value[k] = std::pow(10.0, k + POWER_LOW);
        reciprocal[k] = 1.0 / value[k];
        bandAbove[k] = value[k] * (1 + 1e-11);
        bandBelow[k] = value[k] * (1 - 1e-11);
        floorLog10[k] = static_cast<int>(std::floor(std::log10(value[k])));
    }
}

const PowersOfTen& Powers() {
    static const PowersOfTen powers;
    return powers;
}

[[gnu::noinline]] int LibraryFloorLog10(double a) {
    return static_cast<int>(std::floor(std::log10(a)));
}

// The binary exponent of a puts floor(log10(a)) at one of two neighbours, and a comparison with
// the power between them picks it. Within 10^-11 of a power of ten the last bit of std::log10's
// result decides, so there it is asked; a power of ten itself (1, 10, 100: counting loops meet
// them often) has that answer in the table.
inline int FloorLog10From(const PowersOfTen& powers, double a) {
    int binary = static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7FF) - 1023;
    // 2^340 is about 10^102: beyond, the table has no neighbours to compare with.
    if (binary < -340 || binary > 340) [[unlikely]]
        return LibraryFloorLog10(a);
    int e = (binary * 78913) >> 18;  // floor(binary * log10(2)), from -103 to 102
    if (a >= powers.value[e + 1 - POWER_LOW])
        ++e;
    else if (a < powers.value[e - POWER_LOW])
        --e;
    const int k = e - POWER_LOW;
    if (a == powers.value[k]) return powers.floorLog10[k];
    if (a < powers.bandAbove[k] || a > powers.bandBelow[k + 1]) [[unlikely]]
        return LibraryFloorLog10(a);
    return e;
}

}  // namespace

double PowerOfTen(int p) {
    if (p < POWER_LOW || p > POWER_HIGH) return std::pow(10.0, p);
    return Powers().value[p - POWER_LOW];
}

int FloorLog10(double a) { return FloorLog10From(Powers(), a); }

// ORDER Status
const char16_t STATUS_MESSAGES[STATUS_COUNT][TEXT_SIZE] = {
    // text          code
    u"Error 0",      // 0  improper mathematical operation
    u"Error 1",      // 1  STO arithmetic or 12x result too large
    u"Error 2",      // 2  statistics
    u"Error 3",      // 3  IRR or YTM found no rate
    u"Error 4",      // 4  program memory
    u"Error 5",      // 5  financial calculation without a solution
    u"Error 6",      // 6  cash-flow registers
    u"Error 7",      // 7  IRR without a sign change
    u"Error 8",      // 8  invalid date
    u"Error 9",      // 9  never raised
    u"Pr Error",     // 10 after the full reset
    u"",             // 11 success; the blank phase of the blink
    u"Interrupted",  // 12 a solve stopped by a touch, never shown
    u"Error 5",      // 13 a solve that did not converge
    u"",             // 14 never shown
    u"Running",      // 15 a background run goes on
    u"",             // 16 never shown
    u"",             // 17 never shown
    u"",             // 18 never shown
    u"",             // 19 never shown
    u"",             // 20 never shown
};
static_assert(std::size(STATUS_MESSAGES) == STATUS_COUNT);

// Rounds v to 10 significant digits and clamps it to the calculator's range. NaN and +inf give
// the largest value, -inf the most negative one, both with overflowFlag; magnitudes below
// 9.99999999e-100 become +0 without the flag. The result is (s / 10^p) * r in exactly that
// order, which fixes the last bit of every stored value. Done here without a division or a
// call: s / 10^p, with s = 1 or -1, is the table's 1 / 10^p with the sign of v (division by a
// negated dividend gives the negated quotient), and r = floor(a * 10^p + 0.5) is the truncation
// of a positive number below 2^63 (a * 10^p is about 10^10).
CalcNumber RoundTo10Digits(double v) {
    Flag& overflow = clampFlag ? *clampFlag : calc.overflowFlag;
    overflow = 0;
    const double a = std::fabs(v);
    if (!(a <= CALC_MAX)) {  // NaN, an infinity, or beyond the range
        overflow = 1;
        return v < 0 ? -CALC_MAX : CALC_MAX;  // false for every NaN
    }
    if (a < CALC_MIN) return 0.0;
    const PowersOfTen& powers = Powers();
    const int p = 9 - FloorLog10From(powers, a);
    double scale, reciprocal;
    if (p >= POWER_LOW && p <= POWER_HIGH) [[likely]] {
        scale = powers.value[p - POWER_LOW];
        reciprocal = powers.reciprocal[p - POWER_LOW];
    } else {
        scale = std::pow(10.0, p);
        reciprocal = 1.0 / scale;
    }
    const double r = static_cast<double>(static_cast<int64_t>(a * scale + 0.5));
    return std::copysign(reciprocal, v) * r;
}

OffLockComputation::OffLockComputation() : previous_(clampFlag) { clampFlag = &overflow_; }
OffLockComputation::~OffLockComputation() { clampFlag = previous_; }

// Puts STATUS_MESSAGES[code] on the display line with an empty exponent; a code out of range
// shows "Error 0". As an error it also marks the entry ErrorShown and drops the prefix, so the
// next key release only clears the message; otherwise (the "Running" blink) nothing else changes.
void ShowStatus(int code, bool asError) {
    if (code < 0 || code >= STATUS_COUNT) code = StatusError0;
    CopyText(calc.display.mantissaText, MANTISSA_SIZE, STATUS_MESSAGES[code]);
    CopyText(calc.display.exponentText, EXPONENT_SIZE, u"");
    if (asError) {
        calc.entryState = ErrorShown;
        calc.prefix = PrefixNone;
    }
}

// The common end of a key function: the next digit starts a new number, the prefix and the
// financial-key memory are dropped, and lift (LiftEnabled, LiftDisabled or LiftKeep) sets the
// stack lift.
void FinishOperation(int lift) {
    calc.startNewEntry = 1;
    calc.entryDigitCount = 0;
    calc.entryPointPos = -1;
    calc.prefix = PrefixNone;
    calc.lastKeyWasFinancial = 0;
    if (lift != LiftKeep) calc.liftState = lift;
    CopyAscii(calc.display.entryBuffer, ENTRY_SIZE, "0");
}

void ShowXAndFinish(int lift) {
    ShowX();
    FinishOperation(lift);
}

// The lift of the current mode; both leave the lift enabled afterwards.
// clang-format off
const KeyProcedure LIFT_HANDLERS[2] = {LiftStackRpn, LiftStackAlg};
// clang-format on

void LiftStack() { LIFT_HANDLERS[calc.algMode ? 1 : 0](); }

// With the lift enabled X, Y and Z move up into Y, Z and T and the old T is lost; with it
// disabled nothing moves, so the value put into X next replaces the old X.
void LiftStackRpn() {
    if (calc.liftState == LiftEnabled) {
        calc.T = calc.Z;
        calc.Z = calc.Y;
        calc.Y = calc.X;
    }
    calc.lastKeyWasFinancial = 0;
    calc.liftState = LiftEnabled;
}

// Two-operand functions drop the stack; T is copied down. ALG never touches last x here.
void DropStack(bool saveLastX) {
    if (saveLastX && !calc.algMode) calc.LSTx = calc.X;
    calc.X = calc.Y;
    calc.Y = calc.Z;
    calc.Z = calc.T;
}

void SaveLastX() {
    if (!calc.algMode) calc.LSTx = calc.X;
}

void RollDown() {
    CalcNumber x = calc.X;
    calc.X = calc.Y;
    calc.Y = calc.Z;
    calc.Z = calc.T;
    calc.T = x;
}

void ClearStack() { calc.T = calc.Z = calc.Y = calc.X = 0; }

// R0..R30 to zero, every cash-flow count to 1, last x to 0; n, i, PV, PMT, FV are kept.
void ClearRegisters() {
    for (int k = 0; k < REGISTER_COUNT; ++k) {
        calc.registers[k] = 0;
        calc.Nj[k] = 1;
    }
    calc.LSTx = 0;
}

void ClearAlgOps() { calc.algPendingOp = calc.algKeyedOp = AlgNone; }

// X = 0 with the lift disabled. With resetAlg (CLx) the calculator waits as if a 0 were being
// keyed and drops any pending ALG operation; without it X is simply a finished 0.
void ClearX(bool resetAlg) {
    calc.X = 0;
    ShowX();
    FinishOperation(LiftDisabled);
    if (resetAlg) {
        calc.entryState = Entering;
        ClearAlgOps();
    } else {
        calc.entryState = Complete;
    }
}

// The ten mantissa digits of |X| without point or exponent (f, then ENTER held).
void ShowFullMantissa() {
    char text[40];
    PrintScientific(std::fabs(calc.X), 9, text, sizeof text);
    text[11] = 0;
    char digits[16];
    int n = 0;
    for (int k = 0; text[k] && n < 15; ++k)
        if (text[k] != '.') digits[n++] = text[k];
    digits[n] = 0;
    CopyAscii(calc.display.mantissaText, MANTISSA_SIZE, digits);
    CopyText(calc.display.exponentText, EXPONENT_SIZE, u"");
    calc.entryState = Complete;
}
