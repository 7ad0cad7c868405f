// Number display: every finished value reaches the display line as a mantissa text and an
// exponent text, built by printing the number with ten decimals and rounding that decimal text
// digit by digit. FIX shows 0 to 9 decimals and falls back to SCI for values it cannot show;
// SCI shows a ten-digit mantissa. RND rounds to the digits shown by arithmetic on the same
// printed decimals, making no text.
#include "engine/display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/text.h"

const char16_t SEPARATOR_MARKS[5] = u".,,.";

namespace {

constexpr uint64_t TEN_POWERS[11] = {1,       10,       100,       1000,       10000,      100000,
                                     1000000, 10000000, 100000000, 1000000000, 10000000000};

char16_t DecimalMarkOf(const DisplayFormat& format) {
    return SEPARATOR_MARKS[format.decimalComma ? 1 : 0];
}
char16_t GroupingMarkOf(const DisplayFormat& format) {
    return SEPARATOR_MARKS[format.decimalComma ? 3 : 2];
}

}  // namespace

DisplayFormat DisplayFormatOf(const CalcState& state) {
    return {state.fixFormat, state.displayDigits, state.decimalComma};
}

DisplayFormat CurrentDisplayFormat() { return DisplayFormatOf(calc); }

char16_t DecimalMark() { return DecimalMarkOf(CurrentDisplayFormat()); }
char16_t GroupingMark() { return GroupingMarkOf(CurrentDisplayFormat()); }

namespace {

using Wide = unsigned __int128;

// v printed with ten decimals, as its whole part and its decimals in units of 10^-10: the
// binary value's exact decimal expansion rounded at the tenth decimal, halves to even, as
// printf rounds it. For 0 <= v < 2^53, whose whole part a 64-bit integer holds exactly; the
// fraction left is exact too, a 53-bit m times 2^-shift, so m * 10^10 stays below 2^87.
struct TenDecimals {
    uint64_t whole;
    uint64_t units;  // 0 to 10^10 - 1
};
TenDecimals SplitTenDecimals(double v) {
    uint64_t whole = static_cast<uint64_t>(v);
    double fraction = v - static_cast<double>(whole);
    uint64_t bits = std::bit_cast<uint64_t>(fraction);
    int field = static_cast<int>(bits >> 52);
    int shift = 1075 - field;
    uint64_t units = 0;
    // A fraction below 2^-35 (a shift of 88 or more) is less than half a unit.
    if (fraction != 0 && field != 0 && shift < 88) {
        uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
        Wide product = Wide{m} * TEN_POWERS[10];
        Wide rounded = product >> shift;
        Wide rest = product - (rounded << shift);
        Wide half = Wide{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1))) ++rounded;
        units = static_cast<uint64_t>(rounded);
    }
    if (units == TEN_POWERS[10]) {
        ++whole;
        units = 0;
    }
    return {whole, units};
}

constexpr double TWO_TO_53 = 9007199254740992.0;

