// Two-variable summation statistics kept in the storage registers R1 to R6: Σ+ and Σ− add and
// remove a pair (x from X, y from Y); means, deviations, estimates and the weighted mean are
// computed from the sums. Every failure is "Error 2".
#pragma once

#include <iterator>

// The sums live in ordinary registers, which STO, RCL and the cash flows also reach.
enum SumRegister : int {
    SumN = 1,   // R1: number of data pairs
    SumX = 2,   // R2: Σx
    SumX2 = 3,  // R3: Σx²
    SumY = 4,   // R4: Σy
    SumY2 = 5,  // R5: Σy²
    SumXY = 6,  // R6: Σxy
};
constexpr SumRegister SUM_REGISTERS[] = {SumN, SumX, SumX2, SumY, SumY2, SumXY};
static_assert(std::size(SUM_REGISTERS) == 6);

void SigmaPlus();     // S+
void SigmaMinus();    // g S+
void RecallSums();    // RCL S+
void Mean();          // g 0, x-bar
void StdDeviation();  // g ., s
void EstimateX();     // g 1, x-hat,r
void EstimateY();     // g 2, y-hat,r
void WeightedMean();  // g 6, xw
void ClearSums();     // f SST, CLEAR S
