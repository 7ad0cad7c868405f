// The keyboard: the key table with the three procedures of every key, the prefix keys and the
// function of every key under every pending prefix, the service commands keyed as 12 RCL g and
// a key, and the touch and release rules that the window applies to a key.
#include "dispatch/keyboard.h"

#include <iterator>
#include <type_traits>

#include "dispatch/machine_wiring.h"
#include "dispatch/service_commands.h"
#include "engine/alg.h"
#include "engine/arithmetic.h"
#include "engine/display.h"
#include "engine/entry.h"
#include "engine/key_facts.h"
#include "finance/amortization.h"
#include "finance/bonds.h"
#include "finance/calendar.h"
#include "finance/cashflow.h"
#include "finance/depreciation.h"
#include "finance/tvm.h"
#include "platform/system.h"
#include "program/execution.h"
#include "program/program_memory.h"
#include "run/runner.h"
#include "stats/special.h"
#include "stats/statistics.h"
#include "store/state_file.h"

// clang-format off
const OperatorHandler OPERATOR_HANDLERS[2] = {RpnOperator,  AlgOperator};
const KeyProcedure    ENTER_HANDLERS[2]    = {Enter,        AlgEquals};
const KeyProcedure    PERCENT_HANDLERS[2]  = {RpnPercent,   AlgPercent};
// clang-format on

