// Number display: every finished value reaches the display line as a mantissa text and an
// exponent text, built by printing the number with ten decimals and rounding that decimal text
// digit by digit. FIX shows 0 to 9 decimals and falls back to SCI for values it cannot show;
// SCI shows a ten-digit mantissa. RND reads the rounded display back as a number.
#include "engine/display.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/text.h"

const char16_t SEPARATOR_MARKS[5] = u".,,.";

namespace {

char16_t DecimalMarkOf(const DisplayFormat& format) {
    return SEPARATOR_MARKS[format.decimalComma ? 1 : 0];
}
char16_t GroupingMarkOf(const DisplayFormat& format) {
    return SEPARATOR_MARKS[format.decimalComma ? 3 : 2];
}

}  // namespace

DisplayFormat CurrentDisplayFormat() {
    return {calc.fixFormat, calc.displayDigits, calc.decimalComma};
}

char16_t DecimalMark() { return DecimalMarkOf(CurrentDisplayFormat()); }
char16_t GroupingMark() { return GroupingMarkOf(CurrentDisplayFormat()); }

namespace {

// Prints |v| with ten decimals into work and answers the position of the point. The sign has
// been taken off by the caller; a negative zero prints as zero.
int PrintTenDecimals(double v, char* work, size_t size) {
    if (v == 0) v = 0.0;            // -0 has no sign on the display
    PrintFixed(v, 10, work, size);  // the same in every locale: the point is always "."
    const char* point = std::strchr(work, '.');
    return point ? static_cast<int>(point - work) : static_cast<int>(std::strlen(work));
}

// Carries every digit above '9' into the one before it, from q down to position 1; the carry
// out of the first decimal goes into the units digit before the point.
void Carry(char* work, int p, int q) {
    for (int pos = q; pos >= 1; --pos) {
        if (pos == p) continue;
        if (work[pos] > '9') {
            work[pos] -= 10;
            int before = pos == p + 1 ? p - 1 : pos - 1;
            if (before >= 0) ++work[before];
        }
    }
}

// The sign, a "1" for a carry out of the first digit, then the work text.
void Finish(bool negative, const char* work, char* text, size_t size) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size) text[n++] = c;
    };
    if (negative) put('-');
    if (work[0] > '9') {
        put('1');
        put(static_cast<char>(work[0] - 10));
        for (int k = 1; work[k]; ++k) put(work[k]);
    } else {
        for (int k = 0; work[k]; ++k) put(work[k]);
    }
    if (size) text[n] = 0;
}

// Copies text with "." turned into the decimal mark and, when grouping, a grouping mark before
// every third digit of the integer part counted from the mark (or from the end).
void ShowText(const DisplayFormat& format, const char* text, bool grouping,
              char16_t* mantissaText) {
    char shown[MANTISSA_SIZE];
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < sizeof shown) shown[n++] = c;
    };
    const char* digits = text;
    if (*digits == '-') put(*digits++);
    const char* point = std::strchr(digits, '.');
    int k = point ? static_cast<int>(point - digits) : static_cast<int>(std::strlen(digits));
    int r = k % 3;
    for (int i = 0; i < k; ++i) {
        if (grouping && i > 0 && i % 3 == r) put(static_cast<char>(GroupingMarkOf(format)));
        put(digits[i]);
    }
    if (point) {
        put(static_cast<char>(DecimalMarkOf(format)));
        for (const char* c = point + 1; *c; ++c) put(*c);
    }
    shown[n] = 0;
    CopyAscii(mantissaText, MANTISSA_SIZE, shown);
}

// FIX below one (zero included): a value that would show as zero shows its first significant
// decimal instead.
void ShowFixBelowOne(const DisplayFormat& format, double v, char16_t* mantissaText,
                     char16_t* exponentText) {
    CopyText(mantissaText, MANTISSA_SIZE, u"");
    CopyText(exponentText, EXPONENT_SIZE, u"");
    double a = std::fabs(v);
    char text[NUMBER_TEXT_SIZE];
    if (a != 0 && a < std::pow(10.0, -format.displayDigits)) {
        int k = -static_cast<int>(std::floor(std::log10(a)));
        FirstDigitText(v, k, text, sizeof text);
    } else {
        FixedText(v, format.displayDigits, text, sizeof text);
    }
    ShowText(format, text, false, mantissaText);
}

// FIX from one to 9999999999: never more than ten digits on the line.
void ShowFixFromOne(const DisplayFormat& format, double v, char16_t* mantissaText,
                    char16_t* exponentText) {
    CopyText(mantissaText, MANTISSA_SIZE, u"");
    CopyText(exponentText, EXPONENT_SIZE, u"");
    bool negative = v < 0;
    double a = std::fabs(v);
    int b = static_cast<int>(std::log10(a) + 1);
    int places = format.displayDigits;
    if (format.displayDigits + b > 10) places = b > 10 ? 0 : 10 - b;
    char text[NUMBER_TEXT_SIZE];
    text[0] = '-';
    FixedText(a, places, text + (negative ? 1 : 0), sizeof text - 1);
    ShowText(format, text, true, mantissaText);
}

