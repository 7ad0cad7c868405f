// Rounded arithmetic shared by every module.
#pragma once

#include "engine/calc_state.h"

CalcNumber AddRounded(CalcNumber a, CalcNumber b);
CalcNumber SubtractRounded(CalcNumber a, CalcNumber b);
CalcNumber MultiplyRounded(CalcNumber a, CalcNumber b);
CalcNumber DivideRounded(CalcNumber a, CalcNumber b);
CalcNumber PowerRounded(CalcNumber a, CalcNumber b);
CalcNumber IntegerPart(CalcNumber v);
CalcNumber FractionPart(CalcNumber v);
bool IsInteger(CalcNumber v);
// The two-operand operations by AlgOp code; answers a status (11 on success).
int ApplyOperator(CalcNumber y, CalcNumber x, int op, CalcNumber& result);
