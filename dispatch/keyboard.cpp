// The keyboard: the key table with the three procedures of every key, the prefix keys and the
// function of every key under every pending prefix, the service commands keyed as 12 RCL g and
// a key, and the touch and release rules that the window applies to a key.
#include "dispatch/keyboard.h"

#include <iterator>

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
#include "program/background.h"
#include "program/execution.h"
#include "program/program_memory.h"
#include "stats/special.h"
#include "stats/statistics.h"
#include "store/state_file.h"

// clang-format off
const OperatorHandler OPERATOR_HANDLERS[2] = {RpnOperator,  AlgOperator};
const KeyProcedure    ENTER_HANDLERS[2]    = {Enter,        AlgEquals};
const KeyProcedure    PERCENT_HANDLERS[2]  = {RpnPercent,   AlgPercent};
// clang-format on

namespace {

FaceCommands faceCommands = {};

void RunFaceCommand(void (*command)()) {
    if (command) command();
}

void ToggleRegisterScreen() { RunFaceCommand(faceCommands.toggleRegisterScreen); }

// [E]: complete the entry, in ALG also the pending operation; [e]: the entry only. Either
// answers false when an error is shown, and the key's function is then not run.
bool EntryAndAlgDone() { return TerminateEntry(true); }
bool EntryDone() { return TerminateEntry(false); }

int Prefix() { return calc.prefix; }

bool IsGOrStoG(int p) { return p == PrefixG || p == PrefixStoG; }
bool IsStoGroup(int p) { return p == PrefixSto || (p >= PrefixStoAdd && p <= PrefixStoDiv); }
bool IsRclGroup(int p) { return p == PrefixRcl || (p >= PrefixRclAdd && p <= PrefixRclDiv); }

int CurrentKeyIndex() {
    int index = KeyIndex(calc.currentKeyRow, calc.currentKeyColumn);
    return index >= 0 && index < KEY_COUNT ? index : 0;
}

// The digit of a digit key, from the key facts.
int CurrentDigit() {
    const int digit = KEY_FACTS[CurrentKeyIndex()].digit;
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

void KeyF() {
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

void KeyG() {
    switch (Prefix()) {
    case PrefixG: calc.prefix = PrefixNone; break;
    case PrefixRcl: calc.prefix = PrefixRclG; break;
    case PrefixSto: calc.prefix = PrefixStoG; break;
    default: calc.prefix = PrefixG; break;
    }
}

void KeySto() {
    calc.prefix = Prefix() == PrefixSto ? PrefixNone : PrefixSto;
    calc.registerDot = 0;
}

void KeyRcl() {
    if (IsGClass(Prefix())) {
        ToggleRegisterScreen();
        calc.prefix = PrefixNone;
        return;
    }
    calc.prefix = Prefix() == PrefixRcl ? PrefixNone : PrefixRcl;
    calc.registerDot = 0;
}

// ------------------------------------------------------------------ digit keys

void KeyZero() {
    int p = Prefix();
    if (IsGOrStoG(p)) {
        if (EntryAndAlgDone()) Mean();
    } else if (p == PrefixRclG) {
        ShowXAgain();
    } else {
        DigitKey();
    }
}

void KeyOne() {
    int p = Prefix();
    if (IsGOrStoG(p)) {
        if (EntryAndAlgDone()) EstimateX();
    } else if (p == PrefixRclG) {
        ShowXAgain();
    } else {
        DigitKey();
    }
}

void KeyTwo() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryAndAlgDone()) EstimateY();
}

void KeyThree() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryDone()) FactorialKey();
}

void KeyFour() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryDone()) SetDmyDates();
}

void KeyFive() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryDone()) SetMdyDates();
}

void KeySix() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryDone()) WeightedMean();
}

void KeySeven() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryDone()) SetBeginMode();
}

void KeyEight() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryDone()) SetEndMode();
}

void KeyNine() {
    if (!IsGClass(Prefix())) return DigitKey();
    if (EntryAndAlgDone()) NormalCdfKey();
}

void KeyPoint() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryDone()) SetSci();
    } else if (IsGOrStoG(p)) {
        if (EntryAndAlgDone()) StdDeviation();
    } else if (p == PrefixRclG) {
        if (EntryAndAlgDone()) ExchangeCommaPeriod();
    } else if (IsStoGroup(p) || IsRclGroup(p)) {
        calc.registerDot = 1;  // R.0 to R.9; the prefix stays
    } else if (p == PrefixGto) {
        calc.prefix = PrefixGtoDot;
    } else if (p == PrefixExponent) {
        // no point in an exponent
    } else {
        PointEntry();
    }
}

