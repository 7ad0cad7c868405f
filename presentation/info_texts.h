// The texts of the information screens that every face shows alike: a value as the register
// windows and the stack window write it, and the page of hints.
#pragma once

#include <cstddef>
#include <string>

#include "engine/calc_state.h"

// The text of a value on the information screens: the display's mantissa padded to six
// characters, a blank, the exponent.
std::u16string ValueText(CalcNumber v);

// The hints, in the order shown. The last one speaks of the desktop window's F1.
constexpr size_t HINT_COUNT = 9;
extern const char16_t* const HINT_TEXTS[HINT_COUNT];
