// Rounded arithmetic shared by every module, and the stack, arithmetic and one-number key
// operations of the calculator.
#pragma once

#include "engine/calc_state.h"

// Sums and differences drop the floating-point noise below the last digit the larger operand
// can carry, then round to ten digits.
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

// Key operations; each ends with ShowX and FinishOperation, or shows its error.
void Enter();                    // ENTER in RPN
void RollDownKey();              // R-DOWN
void SwapXY();                   // x<>y
void LastX();                    // g +, LST x
void RpnOperator(int op);        // + - x / y^x in RPN
void RpnPercent();               // % in RPN
void PercentTotal();             // %T
void PercentChange();            // Delta%
void SquareX();                  // g x
void SquareRootX();              // g y^x
void ReciprocalX();              // 1/x
void ExpX();                     // g 1/x, e^x
void LnX();                      // g %T
void IntgX();                    // g %
void FracX();                    // g Delta%
void RoundX();                   // f PMT, RND
void SetRpnMode();               // f CHS
void SetAlgMode();               // f EEX
void StoreRegister(int digit);   // STO d, STO + d, ... with prefix and registerDot
void RecallRegister(int digit);  // RCL d, RCL + d, ...
