// Number entry. A number is keyed digit by digit into the entry buffer (always with "." as the
// point, without sign or exponent) and shown as typed; X receives it only when the entry ends
// in TerminateEntry. The exponent is kept in the display's exponent field, which is also where
// TerminateEntry reads it.
#include "engine/entry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/alg.h"
#include "engine/display.h"
#include "engine/text.h"

namespace {

constexpr double ENTRY_MIN = CALC_MIN;  // a keyed value must lie above this

DisplayLine& Line() { return calc.display; }

int BufferLength() { return static_cast<int>(TextLength(calc.display.entryBuffer, ENTRY_SIZE)); }

bool BufferHasPoint() {
    for (int k = 0; k < BufferLength(); ++k)
        if (calc.display.entryBuffer[k] == u'.') return true;
    return false;
}

// The buffer's digits and point as an ASCII text.
void BufferText(char* text, size_t size) {
    size_t n = 0;
    for (int k = 0; k < BufferLength() && n + 1 < size; ++k)
        text[n++] = static_cast<char>(calc.display.entryBuffer[k]);
    text[n] = 0;
}

double BufferReadAsText() {
    char text[ENTRY_SIZE + 1];
    BufferText(text, sizeof text);
    return ReadNumber(text);
}

// A buffer of up to 15 digits, with or without one point, the usual entry, is a whole number
// W below 2^53 over 10^f, f the digits after the point: both are exact, so their quotient,
// rounded once, is the nearest double to the decimal, the value its text reads as. Any other
// buffer (no digit, a second point, a longer one) is read as text.
double BufferValue() {
    constexpr int EXACT_DIGITS = 15;
    double whole = 0;
    int digits = 0, decimals = -1;  // -1 until the point
    for (int k = 0; k < ENTRY_SIZE && calc.display.entryBuffer[k]; ++k) {
        const char16_t c = calc.display.entryBuffer[k];
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9' || digits == EXACT_DIGITS) return BufferReadAsText();
        whole = whole * 10 + (c - u'0');
        ++digits;
        if (decimals >= 0) ++decimals;
    }
    if (decimals < 0) return whole;
    if (digits == 0) return BufferReadAsText();
    return whole / EXACT_POWERS[decimals];
}

// The exponent field, "" while no exponent is keyed.
int ExponentValue() {
    if (calc.display.exponentText[0] == 0) return 0;
    char text[EXPONENT_SIZE + 1];
    int n = 0;
    for (int k = 0; k < EXPONENT_SIZE && calc.display.exponentText[k]; ++k)
        text[n++] = static_cast<char>(calc.display.exponentText[k]);
    text[n] = 0;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

void AppendToBuffer(char16_t c) {
    int n = BufferLength();
    if (n + 1 >= ENTRY_SIZE) return;  // full: the buffer never overflows
    Line().entryBuffer[n] = c;
    Line().entryBuffer[n + 1] = 0;
}

void RemoveLastFromBuffer() {
    int n = BufferLength();
    if (n > 0) Line().entryBuffer[n - 1] = 0;
}

// A new number begins: lift the stack as the mode does it and start with the given buffer.
void StartEntry(const char* buffer) {
    LIFT_HANDLERS[calc.algMode ? 1 : 0]();
    calc.startNewEntry = 0;
    Line().entryNegative = 0;
    Line().exponentNegative = 0;
    calc.entryState = Entering;
    CopyAscii(Line().entryBuffer, ENTRY_SIZE, buffer);
}

// A mantissa key after the exponent field was left by a prefix key (EEX, then f f for
// instance): the digit count still counts exponent digits, so it is taken from the buffer again
// before the mantissa grows or shrinks.
void ResumeMantissa() {
    if (calc.entryState != Entering || calc.startNewEntry || calc.prefix == PrefixExponent ||
        Line().exponentText[0] == 0)
        return;
    calc.entryDigitCount = BufferLength() - (BufferHasPoint() ? 1 : 0);
}

// The value keyed must stay within the calculator's range once the exponent changes;
// otherwise the entry ends at once with the clamped value, or 0, in X and no message.
void TestEntryRange(double u) {
    if (u <= CALC_MAX && u > ENTRY_MIN) return;
    TerminateEntry(false);
    calc.prefix = PrefixNone;
    calc.entryState = Complete;
    ShowX();
    FinishOperation(LiftEnabled);
}

}  // namespace

// X = m / 10^(-e) * s: the buffer, the exponent field and the sign, rounded to ten digits.
CalcNumber EntryValue() {
    double m = BufferValue();
    int e = ExponentValue();
    double s = Line().entryNegative ? -1.0 : 1.0;
    // 10^0 is exactly 1, the others std::pow's own values, from the table.
    return RoundTo10Digits(m / (e == 0 ? 1.0 : PowerOfTen(-e)) * s);
}

bool TerminateEntry(bool evaluate) {
    if (calc.entryState == Entering) calc.X = EntryValue();
    if (calc.algMode && evaluate) EvaluatePendingAlg();
    if (calc.prefix == PrefixExponent) calc.prefix = PrefixNone;
    if (calc.entryState == ErrorShown) return false;
    calc.entryState = Complete;
    return true;
}

void DigitEntry(int digit) {
    ResumeMantissa();
    if (calc.entryDigitCount >= 10) return;
    ++calc.entryDigitCount;
    if (calc.startNewEntry) {
        StartEntry("");
        calc.entryPointPos = -1;
    } else if (calc.entryPointPos >= 0) {
        ++calc.entryPointPos;
    }
    calc.prefix = PrefixNone;
    AppendToBuffer(static_cast<char16_t>(u'0' + digit));
    ShowEntry(calc.entryPointPos);
}

void PointEntry() {
    ResumeMantissa();
    if (calc.startNewEntry) {
        StartEntry("0");
        ++calc.entryDigitCount;  // the "0" counts as a digit
    }
    if (calc.entryPointPos < 0) {
        calc.entryPointPos = 0;
        AppendToBuffer(u'.');
        ShowEntry(0);
    }
    calc.prefix = PrefixNone;
}

// CHS of a finished X changes its sign exactly and enables the lift, even right after ENTER.
void ChangeSign() {
    if (calc.entryState != Entering) {
        calc.X = -calc.X;
        ShowX();
        FinishOperation(LiftEnabled);
    } else {
        ResumeMantissa();
        Line().entryNegative = !Line().entryNegative;
        ShowEntry(calc.entryPointPos);
    }
    calc.prefix = PrefixNone;
}

// EEX with no number keyed starts the mantissa 1.
void StartExponent() {
    if (calc.startNewEntry) {
        StartEntry("1");
        calc.entryDigitCount = 1;
        calc.entryPointPos = -1;
        ShowEntry(-1);
    }
    calc.prefix = PrefixExponent;
    calc.entryDigitCount = 0;
    Line().exponentNegative = 0;
    SetExponentText(0);
}

// The exponent keeps the last two digits keyed, with its sign.
void ExponentDigit(int digit) {
    int a = ExponentValue();
    double m = BufferValue();
    if (calc.entryDigitCount < 2) ++calc.entryDigitCount;
    int c;
    if (a > 0)
        c = 10 * (a % 10) + digit;
    else if (a < 0)
        c = 10 * (a % 10) - digit;  // a % 10 keeps the sign of a
    else
        c = Line().exponentNegative ? -digit : digit;
    SetExponentText(c);
    TestEntryRange(m / std::pow(10.0, -c));
}

void ExponentSign() {
    int a = ExponentValue();
    double m = BufferValue();
    double u = m / std::pow(10.0, a);
    Line().exponentNegative = !Line().exponentNegative;
    SetExponentText(-a);
    TestEntryRange(u);
}

// Removes the last exponent digit, then the exponent's sign, then leaves exponent entry.
void ExponentBackspace() {
    int a = ExponentValue();
    if (a != 0) {
        --calc.entryDigitCount;
        SetExponentText(a / 10);
    } else if (Line().exponentNegative) {
        Line().exponentNegative = 0;
        SetExponentText(0);
    } else {
        calc.entryDigitCount = BufferLength() - (BufferHasPoint() ? 1 : 0);
        calc.prefix = PrefixNone;
        ShowEntry(calc.entryPointPos);
    }
}

// On a finished X the key acts like CLx; on the last digit of an entry it gives a finished 0
// and keeps a pending ALG operation.
void Backspace() {
    bool inProgress = calc.entryState == Entering && !calc.startNewEntry;
    if (inProgress) ResumeMantissa();
    int n = calc.entryDigitCount;
    int p = calc.entryPointPos;
    if (n <= 1 && p < 0) {
        ClearX(!inProgress);
        return;
    }
    if (!inProgress) {
        ClearX(false);
        return;
    }
    if (n < 1) return;
    if (p < 0) {
        RemoveLastFromBuffer();
        calc.entryDigitCount = n - 1;
    } else if (p == 0) {
        RemoveLastFromBuffer();  // the point is the last character
        calc.entryPointPos = -1;
    } else {
        RemoveLastFromBuffer();
        calc.entryPointPos = p - 1;
        calc.entryDigitCount = n - 1;
    }
    ShowEntry(calc.entryPointPos);
}

void SetExponentText(int exponent) {
    char text[16];
    if (exponent == 0 && Line().exponentNegative)
        std::snprintf(text, sizeof text, "-%.2d", 0);
    else
        std::snprintf(text, sizeof text, "%.2d", exponent);
    CopyAscii(Line().exponentText, EXPONENT_SIZE, text);
}

// The buffer as typed: grouping marks every three integer digits, the decimal mark for ".",
// and "-" for a negative entry; a zero being keyed is never negative.
void ShowEntry(int pointPos) {
    CopyText(Line().exponentText, EXPONENT_SIZE, u"");
    CopyText(Line().mantissaText, MANTISSA_SIZE, u"");
    char buffer[ENTRY_SIZE + 1];
    BufferText(buffer, sizeof buffer);
    int length = BufferLength();
    int k = length;
    if (pointPos >= 0) {
        k = 0;
        while (k < length && buffer[k] != '.') ++k;
    }
    char16_t mark = DecimalMark();
    char16_t grouping = GroupingMark();
    char16_t shown[MANTISSA_SIZE];
    int n = 0;
    auto put = [&](char16_t c) {
        if (n + 1 < MANTISSA_SIZE) shown[n++] = c;
    };
    if (Line().entryNegative) {
        if (BufferValue() != 0)
            put(u'-');
        else
            Line().entryNegative = Line().exponentNegative = 0;
    }
    int r = k % 3;
    for (int i = 0; i < k; ++i) {
        if (i > 0 && i % 3 == r) put(grouping);
        put(static_cast<char16_t>(buffer[i]));
    }
    for (int i = k; i < length; ++i)
        put(buffer[i] == '.' ? mark : static_cast<char16_t>(buffer[i]));
    shown[n] = 0;
    CopyText(Line().mantissaText, MANTISSA_SIZE, shown);
}
