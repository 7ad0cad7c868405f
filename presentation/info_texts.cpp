// The texts of the information screens shared by the faces.
#include "presentation/info_texts.h"

#include <iterator>

#include "engine/display.h"
#include "engine/text.h"

namespace {

constexpr size_t VALUE_WIDTH = 6;

}  // namespace

const char16_t* const HINT_TEXTS[HINT_COUNT] = {
    u"COPY:  press [STO] [g] [Backspace]",
    u"PASTE:  press [RCL] [g] [Backspace]",
    u"STACK WINDOW:  key in 12 [RCL] [g] [\u00F7]",
    u"EXCHANGE COMMA / PERIOD:  key in 12 [RCL] [g] [.]",
    u"BRIGHTNESS CONTROL:  key in 12 [RCL] [g] [+] or [\u2212]",
    u"180 DEGREES ROTATION:  key in 12 [RCL] [g] [f]",
    u"CALCULATOR RESET: key in 12 [RCL] [g] [CLx]",
    u"See help file for further details.",
    u"Press F1 for the user\u2019s guide.",
};

// The value as the display would show it in X, with the current display settings.
std::u16string ValueText(CalcNumber v) {
    char16_t mantissa[MANTISSA_SIZE] = {};
    char16_t exponent[EXPONENT_SIZE] = {};
    FormatNumber(v, mantissa, exponent);
    std::u16string text = TextOf(mantissa, MANTISSA_SIZE);
    if (text.size() < VALUE_WIDTH) text.append(VALUE_WIDTH - text.size(), u' ');
    return text + u" " + TextOf(exponent, EXPONENT_SIZE);
}
