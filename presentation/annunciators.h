// What the annunciator strip shows: the pending prefix and the modes.
#pragma once

#include <string>
#include <vector>

#include "engine/calc_state.h"

extern const char16_t PREFIX_ANNUNCIATORS[PREFIX_COUNT][3][8];

// The texts the strip shows now, in drawing order (prefix slots, ALG, PEND, BEGIN, D.MY, C,
// PRGM); empty while a program runs.
std::vector<std::u16string> AnnunciatorTexts();
