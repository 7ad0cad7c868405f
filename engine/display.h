// Number display: FIX and SCI texts with grouping and the decimal mark, RND's rounding.
#pragma once

#include <cstddef>

#include "engine/calc_state.h"

// The decimal mark is SEPARATOR_MARKS[decimalComma], the grouping mark
// SEPARATOR_MARKS[2 + decimalComma].
extern const char16_t SEPARATOR_MARKS[5];
char16_t DecimalMark();   // the mark the display shows for the point now
char16_t GroupingMark();  // the mark between groups of three integer digits now

// Space for any double printed with ten decimals, its sign and the terminator.
constexpr size_t NUMBER_TEXT_SIZE = 340;

// What the display of a number depends on, taken from the machine state; the formatting below
// is a function of it and the number alone, so a job can format off the machine's guard.
struct DisplayFormat {
    Flag fixFormat;         // 1 FIX, 0 SCI
    int32_t displayDigits;  // decimals in FIX
    Flag decimalComma;      // "," is the decimal mark
};
DisplayFormat DisplayFormatOf(const CalcState& state);
DisplayFormat CurrentDisplayFormat();  // of calc

// Formats v as ShowX formats X, into a mantissa text of MANTISSA_SIZE and an exponent text of
// EXPONENT_SIZE characters, with the given display settings (the current ones without a format).
// ShowX is this for X into the display line; the stack window and the register windows use it for
// their values.

void FormatNumber(const DisplayFormat& format, CalcNumber v, char16_t* mantissaText,
                  char16_t* exponentText);
void FormatNumber(CalcNumber v, char16_t* mantissaText, char16_t* exponentText);

// v with exactly places decimals, rounded half up on its printed ten-decimal digits; "." is the
// decimal mark and there are no grouping marks. FIX 0 keeps the point ("123.").
void FixedText(CalcNumber v, int places, char* text, size_t size);
// A small v cut at its first significant decimal k, rounded so that the text ends at the first
// nonzero digit: the fewest decimals at which the rounding is not zero.
void FirstDigitText(CalcNumber v, int k, char* text, size_t size);

void SetFix(int digits);  // f and a digit
void SetSci();            // f .

// v as a FIX display of it shows it (in SCI: to ten digits). The display line is not touched.
CalcNumber RoundToDisplay(const DisplayFormat& format, CalcNumber v);
CalcNumber RoundToDisplay(CalcNumber v);
