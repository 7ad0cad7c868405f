// Number display: FIX with 0 to 9 decimals and its switch to SCI, SCI's ten-digit mantissa,
// grouping, the exchanged marks, and RND's rounding to the digits shown.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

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
        // The hard ones: the digits printed decide, not the binary value below them.
        {2,   false, 1.005,           1.01},             // 1.00499999999999989...
        {2,   false, 2.675,           2.68},             // 2.67499999999999982...
        {2,   false, 0.125,           0.13},             // an exact half rounds up
        {2,   false, 0.0049999999999, 0.01},             // prints 0.0050000000
        {0,   false, 0.49999999999,   1},                // prints 0.5000000000
        {0,   false, 0.95,            1},
        {9,   false, 0.00048828125,   0.000488281},      // 2^-11: a tie at the tenth decimal
        {9,   false, 5e-10,           0.000000001},      // the smallest shown in FIX
        {2,   false, 5e-10,           0},
        {2,   false, 999999999.95,    1000000000},       // ten digits leave one decimal
        {2,   false, 9999999998.6,    9999999999},       // and here none
        {9,   false, 1.99999999995,   2},
        {9,   false, -1.99999999995,  -2},
        {SCI, false, 9.9999999995,    10},               // up to the next power of ten
        {SCI, false, 1.2345678905,    1.234567891},
        {SCI, false, 5.55555555555e-10, 5.555555556e-10},
        {SCI, false, -CALC_MAX,       -CALC_MAX},
    };
    // clang-format on
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " digits " << c.digits);
        calc.fixFormat = c.digits != SCI;
        calc.displayDigits = c.digits == SCI ? 9 : c.digits;
        calc.decimalComma = c.comma;
        EXPECT_EQ(RoundToDisplay(c.value), c.rounded);
    }
    calc.fixFormat = 1;
    calc.displayDigits = 2;
    EXPECT_TRUE(std::signbit(RoundToDisplay(-0.001)));  // a negative value keeps its sign at zero
}

// With ten places FixedText is the number printed with ten decimals: the digits made from the
// double's bits are printf's, halves of the last unit included, at every size.
TEST(FixedText, TenPlacesArePrintfsDigits) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-14, 18);
    std::vector<double> values = {0,
                                  0.5,
                                  0.00048828125,
                                  1.00048828125,
                                  0.99999999995,
                                  0.999999999949999,
                                  9007199254740991.0,
                                  9007199254740992.0,
                                  1e-300,
                                  4.9e-324,
                                  123456789.98765432};
    for (int k = 0; k < 50000; ++k) values.push_back(std::pow(10.0, exponent(random)));
    for (int k = 0; k < 20000; ++k)  // exact halves of the tenth decimal and their neighbours
        values.push_back(std::nextafter(static_cast<double>(random() % (1 << 20)) / 2048,
                                        k % 3 == 0   ? 0.0
                                        : k % 3 == 1 ? 1.0
                                                     : INFINITY));
    for (double v : values) {
        char ours[NUMBER_TEXT_SIZE], theirs[NUMBER_TEXT_SIZE];
        FixedText(v, 10, ours, sizeof ours);
        std::snprintf(theirs, sizeof theirs, "%.10f", v);
        ASSERT_STREQ(ours, theirs) << std::setprecision(17) << v;
    }
}

// FIX from one as it was first made: FixedText's digits, then the grouping marks and the
// decimal mark put in.
std::u16string FixFromOneThroughText(const DisplayFormat& format, double v) {
    const double a = std::fabs(v);
    const int b = static_cast<int>(std::log10(a) + 1);
    int places = format.displayDigits;
    if (format.displayDigits + b > 10) places = b > 10 ? 0 : 10 - b;
    char text[NUMBER_TEXT_SIZE];
    FixedText(a, places, text, sizeof text);
    const std::string digits = text;
    const size_t point = digits.find('.');
    std::u16string shown = v < 0 ? u"-" : u"";
    for (size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) shown += SEPARATOR_MARKS[format.decimalComma ? 3 : 2];
        shown += static_cast<char16_t>(digits[i]);
    }
    shown += SEPARATOR_MARKS[format.decimalComma ? 1 : 0];
    for (size_t i = point + 1; i < digits.size(); ++i) shown += static_cast<char16_t>(digits[i]);
    return shown;
}

