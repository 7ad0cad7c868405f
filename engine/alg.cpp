// Algebraic mode. An operator key only remembers its operator (algKeyedOp); the next number's
// lift moves the first operand into Y and makes the operator pending (algPendingOp); the next
// operator, "=" or an evaluating key applies it to Y and X. No precedence: 2 + 3 x 4 = is 20.
#include "engine/alg.h"

#include "engine/arithmetic.h"
#include "engine/calc_state.h"

void EvaluatePendingAlg() {
    if (calc.algPendingOp != AlgNone) {
        CalcNumber r = 0;
        int status = ApplyOperator(calc.Y, calc.X, calc.algPendingOp, r);
        if (status != StatusOk) {
            ShowStatus(status, true);  // the operation stays pending
            return;
        }
        DropStack(false);
        calc.X = RoundTo10Digits(r);
        calc.algPendingOp = AlgNone;
    }
    calc.algKeyedOp = AlgNone;
}

// A second operator in a row replaces the first: the evaluation has already dropped it.
void AlgOperator(int op) {
    EvaluatePendingAlg();
    if (calc.entryState == ErrorShown) return;
    calc.algKeyedOp = op;
    ShowX();
    FinishOperation(LiftEnabled);
}

// The lift stays enabled after "=", so the next number starts a new calculation.
void AlgEquals() {
    if (calc.entryState == ErrorShown) return;
    EvaluatePendingAlg();
    if (calc.entryState == ErrorShown) return;
    ShowX();
    FinishOperation(LiftEnabled);
}

// After + or - the percentage is taken of the first operand (200 + 15 % = is 230); otherwise
// X is simply divided by 100.
void AlgPercent() {
    if (calc.algPendingOp == AlgAdd || calc.algPendingOp == AlgSubtract)
        calc.X = RoundTo10Digits((calc.X * calc.Y) * 0.01);
    else
        calc.X = RoundTo10Digits(calc.X * 0.01);
    ShowX();
    FinishOperation(LiftEnabled);
}

// A new number after an operator lifts the first operand into Y and makes the operator
// pending; with no operator keyed it starts a new calculation and saves the old result in last
// x. While an operation is pending the new number replaces its second operand.
void LiftStackAlg() {
    if (calc.liftState == LiftEnabled && calc.algPendingOp == AlgNone) {
        calc.algPendingOp = calc.algKeyedOp;
        if (calc.algKeyedOp == AlgNone) calc.LSTx = calc.X;
        calc.T = calc.Z;
        calc.Z = calc.Y;
        calc.Y = calc.X;
        calc.algKeyedOp = AlgNone;
    }
    calc.lastKeyWasFinancial = 0;
    calc.liftState = LiftEnabled;
}
