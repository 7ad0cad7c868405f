// Algebraic mode: operators between their operands, "=" on the ENTER key, evaluated strictly
// from left to right on the same four-level stack.
#pragma once

// Applies the pending operator to Y and X and drops the stack; a failure shows its error and
// keeps the operation pending. Clears the keyed operator.
void EvaluatePendingAlg();
void AlgOperator(int op);  // + - x / y^x in ALG
void AlgEquals();          // ENTER in ALG
void AlgPercent();         // % in ALG
void LiftStackAlg();