// ------------------------------------------------------------------ operator keys

void KeyDivide() {
    switch (Prefix()) {
    case PrefixG:
    case PrefixStoG:
        if (EntryDone()) NormalQuantileKey();
        break;
    case PrefixSto: calc.prefix = PrefixStoDiv; break;
    case PrefixRcl: calc.prefix = PrefixRclDiv; break;
    case PrefixRclG:
        if (EntryAndAlgDone()) ToggleStackWindow();
        break;
    default: Operator(AlgDivide); break;
    }
}

// RCL g x has no function: it only drops the prefix and leaves a number being keyed as it is.
void KeyMultiply() {
    switch (Prefix()) {
    case PrefixG:
    case PrefixStoG:
        if (EntryDone()) SquareX();
        break;
    case PrefixSto: calc.prefix = PrefixStoMul; break;
    case PrefixRcl: calc.prefix = PrefixRclMul; break;
    case PrefixRclG: calc.prefix = PrefixNone; break;
    default: Operator(AlgMultiply); break;
    }
}

void KeyMinus() {
    switch (Prefix()) {
    case PrefixSto: calc.prefix = PrefixStoSub; break;
    case PrefixRcl: calc.prefix = PrefixRclSub; break;
    case PrefixRclG:
        if (EntryAndAlgDone()) StepBrightness(-1);
        break;
    default: Operator(AlgSubtract); break;
    }
}

void KeyPlus() {
    switch (Prefix()) {
    case PrefixG:
    case PrefixStoG:
        if (EntryDone()) LastX();
        break;
    case PrefixSto: calc.prefix = PrefixStoAdd; break;
    case PrefixRcl: calc.prefix = PrefixRclAdd; break;
    case PrefixRclG:
        if (EntryAndAlgDone()) StepBrightness(+1);
        break;
    default: Operator(AlgAdd); break;
    }
}

void KeyPower() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryAndAlgDone()) BondPrice();
    } else if (IsGClass(p)) {
        if (EntryDone()) SquareRootX();
    } else {
        Operator(AlgPower);
    }
}

// ------------------------------------------------------------------ financial keys

void KeyN() {
    int p = Prefix();
    if (p == PrefixNone) {
        StoreOrSolve(RegN);
    } else if (IsFClass(p)) {
        if (EntryAndAlgDone()) Amortize();
    } else if (IsGOrStoG(p)) {
        if (EntryAndAlgDone() && Times12()) calc.lastKeyWasFinancial = 1;
    } else if (p == PrefixRcl) {
        if (EntryDone()) RecallFinancial(RegN);
    } else if (p == PrefixRclG) {
        if (EntryDone()) RecallNDivided12();
    } else if (EntryAndAlgDone()) {
        StoreFinancial(RegN);
    }
}

void KeyI() {
    int p = Prefix();
    if (p == PrefixNone) {
        StoreOrSolve(RegI);
    } else if (IsFClass(p)) {
        if (EntryAndAlgDone()) SimpleInterest();
    } else if (IsGOrStoG(p)) {
        if (!EntryAndAlgDone()) return;
        Divide12();
        calc.lastKeyWasFinancial = 1;
    } else if (p == PrefixRcl) {
        if (EntryDone()) RecallFinancial(RegI);
    } else if (p == PrefixRclG) {
        if (EntryDone()) RecallITimes12();
    } else if (EntryAndAlgDone()) {
        StoreFinancial(RegI);
    }
}

void KeyPv() {
    int p = Prefix();
    if (p == PrefixNone) {
        StoreOrSolve(RegPV);
    } else if (IsFClass(p)) {
        if (EntryDone()) NetPresentValue();
    } else if (IsGClass(p)) {
        if (EntryAndAlgDone()) CashFlowZero();
    } else if (p == PrefixRcl) {
        if (EntryDone()) RecallFinancial(RegPV);
    } else if (EntryAndAlgDone()) {
        StoreFinancial(RegPV);
    }
}

void KeyPmt() {
    int p = Prefix();
    if (p == PrefixNone) {
        StoreOrSolve(RegPMT);
    } else if (IsFClass(p)) {
        if (EntryDone()) RoundX();
    } else if (IsGOrStoG(p)) {
        if (EntryAndAlgDone()) CashFlowJ();
    } else if (p == PrefixRcl) {
        if (EntryDone()) RecallFinancial(RegPMT);
    } else if (p == PrefixRclG) {
        if (EntryDone()) RecallCashFlowJ();
    } else if (EntryAndAlgDone()) {
        StoreFinancial(RegPMT);
    }
}

