// The clipboard: X copied as text, and a number read from the clipboard's text as if it had been
// keyed.
#include <algorithm>
#include <cmath>
#include <string>

#include "dispatch/service_commands.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/text.h"
#include "platform/platform.h"

namespace {

constexpr int EXPONENT_CEILING = 1000;  // an exponent read is held at this magnitude
constexpr int KEYED_EXPONENT_MAX = 99;  // the two digits of the exponent field

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Blanks before the number: spaces, tabs and line ends of every kind, the Unicode spaces, and
// the byte-order mark some programs put before copied text.
bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u1680' ||
           (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' ||
           c == u'\u202F' || c == u'\u205F' || c == u'\u3000' || c == u'\uFEFF';
}
int DigitValue(char16_t c) { return c - u'0'; }

// A currency sign: $, ¢, £, ¤, ¥ and the currency block (€, ₹, ...), with their full-width and
// small forms.
bool IsCurrencySign(char16_t c) {
    return c == u'$' || (c >= u'\u00A2' && c <= u'\u00A5') || c == u'\u058F' || c == u'\u060B' ||
           c == u'\u09F2' || c == u'\u09F3' || c == u'\u0E3F' || c == u'\u17DB' ||
           (c >= u'\u20A0' && c <= u'\u20CF') || c == u'\uFDFC' || c == u'\uFE69' ||
           c == u'\uFF04' || c == u'\uFFE0' || c == u'\uFFE1' || c == u'\uFFE5' || c == u'\uFFE6';
}

// What may stand before the number and is passed over: a currency sign or a word ("USD",
// "Total:").
bool IsLeadingText(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u':' || c == u'=' ||
           IsCurrencySign(c);
}

// The marks that group the digits of a whole number by three, by kind: 1 a comma, 2 a space
// (also the no-break and the thin ones), 3 an apostrophe; 0 for any other character.
int GroupMarkKind(char16_t c) {
    if (c == u',') return 1;
    if (c == u' ' || c == u'\u00A0' || c == u'\u2009' || c == u'\u202F') return 2;
    if (c == u'\'' || c == u'\u2019') return 3;
    return 0;
}

// mantissa / 10^(-exponent). A mantissa of 0 is 0 whatever the exponent: 10^(-exponent) becomes
// 0 in double arithmetic beyond an exponent of about 323, and 0 / 0 must not come out as a
// number too large to show. Any other mantissa lies between 1e-100 and 1e100, so an exponent
// beyond 300 either way gives a value out of range just as the exponent itself would.
double Scaled(double mantissa, int exponent) {
    if (mantissa == 0) return 0;
    return mantissa / std::pow(10.0, -std::clamp(exponent, -300, 300));
}

}  // namespace

void CopyX() {
    calc.prefix = PrefixNone;
    char text[TEXT_SIZE + 8] = {};
    PrintGeneral(calc.X, 10, text, sizeof text);
    ClipboardSetText(Utf8ToUtf16(text));
    ShowX();
    FinishOperation(LiftEnabled);
}

