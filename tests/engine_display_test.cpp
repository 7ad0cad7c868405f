// Number display: FIX with 0 to 9 decimals and its switch to SCI, SCI's ten-digit mantissa,
// grouping, the exchanged marks, and RND's reading back of the rounded display.
#include <cmath>
#include <string>

#include "engine/display.h"
#include "engine/text.h"
#include "tests/engine_fixture.h"

namespace {

// Lies outside the FIX digits 0 to 9 and must not reach displayDigits; the loops below turn it
// into fixFormat 0 with 9 digits.
constexpr int SCI = -1;  // display digits column: the SCI format

struct FormatCase {
    int digits;  // FIX digits, or SCI
    bool comma;  // decimal comma
    double value;
    const char* mantissa;
    const char* exponent;
};

// With FIX 2 a nonzero value that would round to zero gets more decimals until a digit appears:
// 0.0016 shows as 0.002, while 0.007 already rounds to 0.01. If nine decimals still give zero, as
// for 4e-10, the format changes to SCI. At the other end, ten digits in all limit the decimals:
// 123456789.123 keeps one of its four, and 12345678901, with eleven integer digits, goes to SCI.
TEST_F(EngineTest, FormatsFixAndSci) {
    // clang-format off
    const FormatCase cases[] = {
        // digits comma value         mantissa          exponent
        {2,   false, 0,               "0.00",           ""},
        {2,   false, -0.0,            "0.00",           ""},      // a negative zero shows no sign
        {2,   false, 1234.567,        "1,234.57",       ""},
        {2,   false, -0.5,            "-0.50",          ""},
        {2,   false, 999.999,         "1,000.00",       ""},
        {2,   false, -1234567.891,    "-1,234,567.89",  ""},
        {2,   false, 0.004,           "0.004",          ""},
        {2,   false, 0.0016,          "0.002",          ""},
        {2,   false, 0.007,           "0.01",           ""},
        {2,   false, 0.0007,          "0.001",          ""},
        {2,   false, -0.0007,         "-0.001",         ""},
        {2,   false, 5.1e-10,         "0.000000001",    ""},
        {0,   false, 123.4,           "123.",           ""},
        {0,   false, 0.4,             "0.4",            ""},
        {0,   false, 0.04,            "0.04",           ""},
        {0,   false, 0.6,             "1.",             ""},
        {0,   false, 0,               "0.",             ""},
        {4,   false, 123456789.123,   "123,456,789.1",  ""},
        {4,   false, 1234567890,      "1,234,567,890.", ""},
        {2,   false, 9999999999,      "9,999,999,999.", ""},
        {9,   false, 1.5,             "1.500000000",    ""},
        {9,   false, 12.5,            "12.50000000",    ""},
        {9,   false, -1.2e-9,         "-0.000000001",   ""},
        {2,   false, 12345678901,     "1.234567890",    "10"},    // too large for FIX
        {2,   false, 4e-10,           "4.000000000",    "-10"},   // too small for FIX
        {2,   false, -4e-10,          "-4.000000000",   "-10"},
        {SCI, false, 0.000123,        "1.230000000",    "-04"},
        {SCI, false, 1000000,         "1.000000000",    "06"},
        {SCI, false, 0,               "0.000000000",    "00"},
        {SCI, false, -CALC_MAX,       "-9.999999999",   "99"},
        {SCI, false, 9.99999999e-100, "9.999999990",    "-100"},
        {SCI, false, 9.99999999996,   "1.000000000",    "01"},    // rounds to the next power
        {2,   true,  1234.5,          "1.234,50",       ""},
        {SCI, true,  1234.5,          "1,234500000",    "03"},
        {0,   true,  1234567,         "1.234.567,",     ""},
    };
    // clang-format on
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " digits " << c.digits);
        calc.fixFormat = c.digits != SCI;
        calc.displayDigits = c.digits == SCI ? 9 : c.digits;
        // The setting exchanges both marks, so 1234.5 becomes 1.234,50 and not just 1,234,50.
        calc.decimalComma = c.comma;
        // Declared inside the loop and zeroed, so no row can pass on text left by the row before.
        char16_t mantissa[MANTISSA_SIZE] = {};
        char16_t exponent[EXPONENT_SIZE] = {};
        FormatNumber(c.value, mantissa, exponent);
        EXPECT_EQ(Utf16ToUtf8(mantissa), c.mantissa);
        EXPECT_EQ(Utf16ToUtf8(exponent), c.exponent);
    }
}

