// Number entry: the texts shown while a number is keyed, the digit and exponent limits, the
// range test of the exponent, backspace, and how the entry ends in X.
#include "engine/arithmetic.h"
#include "engine/entry.h"
#include "tests/engine_fixture.h"

namespace {

struct ShownCase {
    const char* keys;
    const char* mantissa;
    const char* exponent;
};

TEST_F(EngineTest, TextsWhileKeying) {
    // clang-format off
    const ShownCase cases[] = {
        // keys                   mantissa         exponent
        {"1 2 3 4 5",             "12,345",        ""},
        {"1 2 3 4 . 5",           "1,234.5",       ""},
        {".",                     "0.",            ""},
        {"1 2 CHS",               "-12",           ""},
        {"1 2 EEX",               "12",            "00"},
        {"1 2 EEX 3",             "12",            "03"},
        {"1 2 EEX 3 4",           "12",            "34"},
        {"1 2 EEX 3 4 5",         "12",            "45"},
        {"1 2 EEX 3 4 5 CHS",     "12",            "-45"},
        {"1 2 EEX CHS",           "12",            "-00"},
        {"1 2 EEX CHS 5",         "12",            "-05"},
        {"1 EEX 1 2 3",           "1",             "23"},
        {"1 EEX CHS 1 2",         "1",             "-12"},  // both digits after the sign
        {"1 2 3 4 5 6 7 8 9 0 1", "1,234,567,890", ""},     // the eleventh digit is ignored
        {"0 CHS",                 "0",             ""},     // a zero cannot be negative
        {"0 . CHS",               "0.",            ""},
        {"1 2 CHS CHS",           "12",            ""},
        {"1 2 EEX 3 BSP",         "12",            "00"},
        {"1 2 EEX 3 BSP BSP",     "12",            ""},
        {"1 2 EEX 3 BSP BSP BSP", "1",             ""},
        {"1 2 EEX 3 CHS BSP",     "12",            "-00"},
        {"1 2 EEX 3 CHS BSP BSP", "12",            "00"},
        {"1 . 2 5 BSP",           "1.2",           ""},
        {"1 . BSP",               "1",             ""},
        {"1 2 3 4 BSP",           "123",           ""},
        {"1 EEX . EEX",           "1",             "00"},   // "." and EEX are ignored there
    };
    // clang-format on
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(Mantissa(), c.mantissa);
        EXPECT_EQ(Exponent(), c.exponent);
        EXPECT_EQ(calc.entryState, Entering);
    }
}

struct ValueCase {
    const char* keys;
    double x;
    const char* display;
};

// ENTER ends each entry, so X holds the keyed value (to the last bit of the ten-digit rounding,
// which is not always the nearest double: 12 EEX 3 is 12000.000000000002).
TEST_F(EngineTest, KeyedValues) {
    // clang-format off
    const ValueCase cases[] = {
        // keys                         X           display
        {"1 2 3 4 5 6 7 8 9 0 1 ENTER", 1234567890, "1,234,567,890."},
        {". . 5 ENTER",                 0.5,        "0.50"},
        {"0 CHS ENTER",                 0,          "0.00"},
        {"1 EEX 9 9 9 ENTER",           1e99,       "1.000000000 99"},
        {"1 EEX 1 2 3 ENTER",           1e23,       "1.000000000 23"},
        {"5 EEX 9 9 ENTER",             5e99,       "5.000000000 99"},
        {"EEX 3 ENTER",                 1000,       "1,000.00"},
        {"1 . 5 EEX 2 CHS ENTER",       0.015,      "0.02"},
        {"1 2 CHS EEX 3 ENTER",         -12000,     "-12,000.00"},
        {"1 2 EEX CHS ENTER",           12,         "12.00"},           // "-00" reads as 0
        {"1 EEX CHS 1 2 ENTER",         1e-12,      "1.000000000 -12"},  // both digits count
        {"1 2 EEX 3 BSP BSP BSP ENTER", 1,          "1.00"},
    };
    // clang-format on
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_DOUBLE_EQ(calc.X, c.x);
        EXPECT_EQ(Display(), c.display);
    }
}

// A number of digits alone is read from its digits, not from its text: X is that whole number
// to the last bit, leading zeros and all ten digits included, and a point or an exponent still
// reads as before.
TEST_F(EngineTest, KeyedDigitsAreExactlyTheirNumber) {
    struct DigitsCase {
        const char* keys;
        double x;
    };
    // clang-format off
    const DigitsCase cases[] = {
        // keys                        X
        {"7 ENTER",                    7},
        {"0 0 0 7 ENTER",              7},
        {"0 ENTER",                    0},
        {"9 9 9 9 9 9 9 9 9 9 ENTER",  9999999999.0},
        {"1 0 2 0 3 0 4 0 5 0 ENTER",  1020304050.0},
        {"4 2 CHS ENTER",              -42},
        {"1 2 . 5 ENTER",              12.5},
        {"1 2 EEX 3 ENTER",            12000.000000000002},  // the ten-digit rounding's last bit
    };
    // clang-format on
    for (const DigitsCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(calc.X, c.x);
    }
}

