// Number display: FIX and SCI texts with grouping and the decimal mark, RND's rounding.
#pragma once

#include "engine/calc_state.h"

CalcNumber RoundToDisplay(CalcNumber v);