// Prints |v| with ten decimals into work and answers the position of the point. The sign has
// been taken off by the caller; a negative zero prints as zero.
int PrintTenDecimals(double v, char* work, size_t size) {
    if (v == 0) v = 0.0;  // -0 has no sign on the display
    if (!(v >= 0 && v < TWO_TO_53) || size < 32) {
        PrintFixed(v, 10, work, size);  // the same in every locale: the point is always "."
        const char* point = std::strchr(work, '.');
        return point ? static_cast<int>(point - work) : static_cast<int>(std::strlen(work));
    }
    TenDecimals d = SplitTenDecimals(v);
    char whole[20];
    int n = 0;
    do {
        whole[n++] = static_cast<char>('0' + d.whole % 10);
        d.whole /= 10;
    } while (d.whole);
    int p = 0;
    while (n) work[p++] = whole[--n];
    work[p] = '.';
    for (int k = 10; k >= 1; --k) {
        work[p + k] = static_cast<char>('0' + d.units % 10);
        d.units /= 10;
    }
    work[p + 11] = 0;
    return p;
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

// The decimals FIX shows for a from one to 9999999999: the display's, as far as ten digits
// allow.
int FixPlacesFromOne(const DisplayFormat& format, double a) {
    // b = int(log10(a) + 1): floor(log10(a)) + 1, or one more where the sum rounds up to the
    // next whole number, just below a power of ten.
    int b = FloorLog10(a) + 1;
    if (b <= 10 && a > static_cast<double>(TEN_POWERS[b]) * (1 - 1e-11))
        b = static_cast<int>(std::log10(a) + 1);
    if (format.displayDigits + b > 10) return b > 10 ? 0 : 10 - b;
    return format.displayDigits;
}

// The exponent SCI shows for a: taken from a + half a unit of the tenth digit, so a value that
// rounds up to the next power of ten shows that power.
int SciExponent(double a) {
    if (a == 0) return 0;
    int e = static_cast<int>(std::floor(std::log10(a)));
    return static_cast<int>(std::floor(std::log10(a + 0.5 / std::pow(10.0, 9 - e))));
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

// FIX from one to 9999999999: never more than ten digits on the line. The digits are the ten
// printed decimals rounded half up at the places shown, as FixedText rounds them, written
// straight into the line with their grouping marks.
void ShowFixFromOne(const DisplayFormat& format, double v, char16_t* mantissaText,
                    char16_t* exponentText) {
    const bool negative = v < 0;
    const double a = std::fabs(v);
    const int places = FixPlacesFromOne(format, a);
    const TenDecimals d = SplitTenDecimals(a);
    const uint64_t step = TEN_POWERS[10 - places];
    uint64_t whole = d.whole, fraction = (d.units + step / 2) / step;
    if (fraction == TEN_POWERS[places]) {  // the decimals carry into the whole part
        ++whole;
        fraction = 0;
    }
    char16_t digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char16_t>(u'0' + whole % 10);
        whole /= 10;
    } while (whole);
    int n = 0;
    if (negative) mantissaText[n++] = u'-';
    const char16_t grouping = GroupingMarkOf(format);
    for (int i = 0; i < k; ++i) {
        if (i > 0 && (k - i) % 3 == 0) mantissaText[n++] = grouping;
        mantissaText[n++] = digits[k - 1 - i];
    }
    mantissaText[n++] = DecimalMarkOf(format);  // FIX 0 keeps it: "123."
    for (int p = places - 1; p >= 0; --p) {
        mantissaText[n + p] = static_cast<char16_t>(u'0' + fraction % 10);
        fraction /= 10;
    }
    n += places;
    std::fill(mantissaText + n, mantissaText + MANTISSA_SIZE, u'\0');
    std::fill(exponentText, exponentText + EXPONENT_SIZE, u'\0');
}

// SCI: one integer digit, nine decimals and a signed two- or three-digit exponent.
void ShowSci(const DisplayFormat& format, double v, char16_t* mantissaText,
             char16_t* exponentText) {
    CopyText(mantissaText, MANTISSA_SIZE, u"");
    CopyText(exponentText, EXPONENT_SIZE, u"");
    bool negative = v < 0;
    double a = std::fabs(v);
    int e = SciExponent(a);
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

namespace {

// a's ten printed decimals rounded half up to `places` (0 to 10), read back as the double
// nearest to that decimal. a is below 10^10 and the rounded digits at most ten, exact in a
// double, and so is the power of ten, so the one division is the correctly rounded decimal.
double RoundedDecimals(double a, int places) {
    TenDecimals d = SplitTenDecimals(a);
    uint64_t step = TEN_POWERS[10 - places];
    uint64_t digits = d.whole * TEN_POWERS[places] + (d.units + step / 2) / step;
    return static_cast<double>(digits) / static_cast<double>(TEN_POWERS[places]);
}

}  // namespace

// The value the display shows, computed from the digits its text would show: the same ten
// printed decimals rounded half up, with no text made. FIX below one shows its first
// significant decimal for a value that would show as zero, but only the display's decimals
// count here, and those round as the other values do.
CalcNumber RoundToDisplay(const DisplayFormat& format, CalcNumber v) {
    double a = std::fabs(v);
    if (a > 9999999999.0) return v;
    if (a < 5e-10) return 0;
    double sign = v < 0 ? -1.0 : 1.0;
    if (std::isnan(a)) {
        // Shown as the largest number, 9.999999999e99; FIX keeps its leading decimals alone.
        if (format.fixFormat == 0) return sign * (9.999999999 * std::pow(10.0, 99));
        return sign * (static_cast<double>(9999999999 / TEN_POWERS[9 - format.displayDigits]) /
                       static_cast<double>(TEN_POWERS[format.displayDigits]));
    }
    if (format.fixFormat == 0) {
        int e = SciExponent(a);
        double m = RoundTo10Digits(a / std::pow(10.0, e));
        return sign * (RoundedDecimals(m, 9) * std::pow(10.0, e));
    }
    int places = a < 1 ? format.displayDigits : FixPlacesFromOne(format, a);
    return sign * RoundedDecimals(a, places);
}