// Once the exponent takes the value out of the calculator's range, the entry ends at that key
// with the clamped value, or 0, and no message.
TEST_F(EngineTest, ExponentRangeEndsTheEntry) {
    Keys("5 EEX 9 9");
    EXPECT_EQ(calc.entryState, Entering);

    Keys("5 0 EEX 9 9");
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.X, CALC_MAX);
    EXPECT_EQ(Display(), "9.999999999 99");
    EXPECT_EQ(calc.prefix, PrefixNone);

    Keys("0 EEX 5");
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.X, 0);

    Keys("5 EEX 9 9 CHS 0");  // 5e-90, then the last two digits 9 0 ... -90 stays in range
    EXPECT_EQ(calc.entryState, Entering);
    Keys("0.5 EEX 9 9 CHS");  // 0.5e-99 is below the smallest value
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.X, 0);
}

TEST_F(EngineTest, NewNumberLiftsTheStack) {
    Keys("5 ENTER 3");  // ENTER disables the lift: 3 overwrites the copy of 5
    EXPECT_EQ(calc.Y, 5);
    EXPECT_EQ(calc.Z, 0);
    Keys("5 ENTER CHS 3 +");  // CHS after ENTER enables it again, so 3 pushes -5 up
    EXPECT_EQ(calc.X, -2);
    Keys("1 ENTER 2 ENTER 3 ENTER 4");
    EXPECT_EQ(Display(), "4");  // X receives 4 only when the entry ends
    EXPECT_EQ(calc.Y, 3);
    EXPECT_EQ(calc.Z, 2);
    EXPECT_EQ(calc.T, 1);
}

TEST_F(EngineTest, BackspaceOfTheLastDigitOrOfAFinishedNumber) {
    Keys("9 ENTER 7 BSP");  // the last digit: a finished 0, lift disabled
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 9);
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.liftState, LiftDisabled);
    PressKeys("4");
    EXPECT_EQ(calc.X, 0);  // 4 is being keyed over the 0
    EXPECT_EQ(calc.Y, 9);

    Keys("3 ENTER BSP");  // on a finished X it acts like CLx
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 3);
    EXPECT_EQ(calc.entryState, Entering);
    EXPECT_EQ(calc.liftState, LiftDisabled);
    EXPECT_EQ(Display(), "0.00");

    Keys(". BSP BSP");  // "0." then "0" then a finished 0
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.X, 0);
}

TEST_F(EngineTest, DecimalCommaShowsCommaButKeepsThePointInTheBuffer) {
    calc.decimalComma = 1;
    PressKeys("1 2 3 4 . 5");
    EXPECT_EQ(Mantissa(), "1.234,5");
    EXPECT_EQ(Utf16ToUtf8(calc.display.entryBuffer), "1234.5");
    PressKeys("ENTER");
    EXPECT_EQ(calc.X, 1234.5);
}

// An exponent left by a prefix key (EEX, then f f) is dropped by the next mantissa key that is
// taken; the mantissa keeps its own digit count, so it still stops at ten digits and backspace
// removes its last digit.
TEST_F(EngineTest, MantissaAfterAnAbandonedExponentKeepsItsLimits) {
    Keys("1 2 EEX 5 f f 3");
    EXPECT_EQ(Mantissa(), "123");
    EXPECT_EQ(Exponent(), "");
    PressKeys("ENTER");
    EXPECT_EQ(calc.X, 123);

    Keys("1 2 3 4 5 6 7 8 9 0 EEX 5 f f 1 2");  // ignored digits leave the exponent alone
    EXPECT_EQ(Mantissa(), "1,234,567,890");
    EXPECT_EQ(Exponent(), "05");
    PressKeys("ENTER");
    EXPECT_DOUBLE_EQ(calc.X, 1234567890e5);

    Keys("1 2 3 EEX 4 f f BSP");
    EXPECT_EQ(Mantissa(), "12");
    EXPECT_EQ(calc.entryState, Entering);

    Keys("1 2 EEX 3 f f ENTER");  // no mantissa key: the exponent still counts
    EXPECT_DOUBLE_EQ(calc.X, 12000);

    // However often this repeats, the buffer never grows past its digits.
    Keys("1 2 3 4 5 6 7 8 9 0");
    for (int k = 0; k < 5; ++k) PressKeys("EEX f f 1 2 3 4 5 6 7 8 9 0");
    EXPECT_EQ(Utf16ToUtf8(calc.display.entryBuffer), "1234567890");
}

}  // namespace
