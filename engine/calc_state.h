// The machine state of the calculator: one global block, `calc`, that every module reads and
// writes directly, the number model (`RoundTo10Digits`), the fixed display messages and the small
// shared operations that end a key function or move the stack.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/keys.h"
#include "platform/system.h"

using CalcNumber = double;  // an IEEE-754 double kept rounded to 10 significant digits
using Flag = int32_t;       // 32-bit flag holding 0 or 1
using Color = uint32_t;     // 0x00BBGGRR

constexpr Color Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

enum EntryState : int32_t { Entering = 0, Complete = 1, ErrorShown = 2 };
// The stack lift a key function leaves; FinishOperation(LiftKeep) leaves it as it was.
enum LiftState : int32_t { LiftKeep = 0, LiftEnabled = 1, LiftDisabled = 2 };
enum AlgOp : int32_t {
    AlgAdd = 0,
    AlgSubtract = 1,
    AlgMultiply = 2,
    AlgDivide = 3,
    AlgPower = 4,
    AlgNone = 5
};

// Pending prefix key; program lines record these values with their key.
enum PrefixState : int32_t {
    PrefixNone = 0,
    PrefixF = 1,
    PrefixG = 2,
    PrefixRcl = 3,
    PrefixSto = 4,
    PrefixRclF = 5,
    PrefixStoF = 6,
    PrefixRclG = 7,
    PrefixStoG = 8,
    PrefixExponent = 9,
    PrefixGto = 10,
    PrefixMantissa = 11,  // the full mantissa is shown (f, then ENTER held)
    PrefixStoAdd = 12,
    PrefixStoSub = 13,
    PrefixStoMul = 14,
    PrefixStoDiv = 15,
    PrefixRclAdd = 16,
    PrefixRclSub = 17,
    PrefixRclMul = 18,
    PrefixRclDiv = 19,
    PrefixGtoDot = 20,
    PREFIX_COUNT = 21
};

// Status codes double as indices into STATUS_MESSAGES; 11 is success.
enum Status : int32_t {
    StatusError0 = 0,
    StatusError1 = 1,
    StatusError2 = 2,
    StatusError3 = 3,
    StatusError4 = 4,
    StatusError5 = 5,
    StatusError6 = 6,
    StatusError7 = 7,
    StatusError8 = 8,
    StatusError9 = 9,
    StatusPrError = 10,
    StatusOk = 11,
    StatusInterrupted = 12,
    StatusNotConverged = 13,
    StatusRunning = 15,
    STATUS_COUNT = 21
};

// The f-class prefixes (f, RCL f, STO f) and the g-class ones (g, RCL g, STO g): most keys do
// the same under each prefix of a class.
constexpr bool IsFClass(int p) { return p == PrefixF || p == PrefixRclF || p == PrefixStoF; }
constexpr bool IsGClass(int p) { return p == PrefixG || p == PrefixRclG || p == PrefixStoG; }

enum Screen : int32_t { FaceScreen = 0, RegistersScreen = 1, HintsScreen = 2 };

constexpr int TEXT_SIZE = 20;  // characters of a status message or key label
constexpr int MANTISSA_SIZE = 30;
constexpr int EXPONENT_SIZE = 5;
constexpr int ENTRY_SIZE = 21;
constexpr int REGISTER_COUNT = 31;
constexpr int MAX_PROGRAM_LINES = 999;
constexpr CalcNumber CALC_MAX = 9.999999999e99;   // the largest magnitude held
constexpr CalcNumber CALC_MIN = 9.99999999e-100;  // the smallest magnitude held above 0
// The number in X that the service commands (12 RCL g and a key) ask for.
constexpr CalcNumber SERVICE_CODE = 12;

extern const char16_t STATUS_MESSAGES[STATUS_COUNT][TEXT_SIZE];

// The display line record: what the line says, not where a face draws it. SST copies it as a
// whole into `sstSaveArea` and back.
struct DisplayLine {
    char16_t mantissaText[MANTISSA_SIZE];  // the number, a message or a program line
    char16_t exponentText[EXPONENT_SIZE];  // two digits, "-" before negative exponents
    char16_t entryBuffer[ENTRY_SIZE];      // the number being keyed, always with "."
    Flag entryNegative;                    // the mantissa being keyed is negative
    Flag exponentNegative;                 // the exponent being keyed is negative
};

