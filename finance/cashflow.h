// Cash flows over R0..R30 with their counts Nj: CFo, CFj, Nj, their recalls, NPV and IRR. The
// register n holds the index of the last group entered.
#pragma once

#include <cstdint>

#include "engine/calc_state.h"

void CashFlowZero();          // g PV, CFo
void CashFlowJ();             // g PMT, CFj
void RecallCashFlowJ();       // RCL g PMT
void CashFlowCount();         // g FV, Nj
void RecallCashFlowCount();   // RCL g FV
void NetPresentValue();       // f PV
void InternalRateOfReturn();  // f FV; RCL g R/S after solverGuess = X

// The cash flows as NPV and IRR read them: groups 0 to last, their amounts and counts, and the
// last period before each group after the first.
struct CashFlows {
    int last;                                   // n, the index of the last group (0 to 30)
    CalcNumber amounts[REGISTER_COUNT];         // CFj
    CalcNumber counts[REGISTER_COUNT];          // Nj
    int32_t periodOffsets[REGISTER_COUNT - 1];  // group j >= 1 starts after periodOffsets[j - 1]
};
// From the machine state; n must already be a group index.
CashFlows CashFlowsNow();
// The same from copies of n, the amounts CF0 to CF30 and the counts N0 to N30.
CashFlows CashFlowsFrom(CalcNumber n, const CalcNumber* amounts, const CalcNumber* counts);
// A count Nj as the cash flows use it: truncated, held within the 32-bit range.
int32_t WholeCashFlowCount(double count);
// The net present value of groups 0 to last at the rate x in percent, not rounded: the double
// form the IRR solve drives to zero.
double NetPresentValue(const CashFlows& flows, double x);
// The same at the rate i of the register, from the decimals the registers hold, in double-double
// (what NPV shows, right to its tenth digit also at tiny rates and when the groups cancel); the
// double form when a count is no whole number from 1 to 10^4 or a power leaves the doubles.
double NetPresentValueAtRate(const CashFlows& flows, double i);