// The FIX line from one up is written from the number's digits without a text between: it is
// what the text gave, at every size, near halves and powers of ten, in every format.
TEST(FormatNumber, FixFromOneAgreesWithTheText) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> exponent(0, 10);
    std::vector<double> values = {1,          9.995,        99.995,       999.999,
                                  9999999999, 9999999998.5, 999999999.95, 1.005,
                                  2.675,      123456.5,     0.5e10};
    for (int k = 0; k < 20000; ++k) values.push_back(std::pow(10.0, exponent(random)));
    for (int k = 0; k < 20000; ++k)  // decimals with their neighbours
        values.push_back(std::nextafter(static_cast<double>(random() % 10000000000) /
                                            std::pow(10.0, static_cast<int>(random() % 10)),
                                        k % 2 ? 0.0 : INFINITY));
    for (double value : values) {
        if (!(value >= 1 && value <= 9999999999.0)) continue;
        for (double v : {value, -value}) {
            for (int digits = 0; digits <= 9; ++digits) {
                const DisplayFormat format{1, digits, random() % 2 == 0};
                char16_t mantissa[MANTISSA_SIZE], exponent[EXPONENT_SIZE];
                FormatNumber(format, v, mantissa, exponent);
                ASSERT_EQ(TextOf(mantissa, MANTISSA_SIZE), FixFromOneThroughText(format, v))
                    << std::setprecision(17) << v << " digits " << digits;
                ASSERT_EQ(exponent[0], 0);
                for (size_t k = TextLength(mantissa, MANTISSA_SIZE); k < MANTISSA_SIZE; ++k)
                    ASSERT_EQ(mantissa[k], 0) << "the line is padded with zeros";
            }
        }
    }
}

// The rounding as it was first made: the display texts formatted, then read back.
double RoundThroughText(const DisplayFormat& format, double v) {
    double a = std::fabs(v);
    if (a > 9999999999.0) return v;
    if (a < 5e-10) return 0;
    double sign = v < 0 ? -1.0 : 1.0;
    char16_t mantissa[MANTISSA_SIZE];
    char16_t exponent[EXPONENT_SIZE];
    FormatNumber(format, a, mantissa, exponent);
    char16_t mark = SEPARATOR_MARKS[format.decimalComma ? 1 : 0];
    std::string digits;
    int decimals = -1;  // until the mark
    for (int k = 0; k < MANTISSA_SIZE && mantissa[k]; ++k) {
        if (format.fixFormat && decimals >= format.displayDigits) break;
        char16_t c = mantissa[k];
        if (c == mark) {
            digits += '.';
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            digits += static_cast<char>(c);
            if (decimals >= 0) ++decimals;
        }
    }
    if (format.fixFormat) return sign * ReadNumber(digits.c_str());
    return sign * (ReadNumber(digits.c_str()) *
                   std::pow(10.0, ReadInteger(Utf16ToUtf8(exponent).c_str())));
}

// Random values of every size, decimals with a few units of the last place either side, halves
// of the decimals shown and the neighbours of powers of ten, in every format: the arithmetic
// rounding gives the text's value, bit for bit.
TEST_F(EngineTest, RoundToDisplayAgreesWithTheDisplayText) {
    std::mt19937_64 random(20270101);
    std::uniform_real_distribution<double> unit(0, 1);
    auto nudge = [&](double v) {
        int steps = static_cast<int>(random() % 7) - 3;
        for (; steps > 0; --steps) v = std::nextafter(v, INFINITY);
        for (; steps < 0; ++steps) v = std::nextafter(v, 0.0);
        return v;
    };
    auto value = [&]() -> double {
        switch (random() % 4) {
        case 0: return std::pow(10.0, -9.5 + 19.5 * unit(random));
        case 1:
            return nudge(static_cast<double>(random() % 1000000000000) /
                         std::pow(10.0, static_cast<int>(random() % 13)));
        case 2:
            return nudge((static_cast<double>(random() % 100000) + 0.5) /
                         std::pow(10.0, static_cast<int>(random() % 10)));
        default: return nudge(std::pow(10.0, static_cast<int>(random() % 20) - 9));
        }
    };
    int differences = 0;
    for (int k = 0; k < 20000; ++k) {
        double v = value();
        if (random() % 2) v = -v;
        for (int digits = -1; digits <= 9; ++digits) {
            DisplayFormat format{digits >= 0, digits >= 0 ? digits : 9, random() % 2 == 0};
            double ours = RoundToDisplay(format, v), text = RoundThroughText(format, v);
            if (std::bit_cast<uint64_t>(ours) != std::bit_cast<uint64_t>(text) &&
                ++differences < 10)
                ADD_FAILURE() << std::setprecision(17) << v << " digits " << digits << ": " << ours
                              << " against the text's " << text;
        }
    }
    EXPECT_EQ(differences, 0);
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
