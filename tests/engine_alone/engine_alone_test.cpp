// The engine on its own, without the function modules, the dispatch or a face: numbers keyed
// through the entry, the stack and the operators of both modes, and the display text they
// leave. This binary links the engine library alone.
#include <gtest/gtest.h>

#include <string>

#include "engine/alg.h"
#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/display.h"
#include "engine/entry.h"
#include "engine/text.h"

namespace {

// Builds the machine state by hand, so a test starts in RPN mode with FIX 2, an empty stack and
// the lift enabled. The tests drive the engine functions directly and therefore call
// TerminateEntry themselves between keying a number and using it.
class EngineAlone : public ::testing::Test {
protected:
    void SetUp() override {
        calc.prefix = PrefixNone;
        calc.decimalComma = 0;
        calc.entryState = Complete;
        calc.fixFormat = 1;
        calc.displayDigits = 2;
        calc.algMode = 0;
        calc.display = DisplayLine{};
        ClearStack();
        ClearRegisters();
        ClearAlgOps();
        calc.liftState = LiftEnabled;
        ShowX();
        FinishOperation(LiftEnabled);
    }

    // Takes digits and a point only: any other character, such as a space or a sign, would reach
    // DigitEntry as a number outside 0 to 9.
    static void Key(const std::string& digits) {
        for (char c : digits) {
            if (c == '.')
                PointEntry();
            else
                DigitEntry(c - '0');
        }
    }

    static std::string Shown() {
        std::string text = Utf16ToUtf8(calc.display.mantissaText);
        std::string exponent = Utf16ToUtf8(calc.display.exponentText);
        return exponent.empty() ? text : text + " " + exponent;
    }
};

TEST_F(EngineAlone, RpnAdditionShowsTheRoundedSum) {
    Key("0.1");
    ASSERT_TRUE(TerminateEntry(false));
    Enter();
    Key("0.2");
    ASSERT_TRUE(TerminateEntry(true));
    RpnOperator(AlgAdd);
    // In plain doubles 0.1 + 0.2 is 0.30000000000000004, so the exact comparison holds only
    // because the sum is rounded to ten digits.
    EXPECT_EQ(calc.X, 0.3);
    EXPECT_EQ(Shown(), "0.30");
}

TEST_F(EngineAlone, AlgEvaluatesThePendingOperationAtEquals) {
    calc.algMode = 1;
    Key("2");
    ASSERT_TRUE(TerminateEntry(true));
    AlgOperator(AlgAdd);
    Key("3");
    ASSERT_TRUE(TerminateEntry(true));
    AlgOperator(AlgMultiply);  // left to right: (2 + 3) x
    Key("4");
    ASSERT_TRUE(TerminateEntry(true));
    AlgEquals();
    // Multiplying first would give 2 + 3 × 4 = 14.
    EXPECT_EQ(calc.X, 20);
}

TEST_F(EngineAlone, NumberModelClampsAndFlushes) {
    EXPECT_EQ(RoundTo10Digits(1.2345678906), 1.234567891);
    EXPECT_DOUBLE_EQ(RoundTo10Digits(-2.5e-99), -2.5e-99);  // kept: above the smallest magnitude
    EXPECT_EQ(RoundTo10Digits(1e300), CALC_MAX);
    EXPECT_EQ(calc.overflowFlag, 1);
    EXPECT_EQ(RoundTo10Digits(-1e-120), 0.0);
    // Nothing in the test resets the flag that 1e300 set, so this also checks that a later call
    // clears it and that flushing to 0 is no overflow.
    EXPECT_EQ(calc.overflowFlag, 0);
}

TEST_F(EngineAlone, DivisionByZeroShowsError0) {
    Key("1");
    ASSERT_TRUE(TerminateEntry(false));
    Enter();
    Key("0");
    ASSERT_TRUE(TerminateEntry(true));
    RpnOperator(AlgDivide);
    EXPECT_EQ(Shown(), "Error 0");
    EXPECT_EQ(calc.entryState, ErrorShown);
}

TEST_F(EngineAlone, ScientificFormat) {
    char16_t mantissa[MANTISSA_SIZE];
    char16_t exponent[EXPONENT_SIZE];
    // -123456.789 is -1.23456789 × 10^5: the mantissa is padded to nine decimals and the exponent
    // to two digits.
    SetSci();
    FormatNumber(-123456.789, mantissa, exponent);
    EXPECT_EQ(Utf16ToUtf8(mantissa) + " " + Utf16ToUtf8(exponent), "-1.234567890 05");
}

}  // namespace