void KeyFv() {
    int p = Prefix();
    if (p == PrefixNone) {
        StoreOrSolve(RegFV);
    } else if (IsFClass(p)) {
        if (EntryDone()) InternalRateOfReturn();
    } else if (p == PrefixG) {
        if (EntryAndAlgDone()) CashFlowCount();
    } else if (p == PrefixRcl) {
        if (EntryDone()) RecallFinancial(RegFV);
    } else if (p == PrefixRclG) {
        if (EntryDone()) RecallCashFlowCount();
    } else if (EntryAndAlgDone()) {
        StoreFinancial(RegFV);  // STO g included
    }
}

// ------------------------------------------------------------------ function keys

void KeyChs() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryDone()) SetRpnMode();
    } else if (IsGOrStoG(p)) {
        if (EntryAndAlgDone()) DateKey();
    } else if (p == PrefixRclG) {
        if (EntryAndAlgDone()) SetColorsFromRegisters();
    } else if (p == PrefixExponent) {
        ExponentSign();
    } else {
        ChangeSign();
    }
}

void KeyEex() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryDone()) SetAlgMode();
    } else if (IsGClass(p)) {
        if (EntryAndAlgDone()) DeltaDays();
    } else if (p == PrefixSto) {
        if (EntryDone()) ToggleOddPeriod();
    } else if (p == PrefixExponent) {
        // EEX again during exponent entry: nothing, the prefix stays
    } else {
        StartExponent();
    }
}

void KeyEnter() {
    if (Prefix() == PrefixMantissa) {
        EndMantissaDisplay();
        return;
    }
    if (EntryAndAlgDone()) ENTER_HANDLERS[calc.algMode ? 1 : 0]();
}

void KeyReciprocal() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryAndAlgDone()) BondYield();
    } else if (IsGClass(p)) {
        if (EntryDone()) ExpX();
    } else if (EntryDone()) {
        ReciprocalX();
    }
}

void KeyPercentTotal() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryAndAlgDone()) DepreciateSL();
    } else if (IsGClass(p)) {
        if (EntryDone()) LnX();
    } else if (EntryAndAlgDone()) {
        PercentTotal();
    }
}

void KeyDeltaPercent() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryAndAlgDone()) DepreciateSOYD();
    } else if (IsGClass(p)) {
        if (EntryDone()) FracX();
    } else if (EntryAndAlgDone()) {
        PercentChange();
    }
}

void KeyPercent() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryAndAlgDone()) DepreciateDB();
    } else if (IsGClass(p)) {
        if (EntryDone()) IntgX();
    } else if (EntryDone()) {
        PERCENT_HANDLERS[calc.algMode ? 1 : 0]();
    }
}

void KeySigmaPlus() {
    if (!EntryAndAlgDone()) return;
    int p = Prefix();
    if (IsGClass(p))
        SigmaMinus();
    else if (p == PrefixRcl)
        RecallSums();
    else
        SigmaPlus();
}

// x<>y completes the entry before it looks at the prefix; the test x<=y completes it again.
void KeySwap() {
    if (!EntryDone()) return;
    int p = Prefix();
    if (IsFClass(p)) {
        ClearFinancialKey();
    } else if (p == PrefixG) {
        if (EntryDone()) TestXLessEqualY();
    } else {
        SwapXY();
    }
}

void KeyBackspace() {
    switch (Prefix()) {
    case PrefixNone: Backspace(); break;
    case PrefixF:
    case PrefixRclF:
    case PrefixStoF: ClearRegisterKey(); break;
    case PrefixG:
        if (EntryDone()) TestXEqualZero();
        break;
    case PrefixRclG:
        if (EntryDone()) PasteX();
        break;
    case PrefixStoG:
        if (EntryDone()) CopyX();
        break;
    case PrefixExponent: ExponentBackspace(); break;
    case PrefixMantissa: EndMantissaDisplay(); break;
    default:
        calc.prefix = PrefixNone;
        Backspace();
        break;
    }
}

void KeyClx() {
    int p = Prefix();
    if (IsFClass(p)) {
        TurnOff();
    } else if (p == PrefixRclG) {
        if (EntryAndAlgDone()) ResetCommand();
    } else {
        ClearX(true);  // the number being keyed is dropped, not completed
    }
}

// ------------------------------------------------------------------ program keys

void KeyRunStop() {
    int p = Prefix();
    if (IsFClass(p)) {
        if (EntryDone()) EnterProgramMode();
    } else if (IsGOrStoG(p)) {
        PauseKey();
    } else if (p == PrefixRclG) {
        // RCL g R/S: IRR from the guess in X
        if (!EntryAndAlgDone()) return;
        calc.solverGuess = calc.X;
        InternalRateOfReturn();
    } else if (EntryDone()) {
        RunStopKey();
    }
}

