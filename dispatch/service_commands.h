// The service commands and the clipboard commands that keys reach, as they change the machine
// state: the stack window, the colours taken from R0 to R2, the turn and the brightness of the
// face, X copied to and pasted from the clipboard's text. A face that draws the look follows a
// change through the hooks it lends the machine (MachineFace in machine/machine.h).
#pragma once

#include <string>

#include "engine/calc_state.h"

void ToggleStackWindow();       // 12 RCL g /
void StepBrightness(int step);  // 12 RCL g + (step +1) and - (step -1)
void RotateCommand();           // 12 RCL g f
void SetColorsFromRegisters();  // 12 RCL g CHS
void CopyX();                   // STO g <-
void PasteX();                  // RCL g <-

// Whether v is a colour code, and its colour: v truncated towards zero must be 1 to 7, so
// values from 0 to 1 and from 8 up are none.
bool ColorFromCode(double v, Color& color);

// A number read from text as if it had been keyed (the paste).
struct ParsedNumber {
    bool found = false;   // at least one digit was seen
    double mantissa = 0;  // signed value of the digits before the exponent letter
    int exponent = 0;     // with its sign
    int digitCount = 0;   // integer digits without leading zeros (at least one) plus decimals
    int decimals = 0;     // fraction digits
};

ParsedNumber ParseNumberText(const std::u16string& text);
// Whether the paste keys the number as the keys would have typed it (at most ten digits, an
// exponent of two digits, a value in range other than 0), leaving the entry open; otherwise it
// replaces X with PastedValue without a stack lift.
bool PasteKeysNumber(const ParsedNumber& p);
// The number as the paste puts it in X, rounded to ten digits and held in range.
CalcNumber PastedValue(const ParsedNumber& p);