namespace {

// What the keyboard keeps between keys: the face's commands it was lent, and the key held down
// since its touch, whose release is to come.
struct Keyboard {
    FaceCommands faceCommands = {};
    int heldKey = NO_KEY;
};
Keyboard keyboard;

void RunFaceCommand(void (*command)()) {
    if (command) command();
}

void ToggleRegisterScreen() { RunFaceCommand(keyboard.faceCommands.toggleRegisterScreen); }

// [E]: complete the entry, in ALG also the pending operation; [e]: the entry only. Either
// answers false when an error is shown, and the key's function is then not run.
bool EntryAndAlgDone() { return TerminateEntry(true); }
bool EntryDone() { return TerminateEntry(false); }

int Prefix() { return calc.prefix; }

bool IsGOrStoG(int p) { return p == PrefixG || p == PrefixStoG; }
bool IsStoGroup(int p) { return p == PrefixSto || (p >= PrefixStoAdd && p <= PrefixStoDiv); }
bool IsRclGroup(int p) { return p == PrefixRcl || (p >= PrefixRclAdd && p <= PrefixRclDiv); }

// The digit of a digit key, from the key facts.
int DigitOf(int key) {
    const int digit = key >= 0 && key < KEY_COUNT ? KEY_FACTS[key].digit : -1;
    return digit >= 0 ? digit : 0;
}

void Operator(int op) {
    if (EntryAndAlgDone()) OPERATOR_HANDLERS[calc.algMode ? 1 : 0](op);
}

// RCL g 0 and RCL g 1: the number is completed and shown again.
void ShowXAgain() {
    if (!EntryAndAlgDone()) return;
    ShowX();
    FinishOperation(LiftEnabled);
}

// ------------------------------------------------------------------ prefix keys

void KeyF(int) {
    calc.lastKeyWasF = 1;
    switch (Prefix()) {
    case PrefixF:
        calc.prefix = PrefixNone;
        calc.lastKeyWasF = 0;
        break;
    case PrefixRcl: calc.prefix = PrefixRclF; break;
    case PrefixSto: calc.prefix = PrefixStoF; break;
    case PrefixRclG:
        // 12 RCL g f turns the face; with another X it leaves the prefix f.
        if (!EntryAndAlgDone()) {
            calc.lastKeyWasF = 0;
            return;
        }
        RotateCommand();
        break;
    default: calc.prefix = PrefixF; break;
    }
}

void KeyG(int) {
    switch (Prefix()) {
    case PrefixG: calc.prefix = PrefixNone; break;
    case PrefixRcl: calc.prefix = PrefixRclG; break;
    case PrefixSto: calc.prefix = PrefixStoG; break;
    default: calc.prefix = PrefixG; break;
    }
}

void KeySto(int) {
    calc.prefix = Prefix() == PrefixSto ? PrefixNone : PrefixSto;
    calc.registerDot = 0;
}

void KeyRcl(int) {
    if (IsGClass(Prefix())) {
        ToggleRegisterScreen();
        calc.prefix = PrefixNone;
        return;
    }
    calc.prefix = Prefix() == PrefixRcl ? PrefixNone : PrefixRcl;
    calc.registerDot = 0;
}

// ------------------------------------------------------------------ the keys under the prefixes
// What every other key does under each prefix, as rows: the first row whose prefix class holds
// the pending prefix applies. Its entry rule says what becomes of a number being keyed first:
// left as it is, completed, or completed with the pending ALG operation (when either fails, an
// error is shown and the key does nothing more); then the row's procedure runs.

enum When : uint8_t {
    Always,
    NoPrefix,
    FClass,         // f, RCL f, STO f
    GClass,         // g, RCL g, STO g
    GOrStoG,        // g, STO g
    OnlyG,          // g alone
    OnlyRclG,       // RCL g: the service commands
    OnlyStoG,       // STO g
    OnlySto,        // STO
    OnlyRcl,        // RCL
    OnlyF,          // f alone
    StoGroup,       // STO, alone or with an operator
    RclGroup,       // RCL, alone or with an operator
    StoOrRclGroup,  // STO and RCL, alone or with an operator
    InGotoLine,     // GTO or GTO . waiting for the digits of its line
    InGto,          // GTO waiting for its line
    InExponent,     // an exponent being keyed
    InMantissa,     // the full mantissa shown after f ENTER
};

enum EntryRule : uint8_t {
    Open,     // the entry is left as it is
    Done,     // the entry is completed
    AlgDone,  // the entry is completed, in ALG with the pending operation
};

// A rule's procedure: most act alike for every key of their table; the digit keys' ones take the
// key, whose digit they use.
struct RuleProcedure {
    constexpr RuleProcedure(KeyProcedure procedure) : plain(procedure) {}
    constexpr RuleProcedure(KeyFunction procedure) : forKey(procedure) {}
    // A lambda, as either.
    template <typename F>
    requires std::is_class_v<F>
    constexpr RuleProcedure(F f) {
        if constexpr (std::is_convertible_v<F, KeyFunction>)
            forKey = f;
        else
            plain = f;
    }
    KeyProcedure plain = nullptr;
    KeyFunction forKey = nullptr;
};

struct PrefixRule {
    When when;
    EntryRule entry;
    RuleProcedure run;
};

constexpr bool Holds(When when, int p) {
    switch (when) {
    case Always: return true;
    case NoPrefix: return p == PrefixNone;
    case FClass: return IsFClass(p);
    case GClass: return IsGClass(p);
    case GOrStoG: return IsGOrStoG(p);
    case OnlyG: return p == PrefixG;
    case OnlyRclG: return p == PrefixRclG;
    case OnlyStoG: return p == PrefixStoG;
    case OnlySto: return p == PrefixSto;
    case OnlyRcl: return p == PrefixRcl;
    case OnlyF: return p == PrefixF;
    case StoGroup: return IsStoGroup(p);
    case RclGroup: return IsRclGroup(p);
    case StoOrRclGroup: return IsStoGroup(p) || IsRclGroup(p);
    case InGotoLine: return p == PrefixGto || p == PrefixGtoDot;
    case InGto: return p == PrefixGto;
    case InExponent: return p == PrefixExponent;
    case InMantissa: return p == PrefixMantissa;
    }
    return false;
}

template <size_t N>
void Apply(const PrefixRule (&rules)[N], int key) {
    const int p = Prefix();
    for (const PrefixRule& rule : rules) {
        if (!Holds(rule.when, p)) continue;
        if (rule.entry == Done && !EntryDone()) return;
        if (rule.entry == AlgDone && !EntryAndAlgDone()) return;
        if (rule.run.forKey)
            rule.run.forKey(key);
        else
            rule.run.plain();
        return;
    }
}

// Every table ends in a row for any prefix.
template <size_t N>
constexpr bool EndsAlways(const PrefixRule (&rules)[N]) {
    return rules[N - 1].when == Always;
}

void Nothing() {}

// clang-format off
// The function shared by the digit keys, their digit from the key facts. RCL f, STO f and the
// full-mantissa display ignore digits and keep their prefix.
constexpr PrefixRule DIGIT_RULES[] = {
    {NoPrefix,      Open,    [](int key) { DigitEntry(DigitOf(key)); }},
    {OnlyF,         Done,    [](int key) { SetFix(DigitOf(key)); }},
    {StoGroup,      Done,    [](int key) { StoreRegister(DigitOf(key)); }},
    {RclGroup,      Done,    [](int key) { RecallRegister(DigitOf(key)); }},
    {InExponent,    Open,    [](int key) { ExponentDigit(DigitOf(key)); }},
    {InGotoLine,    Open,    [](int key) { GotoDigit(DigitOf(key)); }},
    {Always,        Open,    Nothing},
};
constexpr PrefixRule ZERO_RULES[] = {
    {GOrStoG,       AlgDone, Mean},
    {OnlyRclG,      Open,    ShowXAgain},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule ONE_RULES[] = {
    {GOrStoG,       AlgDone, EstimateX},
    {OnlyRclG,      Open,    ShowXAgain},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule TWO_RULES[] = {
    {GClass,        AlgDone, EstimateY},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule THREE_RULES[] = {
    {GClass,        Done,    FactorialKey},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule FOUR_RULES[] = {
    {GClass,        Done,    SetDmyDates},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule FIVE_RULES[] = {
    {GClass,        Done,    SetMdyDates},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule SIX_RULES[] = {
    {GClass,        Done,    WeightedMean},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule SEVEN_RULES[] = {
    {GClass,        Done,    SetBeginMode},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule EIGHT_RULES[] = {
    {GClass,        Done,    SetEndMode},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule NINE_RULES[] = {
    {GClass,        AlgDone, NormalCdfKey},
    {Always,        Open,    DigitKey},
};
constexpr PrefixRule POINT_RULES[] = {
    {FClass,        Done,    SetSci},
    {GOrStoG,       AlgDone, StdDeviation},
    {OnlyRclG,      AlgDone, ExchangeCommaPeriod},
    {StoOrRclGroup, Open,    [] { calc.registerDot = 1; }},  // R.0 to R.9; the prefix stays
    {InGto,         Open,    [] { calc.prefix = PrefixGtoDot; }},
    {InExponent,    Open,    Nothing},  // no point in an exponent
    {Always,        Open,    PointEntry},
};

constexpr PrefixRule DIVIDE_RULES[] = {
    {GOrStoG,       Done,    NormalQuantileKey},
    {OnlySto,       Open,    [] { calc.prefix = PrefixStoDiv; }},
    {OnlyRcl,       Open,    [] { calc.prefix = PrefixRclDiv; }},
    {OnlyRclG,      AlgDone, ToggleStackWindow},
    {Always,        Open,    [] { Operator(AlgDivide); }},
};
// RCL g x has no function: it only drops the prefix and leaves a number being keyed as it is.
constexpr PrefixRule MULTIPLY_RULES[] = {
    {GOrStoG,       Done,    SquareX},
    {OnlySto,       Open,    [] { calc.prefix = PrefixStoMul; }},
    {OnlyRcl,       Open,    [] { calc.prefix = PrefixRclMul; }},
    {OnlyRclG,      Open,    [] { calc.prefix = PrefixNone; }},
    {Always,        Open,    [] { Operator(AlgMultiply); }},
};
constexpr PrefixRule MINUS_RULES[] = {
    {OnlySto,       Open,    [] { calc.prefix = PrefixStoSub; }},
    {OnlyRcl,       Open,    [] { calc.prefix = PrefixRclSub; }},
    {OnlyRclG,      AlgDone, [] { StepBrightness(-1); }},
    {Always,        Open,    [] { Operator(AlgSubtract); }},
};
constexpr PrefixRule PLUS_RULES[] = {
    {GOrStoG,       Done,    LastX},
    {OnlySto,       Open,    [] { calc.prefix = PrefixStoAdd; }},
    {OnlyRcl,       Open,    [] { calc.prefix = PrefixRclAdd; }},
    {OnlyRclG,      AlgDone, [] { StepBrightness(+1); }},
    {Always,        Open,    [] { Operator(AlgAdd); }},
};
constexpr PrefixRule POWER_RULES[] = {
    {FClass,        AlgDone, BondPrice},
    {GClass,        Done,    SquareRootX},
    {Always,        Open,    [] { Operator(AlgPower); }},
};

// Without a prefix the first financial key stores X and the next one solves; after STO it
// stores (STO g too, where the key has no g function of its own).
constexpr PrefixRule N_RULES[] = {
    {NoPrefix,      Open,    [] { StoreOrSolve(RegN); }},
    {FClass,        AlgDone, Amortize},
    {GOrStoG,       AlgDone, [] { if (Times12()) calc.lastKeyWasFinancial = 1; }},
    {OnlyRcl,       Done,    [] { RecallFinancial(RegN); }},
    {OnlyRclG,      Done,    RecallNDivided12},
    {Always,        AlgDone, [] { StoreFinancial(RegN); }},
};
constexpr PrefixRule I_RULES[] = {
    {NoPrefix,      Open,    [] { StoreOrSolve(RegI); }},
    {FClass,        AlgDone, SimpleInterest},
    {GOrStoG,       AlgDone, [] { Divide12(); calc.lastKeyWasFinancial = 1; }},
    {OnlyRcl,       Done,    [] { RecallFinancial(RegI); }},
    {OnlyRclG,      Done,    RecallITimes12},
    {Always,        AlgDone, [] { StoreFinancial(RegI); }},
};
constexpr PrefixRule PV_RULES[] = {
    {NoPrefix,      Open,    [] { StoreOrSolve(RegPV); }},
    {FClass,        Done,    NetPresentValue},
    {GClass,        AlgDone, CashFlowZero},
    {OnlyRcl,       Done,    [] { RecallFinancial(RegPV); }},
    {Always,        AlgDone, [] { StoreFinancial(RegPV); }},
};
constexpr PrefixRule PMT_RULES[] = {
    {NoPrefix,      Open,    [] { StoreOrSolve(RegPMT); }},
    {FClass,        Done,    RoundX},
    {GOrStoG,       AlgDone, CashFlowJ},
    {OnlyRcl,       Done,    [] { RecallFinancial(RegPMT); }},
    {OnlyRclG,      Done,    RecallCashFlowJ},
    {Always,        AlgDone, [] { StoreFinancial(RegPMT); }},
};
constexpr PrefixRule FV_RULES[] = {
    {NoPrefix,      Open,    [] { StoreOrSolve(RegFV); }},
    {FClass,        Done,    InternalRateOfReturn},
    {OnlyG,         AlgDone, CashFlowCount},
    {OnlyRcl,       Done,    [] { RecallFinancial(RegFV); }},
    {OnlyRclG,      Done,    RecallCashFlowCount},
    {Always,        AlgDone, [] { StoreFinancial(RegFV); }},  // STO g included
};

constexpr PrefixRule CHS_RULES[] = {
    {FClass,        Done,    SetRpnMode},
    {GOrStoG,       AlgDone, DateKey},
    {OnlyRclG,      AlgDone, SetColorsFromRegisters},
    {InExponent,    Open,    ExponentSign},
    {Always,        Open,    ChangeSign},
};
constexpr PrefixRule EEX_RULES[] = {
    {FClass,        Done,    SetAlgMode},
    {GClass,        AlgDone, DeltaDays},
    {OnlySto,       Done,    ToggleOddPeriod},
    {InExponent,    Open,    Nothing},  // EEX again during exponent entry: the prefix stays
    {Always,        Open,    StartExponent},
};
constexpr PrefixRule ENTER_RULES[] = {
    {InMantissa,    Open,    EndMantissaDisplay},
    {Always,        AlgDone, [] { ENTER_HANDLERS[calc.algMode ? 1 : 0](); }},
};
constexpr PrefixRule RECIPROCAL_RULES[] = {
    {FClass,        AlgDone, BondYield},
    {GClass,        Done,    ExpX},
    {Always,        Done,    ReciprocalX},
};
constexpr PrefixRule PERCENT_TOTAL_RULES[] = {
    {FClass,        AlgDone, DepreciateSL},
    {GClass,        Done,    LnX},
    {Always,        AlgDone, PercentTotal},
};
constexpr PrefixRule DELTA_PERCENT_RULES[] = {
    {FClass,        AlgDone, DepreciateSOYD},
    {GClass,        Done,    FracX},
    {Always,        AlgDone, PercentChange},
};
constexpr PrefixRule PERCENT_RULES[] = {
    {FClass,        AlgDone, DepreciateDB},
    {GClass,        Done,    IntgX},
    {Always,        Done,    [] { PERCENT_HANDLERS[calc.algMode ? 1 : 0](); }},
};
constexpr PrefixRule SIGMA_PLUS_RULES[] = {
    {GClass,        AlgDone, SigmaMinus},
    {OnlyRcl,       AlgDone, RecallSums},
    {Always,        AlgDone, SigmaPlus},
};
// The test x<=y completes the entry again after x<>y's own completion.
constexpr PrefixRule SWAP_RULES[] = {
    {FClass,        Done,    ClearFinancialKey},
    {OnlyG,         Done,    [] { if (EntryDone()) TestXLessEqualY(); }},
    {Always,        Done,    SwapXY},
};
constexpr PrefixRule BACKSPACE_RULES[] = {
    {NoPrefix,      Open,    Backspace},
    {FClass,        Open,    ClearRegisterKey},
    {OnlyG,         Done,    TestXEqualZero},
    {OnlyRclG,      Done,    PasteX},
    {OnlyStoG,      Done,    CopyX},
    {InExponent,    Open,    ExponentBackspace},
    {InMantissa,    Open,    EndMantissaDisplay},
    {Always,        Open,    [] { calc.prefix = PrefixNone; Backspace(); }},
};
constexpr PrefixRule CLX_RULES[] = {
    {FClass,        Open,    TurnOff},
    {OnlyRclG,      AlgDone, ResetCommand},
    {Always,        Open,    [] { ClearX(true); }},  // a number being keyed is dropped
};

constexpr PrefixRule RUN_STOP_RULES[] = {
    {FClass,        Done,    EnterProgramMode},
    {GOrStoG,       Open,    PauseKey},
    {OnlyRclG,      AlgDone, [] { calc.solverGuess = calc.X; InternalRateOfReturn(); }},  // IRR from X
    {Always,        Done,    RunStopKey},
};
constexpr PrefixRule SST_RULES[] = {
    {FClass,        Open,    ClearSums},
    {GClass,        Done,    BstKey},  // X shown again after the line BST showed
    {Always,        Open,    SstKey},
};
constexpr PrefixRule ROLL_DOWN_RULES[] = {
    {FClass,        Open,    ClearProgramPointer},
    {GClass,        Done,    StartGotoKey},
    {InGto,         Open,    GotoKeyed},
    {Always,        Done,    RollDownKey},
};
// clang-format on

static_assert(EndsAlways(DIGIT_RULES) && EndsAlways(ZERO_RULES) && EndsAlways(ONE_RULES) &&
              EndsAlways(TWO_RULES) && EndsAlways(THREE_RULES) && EndsAlways(FOUR_RULES) &&
              EndsAlways(FIVE_RULES) && EndsAlways(SIX_RULES) && EndsAlways(SEVEN_RULES) &&
              EndsAlways(EIGHT_RULES) && EndsAlways(NINE_RULES) && EndsAlways(POINT_RULES) &&
              EndsAlways(DIVIDE_RULES) && EndsAlways(MULTIPLY_RULES) && EndsAlways(MINUS_RULES) &&
              EndsAlways(PLUS_RULES) && EndsAlways(POWER_RULES) && EndsAlways(N_RULES) &&
              EndsAlways(I_RULES) && EndsAlways(PV_RULES) && EndsAlways(PMT_RULES) &&
              EndsAlways(FV_RULES) && EndsAlways(CHS_RULES) && EndsAlways(EEX_RULES) &&
              EndsAlways(ENTER_RULES) && EndsAlways(RECIPROCAL_RULES) &&
              EndsAlways(PERCENT_TOTAL_RULES) && EndsAlways(DELTA_PERCENT_RULES) &&
              EndsAlways(PERCENT_RULES) && EndsAlways(SIGMA_PLUS_RULES) && EndsAlways(SWAP_RULES) &&
              EndsAlways(BACKSPACE_RULES) && EndsAlways(CLX_RULES) && EndsAlways(RUN_STOP_RULES) &&
              EndsAlways(SST_RULES) && EndsAlways(ROLL_DOWN_RULES));

// The key functions of the key table.
void KeyZero(int key) { Apply(ZERO_RULES, key); }
void KeyOne(int key) { Apply(ONE_RULES, key); }
void KeyTwo(int key) { Apply(TWO_RULES, key); }
void KeyThree(int key) { Apply(THREE_RULES, key); }
void KeyFour(int key) { Apply(FOUR_RULES, key); }
void KeyFive(int key) { Apply(FIVE_RULES, key); }
void KeySix(int key) { Apply(SIX_RULES, key); }
void KeySeven(int key) { Apply(SEVEN_RULES, key); }
void KeyEight(int key) { Apply(EIGHT_RULES, key); }
void KeyNine(int key) { Apply(NINE_RULES, key); }
void KeyPoint(int key) { Apply(POINT_RULES, key); }
void KeyDivide(int key) { Apply(DIVIDE_RULES, key); }
void KeyMultiply(int key) { Apply(MULTIPLY_RULES, key); }
void KeyMinus(int key) { Apply(MINUS_RULES, key); }
void KeyPlus(int key) { Apply(PLUS_RULES, key); }
void KeyPower(int key) { Apply(POWER_RULES, key); }
void KeyN(int key) { Apply(N_RULES, key); }
void KeyI(int key) { Apply(I_RULES, key); }
void KeyPv(int key) { Apply(PV_RULES, key); }
void KeyPmt(int key) { Apply(PMT_RULES, key); }
void KeyFv(int key) { Apply(FV_RULES, key); }
void KeyChs(int key) { Apply(CHS_RULES, key); }
void KeyEex(int key) { Apply(EEX_RULES, key); }
void KeyEnter(int key) { Apply(ENTER_RULES, key); }
void KeyReciprocal(int key) { Apply(RECIPROCAL_RULES, key); }
void KeyPercentTotal(int key) { Apply(PERCENT_TOTAL_RULES, key); }
void KeyDeltaPercent(int key) { Apply(DELTA_PERCENT_RULES, key); }
void KeyPercent(int key) { Apply(PERCENT_RULES, key); }
void KeySigmaPlus(int key) { Apply(SIGMA_PLUS_RULES, key); }
void KeySwap(int key) { Apply(SWAP_RULES, key); }
void KeyBackspace(int key) { Apply(BACKSPACE_RULES, key); }
void KeyClx(int key) { Apply(CLX_RULES, key); }
void KeyRunStop(int key) { Apply(RUN_STOP_RULES, key); }
void KeySst(int key) { Apply(SST_RULES, key); }
void KeyRollDown(int key) { Apply(ROLL_DOWN_RULES, key); }

void NoTouch() {}

}  // namespace

// Instead of the key's function while an error is shown. In ALG the lift stays disabled, so the
// next number replaces the operand that failed.
void ClearError() {
    calc.entryState = Complete;
    if (calc.programMode) {
        ShowCurrentLine();
        return;
    }
    ShowX();
    FinishOperation(calc.algMode ? LiftDisabled : LiftEnabled);
}

// CLEAR REG: the stack, the financial registers, R0..R30 with their counts, and last x.
void ClearRegisterKey() {
    ClearX(true);
    ClearStack();
    ClearFinancialRegisters();
    ClearRegisters();
    ShowX();
    FinishOperation(LiftEnabled);
}

void SetFaceCommands(const FaceCommands& commands) { keyboard.faceCommands = commands; }
void FaceFollowRotation() { RunFaceCommand(keyboard.faceCommands.followRotation); }
void FaceFollowBrightness() { RunFaceCommand(keyboard.faceCommands.followBrightness); }

void StoreOrSolve(int reg) {
    if (!EntryAndAlgDone()) return;
    if (calc.lastKeyWasFinancial)
        SolveFinancial(reg);
    else
        StoreFinancial(reg);
    calc.lastKeyWasFinancial = 1;
}

void DigitKey(int key) { Apply(DIGIT_RULES, key); }

void EnterTouch() {
    if (!calc.lastKeyWasF) return;
    TerminateEntry(false);
    ShowFullMantissa();
    calc.lastKeyWasF = 0;
    calc.prefix = PrefixMantissa;
}

namespace {
void ShowXAfterMantissa() {
    ShowX();
    FinishOperation(LiftKeep);
}
}  // namespace

// The mantissa stays for one second after the release, held by a timer while the window goes
// on; a key pressed meanwhile acts after it. ENTER itself is not executed.
void EndMantissaDisplay() { HoldDisplay(1000, ShowXAfterMantissa); }

void ExchangeCommaPeriod() {
    if (calc.X == SERVICE_CODE) calc.decimalComma = !calc.decimalComma;
    ShowX();
    FinishOperation(LiftEnabled);
}

void ResetCommand() {
    if (calc.X == SERVICE_CODE) {
        ResetCalculator();
        ShowStatus(StatusPrError, true);
        return;
    }
    ShowX();
    FinishOperation(LiftEnabled);
}

// The state is saved when the window is destroyed.
void TurnOff() {
    if (!TerminateEntry(false)) return;
    PlatformKillTimer(PAUSE_TIMER);
    PlatformKillTimer(BLINK_TIMER);
    PlatformRequestClose();
}

// clang-format off
// In key index order, as the key facts (engine/key_facts.cpp)
constexpr KeyDef KEY_TABLE[KEY_COUNT] = {
    // key function   touch action    program handler     index
    {KeyDivide,       NoTouch,        PrgmOperatorKey},   // 0
    {KeyMultiply,     NoTouch,        PrgmOperatorKey},   // 1
    {KeyMinus,        NoTouch,        PrgmMinusKey},      // 2
    {KeyPlus,         NoTouch,        PrgmOperatorKey},   // 3
    {KeyNine,         NoTouch,        PrgmDigitKey},      // 4
    {KeySix,          NoTouch,        PrgmDigitKey},      // 5
    {KeyThree,        NoTouch,        PrgmDigitKey},      // 6
    {KeySigmaPlus,    NoTouch,        PrgmSigmaKey},      // 7
    {KeyEight,        NoTouch,        PrgmDigitKey},      // 8
    {KeyFive,         NoTouch,        PrgmDigitKey},      // 9
    {KeyTwo,          NoTouch,        PrgmDigitKey},      // 10
    {KeyPoint,        NoTouch,        PrgmPointKey},      // 11
    {KeySeven,        NoTouch,        PrgmDigitKey},      // 12
    {KeyFour,         NoTouch,        PrgmDigitKey},      // 13
    {KeyOne,          NoTouch,        PrgmDigitKey},      // 14
    {KeyZero,         NoTouch,        PrgmDigitKey},      // 15
    {KeyChs,          NoTouch,        PrgmFunctionKey},   // 16
    {KeyEex,          NoTouch,        PrgmEexKey},        // 17
    {KeyEnter,        EnterTouch,     PrgmEnterKey},      // 18
    {KeyEnter,        EnterTouch,     PrgmEnterKey},      // 19, repeats 18
    {KeyFv,           NoTouch,        PrgmFinancialKey},  // 20
    {KeyPercent,      NoTouch,        PrgmFunctionKey},   // 21
    {KeyBackspace,    NoTouch,        PrgmBackspaceKey},  // 22
    {KeyRcl,          NoTouch,        PrgmRclKey},        // 23
    {KeyPmt,          NoTouch,        PrgmFinancialKey},  // 24
    {KeyDeltaPercent, NoTouch,        PrgmFunctionKey},   // 25
    {KeySwap,         NoTouch,        PrgmFunctionKey},   // 26
    {KeySto,          NoTouch,        PrgmStoKey},        // 27
    {KeyPv,           NoTouch,        PrgmFinancialKey},  // 28
    {KeyPercentTotal, NoTouch,        PrgmFunctionKey},   // 29
    {KeyRollDown,     NoTouch,        PrgmRollDownKey},   // 30
    {KeyG,            NoTouch,        PrgmGKey},          // 31
    {KeyI,            NoTouch,        PrgmFinancialKey},  // 32
    {KeyReciprocal,   NoTouch,        PrgmFunctionKey},   // 33
    {KeySst,          SstTouchAction, PrgmSstKey},        // 34
    {KeyF,            NoTouch,        PrgmFKey},          // 35
    {KeyN,            NoTouch,        PrgmFinancialKey},  // 36
    {KeyPower,        NoTouch,        PrgmFunctionKey},   // 37
    {KeyRunStop,      NoTouch,        PrgmRunStopKey},    // 38
    {KeyClx,          NoTouch,        PrgmClxKey},        // 39
};
// clang-format on
static_assert(std::size(KEY_TABLE) == KEY_COUNT);

namespace {

// Under -fsanitize=undefined GCC will not take a declared function's address as non-null at
// compile time; the sanitized builds leave this check to the plain one.
#ifndef VELLORAN_SANITIZED
// Every key has its function; index 19 repeats ENTER.
constexpr bool RowsAreWhole() {
    for (const KeyDef& key : KEY_TABLE)
        if (!key.keyFunction) return false;

    return KEY_TABLE[19].keyFunction == KEY_TABLE[18].keyFunction &&
           KEY_TABLE[19].touchAction == KEY_TABLE[18].touchAction &&
           KEY_TABLE[19].programHandler == KEY_TABLE[18].programHandler;
}
static_assert(RowsAreWhole());
#endif

void KeyFunctionOf(int index) { KEY_TABLE[index].keyFunction(index); }

}  // namespace

void LendKeyFunctionsToPrograms() { SetProgramKeys({KeyFunctionOf}); }

int HeldKey() { return calc.keyDown ? keyboard.heldKey : NO_KEY; }

void KeyTouch(int key) {
    EndDisplayHold();  // the window waited for its time to pass before this touch
    const bool hit = key >= 0 && key < KEY_COUNT;
    keyboard.heldKey = hit ? key : NO_KEY;
    calc.keyDown = hit ? 1 : 0;
    if (hit) NoteKeyTouch();  // a job in progress stops, however soon the key is lifted
    if (!hit || calc.programMode) return;
    // While a program runs or pauses, or an error is shown, the release only stops the run or
    // clears the message; the touch must not act either. SST's touch would move the program
    // position under the running worker, or leave singleStep set with no SST release to end it.
    if (calc.runActive || calc.pauseActive || calc.entryState == ErrorShown) return;
    KEY_TABLE[key].touchAction();
}

void KeyRelease(int key) {
    EndDisplayHold();
    calc.lastKeyWasF = 0;
    calc.keyDown = 0;
    if (key < 0 || key >= KEY_COUNT) return;
    const KeyDef& def = KEY_TABLE[key];
    if (calc.entryState == ErrorShown) {
        ClearError();
    } else if (calc.programMode) {
        def.programHandler(key);  // records the key

    } else if (calc.pauseActive) {
        calc.pauseActive = 0;
        PlatformKillTimer(PAUSE_TIMER);
    } else if (calc.runActive) {
        PlatformKillTimer(BLINK_TIMER);
        calc.runActive = 0;
    } else {
        def.keyFunction(key);
    }
}