void KeySst() {
    int p = Prefix();
    if (IsFClass(p)) {
        ClearSums();
    } else if (IsGClass(p)) {
        if (EntryDone()) BstKey();  // X shown again after the line BST showed
    } else {
        SstKey();
    }
}

void KeyRollDown() {
    int p = Prefix();
    if (IsFClass(p)) {
        ClearProgramPointer();
    } else if (IsGClass(p)) {
        if (EntryDone()) StartGotoKey();
    } else if (p == PrefixGto) {
        GotoKeyed();
    } else if (EntryDone()) {
        RollDownKey();
    }
}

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

void SetFaceCommands(const FaceCommands& commands) { faceCommands = commands; }
void FaceFollowRotation() { RunFaceCommand(faceCommands.followRotation); }
void FaceFollowBrightness() { RunFaceCommand(faceCommands.followBrightness); }

void StoreOrSolve(int reg) {
    if (!EntryAndAlgDone()) return;
    if (calc.lastKeyWasFinancial)
        SolveFinancial(reg);
    else
        StoreFinancial(reg);
    calc.lastKeyWasFinancial = 1;
}

void DigitKey() {
    int d = CurrentDigit();
    int p = Prefix();
    if (p == PrefixNone) {
        DigitEntry(d);
    } else if (p == PrefixF) {
        if (EntryDone()) SetFix(d);
    } else if (IsStoGroup(p)) {
        if (EntryDone()) StoreRegister(d);
    } else if (IsRclGroup(p)) {
        if (EntryDone()) RecallRegister(d);
    } else if (p == PrefixExponent) {
        ExponentDigit(d);
    } else if (p == PrefixGto || p == PrefixGtoDot) {
        GotoDigit(d);
    }
    // RCL f, STO f and the full-mantissa display ignore digits and keep their prefix.
}

void EnterTouch() {
    if (!calc.lastKeyWasF) return;
    TerminateEntry(false);
    ShowFullMantissa();
    calc.lastKeyWasF = 0;
    calc.prefix = PrefixMantissa;
}

namespace {
void ShowXAfterMantissa() {
    calc.display.displayDirty = 1;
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
    calc.display.displayDirty = 1;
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

// Every key has its three procedures; index 19 repeats ENTER.
constexpr bool RowsAreWhole() {
    for (const KeyDef& key : KEY_TABLE)
        if (!key.keyFunction || !key.touchAction || !key.programHandler) return false;
    return KEY_TABLE[19].keyFunction == KEY_TABLE[18].keyFunction &&
           KEY_TABLE[19].touchAction == KEY_TABLE[18].touchAction &&
           KEY_TABLE[19].programHandler == KEY_TABLE[18].programHandler;
}
static_assert(RowsAreWhole());

void KeyFunctionOf(int index) { KEY_TABLE[index].keyFunction(); }

// Program lines replay the key functions of this table.
[[maybe_unused]] const bool programKeysLent = (SetProgramKeys({KeyFunctionOf}), true);

}  // namespace

void KeyTouch(int row, int column) {
    EndDisplayHold();  // the window waited for its time to pass before this touch
    calc.pressedKeyRow = row;
    calc.pressedKeyColumn = column;
    bool hit = IsKeyPlace(row, column);
    calc.keyDown = hit ? 1 : 0;
    if (hit) NoteKeyTouch();  // a job in progress stops, however soon the key is lifted
    if (!hit || calc.programMode) return;
    // While a program runs or pauses, or an error is shown, the release only stops the run or
    // clears the message; the touch must not act either. SST's touch would move the program
    // position under the running worker, or leave singleStep set with no SST release to end it.
    if (calc.runActive || calc.pauseActive || calc.entryState == ErrorShown) return;
    KEY_TABLE[KeyIndex(row, column)].touchAction();
}

void KeyRelease(int row, int column) {
    EndDisplayHold();
    calc.lastKeyWasF = 0;
    calc.keyDown = 0;
    if (!IsKeyPlace(row, column)) return;
    const KeyDef& key = KEY_TABLE[KeyIndex(row, column)];
    if (calc.entryState == ErrorShown) {
        ClearError();
    } else if (calc.programMode) {
        key.programHandler();
    } else if (calc.pauseActive) {
        calc.pauseActive = 0;
        PlatformKillTimer(PAUSE_TIMER);
    } else if (calc.runActive) {
        PlatformKillTimer(BLINK_TIMER);
        calc.runActive = 0;
    } else {
        calc.currentKeyRow = row;
        calc.currentKeyColumn = column;
        key.keyFunction();
    }
}