ParsedNumber ParseNumberText(const std::u16string& text) {
    ParsedNumber r;
    size_t k = 0;
    auto at = [&]() -> char16_t { return k < text.size() ? text[k] : u'\0'; };
    // Reads an optional sign; true for '-'.
    auto minus = [&] {
        if (at() == u'-') {
            ++k;
            return true;
        }
        if (at() == u'+') ++k;
        return false;
    };

    // Blanks, a leading word or currency sign and the sign, in either order ("-$5", "$ -5").
    bool negative = false, signGiven = false;
    for (;;) {
        if (IsBlank(at()) || IsLeadingText(at())) {
            ++k;
        } else if (!signGiven && (at() == u'-' || at() == u'+')) {
            signGiven = true;
            negative = minus();
        } else {
            break;
        }
    }
    // Leading zeros are seen but not counted.
    bool zeros = false;
    while (at() == u'0') {
        zeros = true;
        ++k;
    }
    if (zeros) r.found = true;
    if (!IsDigit(at())) {
        r.digitCount = 1;
    } else {
        r.found = true;
    }
    // Integer part, its digits perhaps grouped: a first group of one to three digits, then
    // groups of exactly three after the same mark ("1,234,567", "1 234", "1'234").
    auto groupFollows = [&] {
        for (size_t j = k + 1; j < k + 4; ++j)
            if (j >= text.size() || !IsDigit(text[j])) return false;
        return k + 4 >= text.size() || !IsDigit(text[k + 4]);
    };
    int mark = 0;  // the kind of mark that groups this number
    int run = 0;   // digits since the last mark ("0,5" is no group)
    for (;;) {
        if (IsDigit(at())) {
            r.mantissa = r.mantissa * 10 + DigitValue(at());
            ++r.digitCount;
            ++run;
            ++k;
            if (r.mantissa >= CALC_MAX) break;
            continue;
        }
        const int kind = GroupMarkKind(at());
        const bool grouping =
            kind != 0 && (mark == 0 ? run >= 1 && run <= 3 : run == 3 && kind == mark);
        if (!grouping || !groupFollows()) break;
        mark = kind;
        run = 0;
        ++k;
    }
    if (r.mantissa >= CALC_MAX) {
        r.mantissa = negative ? -1 : 1;
        r.exponent = 100;
        r.found = true;
        return r;
    }
    // Fraction.
    if (at() == u'.') {
        ++k;
        if (IsDigit(at())) r.found = true;
        auto tooSmall = [&]() { return r.mantissa != 0 && r.mantissa <= CALC_MIN; };
        for (;;) {
            if (tooSmall()) break;
            if (!IsDigit(at())) break;
            ++r.decimals;
            ++r.digitCount;
            r.mantissa += DigitValue(at()) / std::pow(10.0, r.decimals);
            ++k;
        }
        if (tooSmall()) {
            r.mantissa = negative ? -1 : 1;
            r.exponent = -100;
            r.found = true;
            return r;
        }
    }
    if (negative) r.mantissa = -r.mantissa;
    // Exponent: every digit is read, so that a number out of range is seen as such; its value is
    // held once it passes any that matters.
    const char16_t letter = at();
    if (letter == u'E' || letter == u'e' || letter == u'D' || letter == u'd') {
        ++k;
        const bool exponentNegative = minus();
        while (IsDigit(at())) {
            r.exponent = std::min(r.exponent * 10 + DigitValue(at()), EXPONENT_CEILING);
            ++k;
        }
        if (exponentNegative) r.exponent = -r.exponent;
    }
    const double m = Scaled(r.mantissa, r.exponent);
    if (std::fabs(m) > CALC_MAX) {
        r.mantissa = m > 0 ? 1 : -1;
        r.exponent = 100;
        r.digitCount = r.decimals = 0;
    } else if (std::fabs(m) <= CALC_MIN) {
        r.mantissa = 0;
        r.exponent = r.digitCount = r.decimals = 0;
    }
    return r;
}

// Keyed as if typed when the keys could have typed it: ten digits at most, an exponent the
// exponent field can hold, a value within range.
bool PasteKeysNumber(const ParsedNumber& p) {
    const double m = Scaled(std::fabs(p.mantissa), p.exponent);
    return p.found && p.digitCount <= 10 && std::abs(p.exponent) <= KEYED_EXPONENT_MAX &&
           m <= CALC_MAX && m != 0;
}

CalcNumber PastedValue(const ParsedNumber& p) {
    const double s = p.mantissa < 0 ? -1 : 1;
    return RoundTo10Digits(s * Scaled(std::fabs(p.mantissa), p.exponent));
}

void PasteX() {
    calc.prefix = PrefixNone;
    std::u16string text;
    if (!ClipboardGetText(text)) return;
    const ParsedNumber p = ParseNumberText(text);
    if (!p.found) return;

    // A number the keys could type stays open for more digits, CHS or EEX.
    if (PasteKeysNumber(p)) {
        LiftStack();
        calc.entryDigitCount = p.digitCount;
        calc.entryPointPos = p.decimals > 0 ? p.decimals : -1;
        calc.startNewEntry = 0;
        calc.entryState = Entering;
        calc.display.entryNegative = p.mantissa < 0;
        calc.display.exponentNegative = 0;
        char buffer[ENTRY_SIZE + 8] = {};
        PrintFixed(std::fabs(p.mantissa), p.decimals, buffer, sizeof buffer);
        CopyAscii(calc.display.entryBuffer, ENTRY_SIZE, buffer);
        ShowEntry(calc.entryPointPos);
        if (p.exponent != 0) {
            calc.prefix = PrefixExponent;
            calc.entryDigitCount = std::abs(p.exponent) < 10 ? 1 : 2;
            calc.display.exponentNegative = 0;
            SetExponentText(p.exponent);
        }
        return;
    }
    // Too many digits, an exponent of three digits, too large, or zero: X is replaced without a
    // stack lift.
    TerminateEntry(false);
    calc.prefix = PrefixNone;
    calc.entryState = Complete;
    calc.X = PastedValue(p);
    ShowX();
    FinishOperation(LiftEnabled);
}