// SCI: one integer digit, nine decimals and a signed two- or three-digit exponent. The exponent
// is taken from a + half a unit of the tenth digit, so a value that rounds up to the next power
// of ten shows that power.
void ShowSci(const DisplayFormat& format, double v, char16_t* mantissaText,
             char16_t* exponentText) {
    CopyText(mantissaText, MANTISSA_SIZE, u"");
    CopyText(exponentText, EXPONENT_SIZE, u"");
    bool negative = v < 0;
    double a = std::fabs(v);
    int e = 0;
    if (a != 0) {
        e = static_cast<int>(std::floor(std::log10(a)));
        e = static_cast<int>(std::floor(std::log10(a + 0.5 / std::pow(10.0, 9 - e))));
    }
    CalcNumber m = RoundTo10Digits(a / std::pow(10.0, e));
    char text[NUMBER_TEXT_SIZE];
    text[0] = '-';
    char* digits = text + (negative ? 1 : 0);
    FixedText(m, 9, digits, sizeof text - 2);
    if (!std::strchr(digits, '.')) std::strcat(digits, ".");
    ShowText(format, text, false, mantissaText);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "%.2d", e);  // at least two digits: "05", "-05"
    CopyAscii(exponentText, EXPONENT_SIZE, exponent);
}

}  // namespace

void FixedText(CalcNumber v, int places, char* text, size_t size) {
    bool negative = !(v >= 0);
    if (negative) v = -v;
    char work[NUMBER_TEXT_SIZE];
    int p = PrintTenDecimals(v, work, sizeof work);
    int length = static_cast<int>(std::strlen(work));
    if (places < 0) places = 0;
    if (places > 10) places = 10;
    int q = places == 0 ? p + 1 : p + places;
    int next = p + places + 1;
    if (next < length && work[next] >= '5') {
        if (places == 0)
            work[q] = '9' + 1;  // carries into the units digit below
        else
            ++work[q];
    }
    Carry(work, p, q);
    if (p + places + 1 < length) work[p + places + 1] = 0;
    Finish(negative, work, text, size);
}

void FirstDigitText(CalcNumber v, int k, char* text, size_t size) {
    bool negative = !(v >= 0);
    if (negative) v = -v;
    char work[NUMBER_TEXT_SIZE];
    int p = PrintTenDecimals(v, work, sizeof work);
    int length = static_cast<int>(std::strlen(work));
    if (k < 0) k = 0;
    if (k > 10) k = 10;
    int q = k == 0 ? p + 1 : p + k;
    int next = p + k + 1;
    if (q < length && work[q] >= '5') {
        work[q] = '9' + 1;  // one unit of the decimal before it
    } else if (next < length && work[next] >= '5') {
        if (k == 0)
            work[q] = '9' + 1;
        else
            ++work[q];
    }
    Carry(work, p, q);
    int cut = p + k;
    if (cut < length) {
        if (work[cut] == '0')
            work[cut] = 0;
        else
            work[cut + 1] = 0;
    }
    Finish(negative, work, text, size);
}

void FormatNumber(const DisplayFormat& format, CalcNumber v, char16_t* mantissaText,
                  char16_t* exponentText) {
    if (!std::isfinite(v)) v = (std::isnan(v) || v > 0) ? CALC_MAX : -CALC_MAX;
    double a = std::fabs(v);
    if ((a > 0 && a < 5e-10) || a > 9999999999.0 || format.fixFormat == 0)
        ShowSci(format, v, mantissaText, exponentText);
    else if (a < 1)
        ShowFixBelowOne(format, v, mantissaText, exponentText);
    else
        ShowFixFromOne(format, v, mantissaText, exponentText);
}

void FormatNumber(CalcNumber v, char16_t* mantissaText, char16_t* exponentText) {
    FormatNumber(CurrentDisplayFormat(), v, mantissaText, exponentText);
}

void ShowX() { FormatNumber(calc.X, calc.display.mantissaText, calc.display.exponentText); }

void SetFix(int digits) {
    calc.fixFormat = 1;
    calc.entryState = Complete;
    calc.displayDigits = digits;
    ShowX();
    FinishOperation(LiftKeep);
}

void SetSci() {
    calc.fixFormat = 0;
    calc.entryState = Complete;
    calc.displayDigits = 9;
    ShowX();
    FinishOperation(LiftKeep);
}

CalcNumber RoundToDisplay(CalcNumber v) { return RoundToDisplay(CurrentDisplayFormat(), v); }

// The digits shown are read back from texts of its own; the display line is not touched.
CalcNumber RoundToDisplay(const DisplayFormat& format, CalcNumber v) {
    double a = std::fabs(v);
    if (a > 9999999999.0) return v;
    if (a < 5e-10) return 0;
    double sign = v < 0 ? -1.0 : 1.0;
    char16_t mantissaText[MANTISSA_SIZE];
    char16_t exponentText[EXPONENT_SIZE];
    FormatNumber(format, a, mantissaText, exponentText);
    char16_t mark = DecimalMarkOf(format);
    char16_t grouping = GroupingMarkOf(format);
    char digits[MANTISSA_SIZE + 1];
    int n = 0;
    if (format.fixFormat == 0) {
        for (int k = 0; k < MANTISSA_SIZE && mantissaText[k]; ++k) {
            char16_t c = mantissaText[k];
            digits[n++] = c == mark ? '.' : static_cast<char>(c);
        }
        digits[n] = 0;
        char exponent[EXPONENT_SIZE + 1];
        int m = 0;
        for (int k = 0; k < EXPONENT_SIZE && exponentText[k]; ++k)
            exponent[m++] = static_cast<char>(exponentText[k]);
        exponent[m] = 0;
        return sign * (ReadNumber(digits) * std::pow(10.0, ReadInteger(exponent)));
    }
    int decimals = -1;  // -1 until the decimal mark is copied
    for (int k = 0; k < MANTISSA_SIZE && mantissaText[k]; ++k) {
        if (decimals >= format.displayDigits) break;
        char16_t c = mantissaText[k];
        if (c == mark) {
            digits[n++] = '.';
            decimals = 0;
        } else if (c != grouping) {
            digits[n++] = static_cast<char>(c);
            if (decimals >= 0) ++decimals;
        }
    }
    digits[n] = 0;
    return sign * ReadNumber(digits);
}
