// The table of error meanings and the texts made from it.
#include "engine/error_meanings.h"

#include <iterator>

#include "engine/calc_state.h"
#include "engine/text.h"

// clang-format off
const ErrorMeaning ERROR_MEANINGS[ERROR_MEANING_COUNT] = {
    // shown       code  failure  meaning                   causes
    {u"Error 0",   0,    true,    "improper math",          "division by zero with ÷, 1/x, STO ÷ or RCL ÷, √ of a negative number, the logarithm of a number not above zero, an undefined power, %T or Δ% with Y = 0, n! of a negative or fractional number, z with X not between 0 and 1"},
    {u"Error 1",   1,    true,    "result too large",       "a result too large for 12× or for a STO arithmetic operation"},
    {u"Error 2",   2,    true,    "statistics",             "too few or unsuitable data for the statistics"},
    {u"Error 3",   3,    true,    "no rate found",          "IRR found no acceptable rate, or YTM no yield from −100 to 2000"},
    {u"Error 4",   4,    true,    "program memory",         "a jump beyond the last line, or the memory full at 999 lines"},
    {u"Error 5",   5,    true,    "no financial solution",  "a financial calculation without a solution or with invalid inputs: TVM, NPV with i at or below −100, AMORT with a count that is not a positive whole number, depreciation, a negative bond coupon; a rate i that was not found; a yield of YTM that does not give the price"},
    {u"Error 6",   6,    true,    "cash-flow registers",    "more than 31 groups, a count Nj outside 1 to 99, n not a valid group number"},
    {u"Error 7",   7,    true,    "no sign change",         "IRR of cash flows that do not change sign"},
    {u"Error 8",   8,    true,    "invalid date",           "an invalid date in a date or bond calculation"},
    {u"Pr Error",  10,   false,   "calculator reset",       "shown after the full reset (12 RCL g CLx)"},
};
// clang-format on
static_assert(std::size(ERROR_MEANINGS) == ERROR_MEANING_COUNT);

// Compares the whole text with each row in turn, so a longer text that merely begins with "Error
// 1", or one with a trailing blank, finds nothing. The pointer returned leads into the constant
// table: it stays valid for the whole run and the caller has nothing to free.
const ErrorMeaning* ErrorMeaningOf(std::u16string_view shown) {
    // The loop variable must stay a reference, since its address is returned; a copy would be gone
    // once the function ends.
    for (const ErrorMeaning& error : ERROR_MEANINGS)
        if (shown == error.shown) return &error;
    return nullptr;
}

std::string ErrorNote(const ErrorMeaning& error) {
    // The display's message is UTF-16 and has to be converted, while the meaning is already narrow
    // text and is appended as it stands. The last row gives "Pr Error: calculator reset".
    return Utf16ToUtf8(error.shown) + ": " + error.meaning;
}

// Built on ErrorNote, so the short and the long text of an error begin with the same words.
std::string ErrorExplained(const ErrorMeaning& error) {
    return ErrorNote(error) + " (" + error.causes + ")";
}

const ErrorMeaning* ShownError() {
    // The state decides first, and the mantissa text is looked up only while an error is shown.
    // The row is found by that text alone, so a message written to the display must equal the
    // table's spelling exactly; otherwise the result is nullptr although the state says
    // ErrorShown.
    if (calc.entryState != ErrorShown) return nullptr;
    return ErrorMeaningOf(TextOf(calc.display.mantissaText, MANTISSA_SIZE));
}

std::string ShownErrorNote() {
    const ErrorMeaning* error = ShownError();
    return error ? ErrorNote(*error) : std::string();
}