struct KeyedFormatCase {
    const char* keys;
    const char* display;
};

// Takes the same formats through the keys. The row that ends in f 2 changes the format after the
// number is finished, so X must be drawn again from its value and not from the SCI text.
TEST_F(EngineTest, FixAndSciKeys) {
    // clang-format off
    const KeyedFormatCase cases[] = {
        // keys                      display
        {"1234.567 ENTER",           "1,234.57"},
        {"f 4 1234.567 ENTER",       "1,234.5670"},
        {"f 0 0.6 ENTER",            "1."},
        {"f . 1000000 ENTER",        "1.000000000 06"},
        {"f . 1000000 ENTER f 2",    "1,000,000.00"},
        {"f 9 2 ENTER 3 /",          "0.666666667"},
        {"1.234567891 EEX 10 ENTER", "1.234567891 10"},
    };
    // clang-format on
    for (const KeyedFormatCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(Display(), c.display);
    }
    Keys("f . 1.5 ENTER");
    EXPECT_EQ(calc.fixFormat, 0);
    // SCI stores its own nine decimals in place of the FIX digits, the same pair of settings that
    // the table tests write by hand.
    EXPECT_EQ(calc.displayDigits, 9);
}

// f and a digit keep the stack lift: after ENTER the next number still overwrites X.
TEST_F(EngineTest, FixKeepsTheLift) {
    Keys("5 ENTER f 4 3");
    EXPECT_EQ(calc.displayDigits, 4);
    PressKeys("+");
    EXPECT_EQ(calc.X, 8);
    // This is the check that tells the two cases apart. If f 4 enabled the lift, 3 would push the
    // stack to 3, 5, 5 and the sum would still be 8, but Y would then hold the second 5.
    EXPECT_EQ(calc.Y, 0);
}

struct RoundCase {
    int digits;
    bool comma;
    double value;
    double rounded;
};

TEST_F(EngineTest, RoundToDisplay) {
    // clang-format off
    const RoundCase cases[] = {
        // digits comma value         rounded
        {2,   false, 2.345,           2.35},
        {2,   false, -2.345,          -2.35},
        {2,   false, 0.003,           0},                // shown as 0.003, cut to two decimals
        {2,   false, 0.007,           0.01},
        {2,   false, 1234567.891,     1234567.89},
        {2,   true,  1234567.891,     1234567.89},
        {0,   false, 2.5,             3},
        {4,   false, 123456789.12,    123456789.1},
        {2,   false, 12345678900.5,   12345678900.5},    // beyond FIX: unchanged
        {2,   false, 4e-10,           0},
        {SCI, false, 1.234567891,     1.234567891},
        {SCI, false, -123456.7891,    -123456.7891},
        {SCI, true,  0.0001234567891, 0.0001234567891},
    };
    // clang-format on
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " digits " << c.digits);
        calc.fixFormat = c.digits != SCI;
        calc.displayDigits = c.digits == SCI ? 9 : c.digits;
        calc.decimalComma = c.comma;
        // Allows a difference in the last bits, since a value rounded in decimal need not be the
        // double nearest to the literal.
        EXPECT_DOUBLE_EQ(RoundToDisplay(c.value), c.rounded);
    }
}

TEST_F(EngineTest, RndKey) {
    Keys("2.345 f PMT");
    // The expected value goes through RoundTo10Digits as well, because its result may differ from
    // the plain literal in the last bit and this comparison is exact.
    EXPECT_EQ(calc.X, RoundTo10Digits(2.35));
    // Last x keeps the number from before the rounding, so the lost digits can be recalled.
    EXPECT_EQ(calc.LSTx, RoundTo10Digits(2.345));
    EXPECT_EQ(Display(), "2.35");
    Keys("0.003 f PMT");
    EXPECT_EQ(calc.X, 0);
    Keys("f . 1.234567891 ENTER f PMT");
    // The keyed number has exactly ten digits, all of which SCI shows, so rounding leaves it as it
    // was.
    EXPECT_EQ(calc.X, RoundTo10Digits(1.234567891));
}

}  // namespace
