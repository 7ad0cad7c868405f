// Algebraic mode: operators between their operands, "=" on ENTER, strictly left to right, the
// keys that evaluate first and those that work on the second operand, and failed evaluations
// that stay pending.
#include "tests/engine_fixture.h"

namespace {

double D(double v) { return RoundTo10Digits(v); }

struct AlgCase {
    const char* keys;  // keyed after f EEX
    double x;
};

TEST_F(EngineTest, AlgWorkedSequences) {
    // clang-format off
    const AlgCase cases[] = {
        // keys                     X
        {"2 + 3 ENTER",             5},
        {"2 + 3 * 4 ENTER",         20},                  // no precedence
        {"2 + * 3 ENTER",           6},                   // the second operator replaces the first
        {"2 + ENTER",               2},                   // the keyed operator is discarded
        {"2 + 3 ENTER 4 + 5 ENTER", 9},
        {"2 y^x 10 ENTER",          1024},
        {"10 - 4 % ENTER",          9.6},                 // a percentage of the first operand
        {"200 + 15 % ENTER",        230},
        {"200 * 15 % ENTER",        30},
        {"50 %",                    0.5},
        {"2 + 9 g y^x ENTER",       5},                   // sqrt works on the second operand
        {"2 + 3 x<>y ENTER",        5},                   // 3 + 2
        {"10 - 3 x<>y ENTER",       -7},                  // 3 - 10
        {"8 / 2 / 2 ENTER",         2},
        {"1 + 2 g 1/x ENTER",       D(1 + 7.389056099)},
        {"3 + 4 STO 1 ENTER",       7},                   // STO works on the operand, then = evaluates
        {"0.1 + 0.2 ENTER",         0.3},
    };
    // clang-format on
    for (const AlgCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(std::string("f EEX ") + c.keys);
        EXPECT_EQ(calc.X, D(c.x));
        EXPECT_EQ(calc.algMode, 1);
    }
}

TEST_F(EngineTest, AlgStackStillRotates) {
    Keys("f EEX 1 + 2 ENTER 3 + 4 ENTER");
    EXPECT_EQ(calc.X, 7);
    EXPECT_EQ(calc.Y, 3);  // the earlier result
    PressKeys("RDN");
    EXPECT_EQ(calc.X, 3);
    PressKeys("x<>y");
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 3);
}

TEST_F(EngineTest, AlgEqualsWithNothingPending) {
    Keys("f EEX 3 ENTER");
    EXPECT_EQ(calc.X, 3);
    PressKeys("4 ENTER");  // the next number is pushed above the result
    EXPECT_EQ(calc.X, 4);
    EXPECT_EQ(calc.Y, 3);
    EXPECT_EQ(calc.LSTx, 3);  // and the result is saved in last x
}

// The evaluation fails, its operation stays pending; clearing the message leaves the lift
// disabled, so the next number replaces the operand that failed.
TEST_F(EngineTest, AlgFailedEvaluationStaysPending) {
    Keys("f EEX 5 / 0 ENTER");
    EXPECT_EQ(Display(), "Error 0");
    EXPECT_EQ(calc.algPendingOp, AlgDivide);
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{"ALG", "PEND"}));
    PressKeys("CLx");  // only clears the message
    EXPECT_EQ(Display(), "0.00");
    EXPECT_EQ(calc.liftState, LiftDisabled);
    EXPECT_EQ(calc.algPendingOp, AlgDivide);
    PressKeys("2 ENTER");
    EXPECT_EQ(calc.X, 2.5);

    Keys("f EEX 2 CHS y^x 0.5 g y^x");  // sqrt of 0.5 is fine; the power is not
    PressKeys("ENTER");
    EXPECT_EQ(Display(), "Error 0");
    Keys("f EEX 5 / 0 +");  // an operator after the failed evaluation does nothing
    EXPECT_EQ(Display(), "Error 0");
    EXPECT_EQ(calc.algKeyedOp, AlgNone);
}

TEST_F(EngineTest, AlgPendAnnunciator) {
    Keys("f EEX");
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{"ALG"}));
    PressKeys("2 +");
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{"ALG", "PEND"}));
    PressKeys("3");
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{"ALG", "PEND"}));
    PressKeys("ENTER");
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{"ALG"}));
    PressKeys("2 + CLx");  // CLx drops the pending operation
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{"ALG"}));
}

TEST_F(EngineTest, AlgLastXAndModeChanges) {
    Keys("f EEX 9 g y^x");  // one-number functions leave last x alone in ALG
    EXPECT_EQ(calc.X, 3);
    EXPECT_EQ(calc.LSTx, 0);
    PressKeys("+ 4 ENTER");
    EXPECT_EQ(calc.LSTx, 0);

    Keys("f EEX 1 + 2 ENTER f EEX");  // f EEX again: still ALG, the stack is cleared
    EXPECT_EQ(calc.algMode, 1);
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.LSTx, 0);
    PressKeys("2 + f CHS");
    EXPECT_EQ(calc.algMode, 0);
    EXPECT_EQ(calc.algKeyedOp, AlgNone);
    EXPECT_EQ(Annunciators(), (std::vector<std::string>{}));
}

// A key that evaluates completes the pending operation and works on its result; a key that
// does not works on the number being keyed.
TEST_F(EngineTest, AlgEvaluatingKeys) {
    Keys("f EEX 100 + 50 %T");  // %T evaluates first: 150, then %T of Y = 0 fails
    EXPECT_EQ(Display(), "Error 0");
    Keys("f EEX 4 + 5 1/x ENTER");
    EXPECT_EQ(calc.X, 4.2);
    Keys("f EEX 2 + 3 STO 1 ENTER RCL 1");
    EXPECT_EQ(calc.X, 3);
}

}  // namespace
