// Placeholder engine so that every module links while the engine is written; the engine's own
// files replace this one.
#include "engine/annunciators.h"
#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/display.h"
#include "engine/entry.h"
#include "engine/keyboard.h"
#include "engine/text.h"

// Defines the engine's state, tables and functions with next to no behaviour: key and display
// functions return without touching calc, arithmetic does no rounding, and text helpers give empty
// results. TerminateEntry and ApplyOperator always report success. Functions such as DigitEntry
// and CopyText are also defined in entry.cpp and text.cpp, so linking those together with this
// file gives duplicate symbols.
CalcState calc;
// A const table is visible to other modules only if an included header has declared it extern.
const char16_t STATUS_MESSAGES[STATUS_COUNT][TEXT_SIZE] = {};
const KeyDef KEY_TABLE[KEY_COUNT] = {};
const OperatorHandler OPERATOR_HANDLERS[2] = {};
// Empty braces leave both function pointers null, so an entry must not be called without a test.
const KeyProcedure ENTER_HANDLERS[2] = {};
const KeyProcedure PERCENT_HANDLERS[2] = {};
const KeyProcedure LIFT_HANDLERS[2] = {};
const char16_t PREFIX_ANNUNCIATORS[PREFIX_COUNT][3][8] = {};

CalcNumber RoundTo10Digits(double v) { return v; }
void ShowStatus(int, bool) {}
void ShowX() {}
void FinishOperation(int) {}
void ClearError() {}
void LiftStack() {}
void LiftStackRpn() {}
void DropStack(bool) {}
void SaveLastX() {}
void RollDown() {}
void ClearStack() {}
void ClearRegisters() {}
void ClearAlgOps() {}
void ClearX(bool) {}
void ShowFullMantissa() {}
void KeyTouch(int, int) {}
void KeyRelease(int, int) {}
bool TerminateEntry(bool) { return true; }
void DigitEntry(int) {}
void PointEntry() {}
CalcNumber RoundToDisplay(CalcNumber v) { return v; }
CalcNumber AddRounded(CalcNumber a, CalcNumber b) { return a + b; }
CalcNumber SubtractRounded(CalcNumber a, CalcNumber b) { return a - b; }
CalcNumber MultiplyRounded(CalcNumber a, CalcNumber b) { return a * b; }
CalcNumber DivideRounded(CalcNumber a, CalcNumber b) { return a / b; }
CalcNumber PowerRounded(CalcNumber a, CalcNumber b) { return a * b; }
CalcNumber IntegerPart(CalcNumber v) { return v; }
CalcNumber FractionPart(CalcNumber) { return 0; }
bool IsInteger(CalcNumber) { return true; }
// r is set before StatusOk is returned, so a caller never reads an unset result.
int ApplyOperator(CalcNumber, CalcNumber, int, CalcNumber& r) { r = 0; return StatusOk; }
std::vector<std::u16string> AnnunciatorTexts() { return {}; }
// Writing the terminator leaves a valid empty text, which agrees with TextLength giving 0; a
// buffer of size 0 has no room even for that.
void CopyText(char16_t* dst, size_t size, const char16_t*) { if (size) dst[0] = 0; }
void CopyAscii(char16_t* dst, size_t size, const char*) { if (size) dst[0] = 0; }
size_t TextLength(const char16_t*, size_t) { return 0; }
std::string Utf16ToUtf8(const std::u16string&) { return {}; }
std::u16string Utf8ToUtf16(const std::string&) { return {}; }
