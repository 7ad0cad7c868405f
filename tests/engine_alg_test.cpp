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

// Backspace on a finished X clears like CLx and drops the operators; on the last digit of an
// entry it leaves a finished 0 and keeps the pending operation.
TEST_F(EngineTest, AlgBackspace) {
    Keys("f EEX 2 + BSP 3 ENTER");
    EXPECT_EQ(calc.X, 3);
    Keys("f EEX 2 + 3 BSP 4 ENTER");
    EXPECT_EQ(calc.X, 6);
    Keys("f EEX 2 + 3 ENTER BSP");
    EXPECT_EQ(calc.X, 0);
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

struct MarkCase {
    const char* key;
    bool evaluates;
};

// Every key that completes the entry either evaluates the pending ALG operation first or works
// on the operand being keyed, whichever module carries out its function: 100 + 50, then the
// key, leaves the addition pending exactly when the key works on the operand.
TEST_F(EngineTest, AlgKeysThatEvaluateFirst) {
    // clang-format off
    const MarkCase cases[] = {
        // key        evaluates
        {"STO n",     true},
        {"f n",       true},
        {"g n",       true},
        {"RCL n",     false},
        {"RCL g n",   false},
        {"f i",       true},
        {"g i",       true},
        {"RCL i",     false},
        {"RCL g i",   false},
        {"f PV",      false},
        {"g PV",      true},
        {"RCL PV",    false},
        {"STO PV",    true},
        {"f PMT",     false},
        {"g PMT",     true},
        {"RCL PMT",   false},
        {"RCL g PMT", false},
        {"f FV",      false},
        {"g FV",      true},
        {"RCL FV",    false},
        {"RCL g FV",  false},
        {"STO g FV",  true},
        {"g CHS",     true},
        {"RCL g CHS", true},
        {"g 7",       false},
        {"g 8",       false},
        {"g 9",       true},
        {"g /",       false},
        {"RCL g /",   true},
        {"f y^x",     true},
        {"g y^x",     false},
        {"y^x",       true},
        {"f 1/x",     true},
        {"g 1/x",     false},
        {"1/x",       false},
        {"f %T",      true},
        {"g %T",      false},
        {"%T",        true},
        {"f D%",      true},
        {"g D%",      false},
        {"D%",        true},
        {"f %",       true},
        {"g %",       false},
        {"%",         false},
        {"g EEX",     true},
        {"STO EEX",   false},
        {"g 4",       false},
        {"g 5",       false},
        {"g 6",       false},
        {"g *",       false},
        {"RCL g R/S", true},
        {"g SST",     false},
        {"g RDN",     false},
        {"RDN",       false},
        {"f x<>y",    false},
        {"g x<>y",    false},
        {"x<>y",      false},
        {"g BSP",     false},
        {"RCL g BSP", false},
        {"STO g BSP", false},
        {"g 1",       true},
        {"RCL g 1",   true},
        {"g 2",       true},
        {"g 3",       false},
        {"RCL g -",   true},
        {"ENTER",     true},
        {"g 0",       true},
        {"RCL g 0",   true},
        {"g .",       true},
        {"RCL g .",   true},
        {"f .",       false},
        {"S+",        true},
        {"g +",       false},
        {"RCL g +",   true},
        {"RCL g CLx", true},
        {"RCL g f",   true},
        {"STO 1",     false},
        {"RCL + 1",   false},
        {"f 4",       false},
    };
    // clang-format on
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.key);
        Keys(std::string("f EEX 100 + 50 ") + c.key);
        EXPECT_EQ(calc.algPendingOp, c.evaluates ? AlgNone : AlgAdd);
    }
}

}  // namespace