struct CalcState {
    // --- Saved settings, in their stored order ---
    int32_t prefix;          // PrefixState
    Flag decimalComma;       // 1: "," is the decimal mark and "." groups
    Flag rotated180;         // face turned by 180 degrees
    int32_t entryState;      // EntryState
    Flag fixFormat;          // 1 FIX, 0 SCI
    Flag algMode;            // 0 RPN, 1 ALG; column of the two-entry handler tables
    Flag endMode;            // 1 END, 0 BEGIN
    Flag simpleOddPeriod;    // 1: "C" off, 0: "C" on
    Flag mdyDates;           // 1 M.DY, 0 D.MY
    int32_t displayDigits;   // decimals in FIX; 9 in SCI
    int32_t programLine;     // current program line, 0 to 999
    int32_t programLength;   // number of program lines
    Flag stackWindowOn;      // stack window shown on the display
    double brightness;       // exponent applied to the face palette
    Color displayTextColor;  // colour of the display line
    Color annunciatorColor;  // colour of the annunciators
    Color infoTextColor;     // colour of the stack window text

    // --- Saved stack and registers, in their stored order ---
    CalcNumber T, Z, Y, X;
    CalcNumber LSTx;                       // last x
    CalcNumber n, i, PV, PMT, FV;          // financial registers
    CalcNumber Nj[REGISTER_COUNT];         // cash-flow repetition counts, 1 after a clear
    CalcNumber registers[REGISTER_COUNT];  // R0-R9, R.0-R.9, CF20-CF30

    // --- Working state of the engine (not saved) ---
    int32_t liftState;         // LiftState
    Flag overflowFlag;         // set by RoundTo10Digits when it clamped
    Flag startNewEntry;        // the next digit, "." or EEX begins a new number
    int32_t entryDigitCount;   // characters keyed; also GTO digits keyed
    int32_t entryPointPos;     // -1, or digits keyed after the point
    Flag registerDot;          // "." keyed after STO or RCL: R.0-R.9
    Flag lastKeyWasF;          // the last key completed was f
    Flag lastKeyWasFinancial;  // the next financial key solves instead of storing
    int32_t algPendingOp;      // AlgOp whose first operand is in Y
    int32_t algKeyedOp;        // AlgOp just keyed, waiting for its operand
    double solverGuess;        // starting guess of the i, IRR and YTM solves
    DisplayLine display;       // the display's texts and entry buffer

    // --- Background runs (shared with the worker thread) ---
    std::atomic<Flag> runActive;    // a program run is in progress
    std::atomic<Flag> pauseActive;  // PAUSE_TIMER is armed by a PSE step
    std::atomic<Flag> blinkShown;   // "Running" is the shown phase of the blink
    std::atomic<Flag> keyDown;      // a key is held down (HeldKey, dispatch/keyboard.h)
    Flag singleStep;                // SST is executing a line

    // --- Program memory and execution ---
    // The keycode of every line, line 000 (always 0) first; lines after programLength hold 0.
    int32_t programSteps[MAX_PROGRAM_LINES + 1];
    Flag programMode;         // program mode (recording) is on
    int32_t gotoLine;         // line number keyed after GTO, or a GTO step's target
    int32_t jumpLine;         // -1, or the line where execution continues
    DisplayLine sstSaveArea;  // display line saved by the SST touch
    Flag sstSaved;            // sstSaveArea holds a record taken by the SST touch

    // --- Screen shown ---
    int32_t screen;  // Screen
};

extern CalcState calc;

// Number model and shared operations.
CalcNumber RoundTo10Digits(double v);
// floor(log10(a)) for a finite a > 0, exactly as std::floor(std::log10(a)) gives it, found by
// comparing with the powers of ten.
int FloorLog10(double a);
// trunc(log10(a)) for a finite a > 0, exactly as std::trunc(std::log10(a)) gives it.
int TruncLog10(double a);
// std::pow(10.0, p), exactly as the call gives it; from a table for the powers the numbers held
// meet.
double PowerOfTen(int p);
// The powers of ten that a double holds exactly, 10^0 to 10^22.
constexpr int EXACT_POWER_HIGH = 22;
constexpr double EXACT_POWERS[EXACT_POWER_HIGH + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A job computing off the machine's guard on a copy of its inputs (see run/runner.h) lives
// inside one of these: meanwhile RoundTo10Digits records a clamp in a flag of the calling thread's
// own instead of calc.overflowFlag, so that the computation writes nothing of the machine state.
class OffLockComputation {
public:
    OffLockComputation();
    ~OffLockComputation();
    OffLockComputation(const OffLockComputation&) = delete;
    OffLockComputation& operator=(const OffLockComputation&) = delete;

private:
    Flag overflow_ = 0;
    Flag* previous_;
};
void ShowStatus(int code, bool asError);
void ShowX();
void FinishOperation(int lift);
// The usual end of a key function that leaves a result in X: ShowX, then FinishOperation(lift).
void ShowXAndFinish(int lift);
void LiftStack();
// The lift of each mode, indexed by algMode.
extern const KeyProcedure LIFT_HANDLERS[2];
void LiftStackRpn();
void DropStack(bool saveLastX);
void SaveLastX();
void RollDown();
void ClearStack();
void ClearRegisters();
void ClearAlgOps();
void ClearX(bool resetAlg);
void ShowFullMantissa();
