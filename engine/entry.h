// Number entry: the entry buffer, digits, point, CHS, EEX, backspace, and TerminateEntry.
#pragma once

#include "engine/calc_state.h"

// Ends an entry in progress (the keyed number goes into X) and, with evaluate in ALG mode,
// completes a pending operation. False when an error is shown afterwards.
bool TerminateEntry(bool evaluate);
// The number the entry in progress gives X when it ends, read from the entry buffer and the
// exponent field; nothing else changes but the clamp flag of RoundTo10Digits.
CalcNumber EntryValue();
void DigitEntry(int digit);
void PointEntry();
void ChangeSign();     // CHS outside exponent entry
void StartExponent();  // EEX
void ExponentDigit(int digit);
void ExponentSign();       // CHS during exponent entry
void Backspace();          // <- outside exponent entry
void ExponentBackspace();  // <- during exponent entry
// Writes the entry buffer into the display line as typed, with the marks; empties the exponent.
void ShowEntry(int pointPos);
// Writes the exponent field: "00", "05", "-05", "-00" for a negative exponent still zero.
void SetExponentText(int exponent);
