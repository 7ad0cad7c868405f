// The clipboard: the number reader on its own, the paste keyed as RCL g <- (a number keyed as
// typed, or X replaced without a lift), the copy as STO g <-, and random text pasted.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>

#include "dispatch/service_commands.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "tests/face_fixture.h"

namespace {

struct ParseCase {
    const char16_t* text;
    bool found;
    double mantissa;
    int exponent;
    int digitCount;
    int decimals;
};

// clang-format off
const ParseCase PARSE_CASES[] = {
    // text               found  mantissa      exp  digits decimals
    {u"  -12.5e3",        true,  -12.5,        3,   3,  1},
    {u"3,5",              true,  3,            0,   1,  0},
    {u"1.5x7",            true,  1.5,          0,   2,  1},
    {u"0",                true,  0,            0,   0,  0},
    {u"0.0",              true,  0,            0,   0,  0},
    {u"000",              true,  0,            0,   0,  0},
    {u"-0",               true,  0,            0,   0,  0},
    {u"12345678901",      true,  12345678901,  0,   11, 0},
    {u"1234567890",       true,  1234567890,   0,   10, 0},
    {u"0.1234567891",     true,  0.1234567891, 0,   11, 10},
    {u"007.25",           true,  7.25,         0,   3,  2},   // leading zeros not counted
    {u"1e999",            true,  1,            100, 0,  0},   // every exponent digit read
    {u"1e999999999",      true,  1,            100, 0,  0},
    {u"-1e99999999999999999999", true, -1,     100, 0,  0},   // more digits than an int holds
    {u"1e-999",           true,  0,            0,   0,  0},
    {u"5e-00000000000000000001", true, 5,      -1,  1,  0},   // leading zeros of an exponent
    {u"1000000000e-105",  true,  1000000000,   -105, 10, 0},  // in range, the exponent too long
    {u"1e123",            true,  1,            100, 0,  0},   // too large
    {u"1e-150",           true,  0,            0,   0,  0},   // too small
    {u".5",               true,  0.5,          0,   2,  1},
    {u"+7",               true,  7,            0,   1,  0},
    {u"5D-3",             true,  5,            -3,  1,  0},
    {u"2.5d+04",          true,  2.5,          4,   2,  1},
    {u"-9.999999999E+99", true,  -1,           100, 0,  0},   // beyond the limit by an ulp
    {u"1.23456789E+010",  true,  1.23456789,   10,  9,  8},   // three exponent digits
    {u"0e500",            true,  0,            0,   0,  0},   // zero at any exponent
    {u"abc",              false, 0,            0,   0,  0},
    {u"",                 false, 0,            0,   0,  0},
    {u"-",                false, 0,            0,   0,  0},
    {u".",                false, 0,            0,   0,  0},
    {u"\t5",              true,  5,            0,   1,  0},   // every kind of blank is skipped
    {u"\r\n \t\v\f-5",      true,  -5,           0,   1,  0},
    {u"\u00A0\u2003\u3000\uFEFF7", true, 7,        0,   1,  0},   // Unicode spaces, byte-order mark
    {u"\u200B7",          false, 0,            0,   0,  0},   // a zero-width space is no blank
    // Digits grouped by three, a currency or a word before the number, a unit after it.
    {u"$1,234.56",        true,  1234.56,      0,   6,  2},
    {u"1,234,567",        true,  1234567,      0,   7,  0},
    {u"1 234.5",          true,  1234.5,       0,   5,  1},
    {u"1\u2009234\u202F567", true, 1234567,    0,   7,  0},   // thin and narrow no-break spaces
    {u"1\u00A0234",       true,  1234,         0,   4,  0},
    {u"1'234'567.5",      true,  1234567.5,    0,   8,  1},
    {u"12\u2019345",      true,  12345,        0,   5,  0},
    {u"-$1,234.56",       true,  -1234.56,     0,   6,  2},
    {u"$ -1,234",         true,  -1234,        0,   4,  0},
    {u"\u20AC 99",        true,  99,           0,   2,  0},
    {u"USD 1,000,000",    true,  1000000,      0,   7,  0},
    {u"Total: 12.5%",     true,  12.5,         0,   3,  1},
    {u"1,234.56 USD",     true,  1234.56,      0,   6,  2},
    {u"1,2345",           true,  1,            0,   1,  0},   // not three digits: no group
    {u"1,23",             true,  1,            0,   1,  0},
    {u"1234,567",         true,  1234,         0,   4,  0},   // a first group of four
    {u"1,234 567",        true,  1234,         0,   4,  0},   // one mark throughout
    {u"1,234,5",          true,  1234,         0,   4,  0},
    {u"0,123",            true,  0,            0,   0,  0},
    {u"12 34",            true,  12,           0,   2,  0},
    {u"1,234e3",          true,  1234,         3,   4,  0},
    {u"$",                false, 0,            0,   0,  0},
};
// clang-format on

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.text) << '"'; }

class FaceParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FaceParseNumber, ReadsTheNumberAtTheStart) {
    const ParseCase& c = GetParam();
    const ParsedNumber p = ParseNumberText(c.text);
    EXPECT_EQ(p.found, c.found);
    EXPECT_DOUBLE_EQ(p.mantissa, c.mantissa);
    EXPECT_EQ(p.exponent, c.exponent);
    EXPECT_EQ(p.digitCount, c.digitCount);
    EXPECT_EQ(p.decimals, c.decimals);
}

INSTANTIATE_TEST_SUITE_P(Texts, FaceParseNumber, ::testing::ValuesIn(PARSE_CASES));

TEST(FaceParseNumberLimits, AnIntegerReachingTheLargestValueStopsTheReading) {
    std::u16string text = u"1" + std::u16string(100, u'0') + u".5e-7";
    const ParsedNumber p = ParseNumberText(text);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.mantissa, 1);
    EXPECT_EQ(p.exponent, 100);
    EXPECT_EQ(p.decimals, 0);
}

TEST(FaceParseNumberLimits, AFractionBelowTheSmallestValueIsCaught) {
    std::u16string text = u"-." + std::u16string(100, u'0') + u"5";
    const ParsedNumber p = ParseNumberText(text);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.mantissa, -1);
    EXPECT_EQ(p.exponent, -100);
}

// ---------------------------------------------------------------- paste through the keys

struct PasteCase {
    const char16_t* text;
    const char* shown;  // display right after the paste
    double x;           // X once the entry is complete
    bool keyed;         // the number stays open and the stack was lifted
};

// Each case starts from X = 11 with the stack lift enabled and Y = 0.
// clang-format off
const PasteCase PASTE_CASES[] = {
    // text           shown              X                keyed
    {u"  -12.5e3",    "-12.5 03",        -12500,          true},
    {u"3,5",          "3",               3,               true},
    {u"1.5x7",        "1.5",             1.5,             true},
    {u".5",           "0.5",             0.5,             true},
    {u"1234567890",   "1,234,567,890",   1234567890,      true},
    {u"1e99",         "1 99",            1e99,            true},
    {u"1e999",        "9.999999999 99",  9.999999999e99,  false},  // the overflow, as 1e123 gives
    {u"1e999999999",  "9.999999999 99",  9.999999999e99,  false},
    {u"-1e-999",      "0.00",            0,               false},
    {u"1000000000e-105", "1.000000000 -96", 1e-96,        false},  // no three-digit exponent
    {u"0.000001e105", "1.000000000 99",  1e99,            false},
    {u"\n\t-2.5e-3",  "-2.5 -03",        -0.0025,         true},
    {u"2e-5",         "2 -05",           2e-5,            true},
    {u"0",            "0.00",            0,               false},
    {u"0.0",          "0.00",            0,               false},
    {u"000",          "0.00",            0,               false},
    {u"-0",           "0.00",            0,               false},
    {u"12345678901",  "1.234567890 10",  12345678900,     false},
    {u"0.1234567891", "0.12",            0.1234567891,    false},
    {u"1e123",        "9.999999999 99",  9.999999999e99,  false},
    {u"-1e123",       "-9.999999999 99", -9.999999999e99, false},
    {u"0e500",        "0.00",            0,               false},
    {u"$1,234.56",    "1,234.56",        1234.56,         true},
    {u"1 234.56",     "1,234.56",        1234.56,         true},
    {u"-\u20AC1'234", "-1,234",          -1234,           true},
};
// clang-format on

void PrintTo(const PasteCase& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.text) << '"'; }

class FacePaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(FacePaste, KeysTheNumberOrReplacesX) {
    const PasteCase& c = GetParam();
    FreshFace();
    PressKeys("4 ENTER 7 +");
    ASSERT_TRUE(ClipboardSetText(c.text));
    PressKeys("RCL g BSP");
    EXPECT_EQ(Display(), c.shown);
    EXPECT_EQ(calc.prefix,
              c.keyed && std::u16string(c.text).find_first_of(u"eE") != std::u16string::npos
                  ? PrefixExponent
                  : PrefixNone);
    EXPECT_EQ(calc.entryState, c.keyed ? Entering : Complete);
    PressKeys("ENTER");
    EXPECT_DOUBLE_EQ(calc.X, c.x);
    // A keyed number was pushed onto 11; a replaced X leaves Y as it was. ENTER copies X to Y.
    EXPECT_EQ(calc.Z, c.keyed ? 11 : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, FacePaste, ::testing::ValuesIn(PASTE_CASES));

TEST(FacePasteNothing, TextWithoutADigitOnlyClearsThePrefix) {
    for (const char16_t* text : {u"abc", u"", u" - . e5"}) {
        FreshFace();
        PressKeys("4 ENTER 7 +");
        ASSERT_TRUE(ClipboardSetText(text));
        PressKeys("RCL g BSP");
        EXPECT_EQ(calc.prefix, PrefixNone);
        EXPECT_EQ(calc.X, 11);
        EXPECT_EQ(calc.Y, 0);
        EXPECT_EQ(Display(), "11.00");
    }
}

TEST(FacePasteKeyed, ThePastedNumberStaysOpenForMoreDigits) {
    FreshFace();
    ASSERT_TRUE(ClipboardSetText(u"12"));
    PressKeys("RCL g BSP 3 CHS");
    EXPECT_EQ(Display(), "-123");
    PressKeys("ENTER");
    EXPECT_EQ(calc.X, -123);
}

// ---------------------------------------------------------------- copy

struct CopyCase {
    const char* keys;
    const char16_t* text;
};

// clang-format off
const CopyCase COPY_CASES[] = {
    // keys                clipboard text
    {"0.5 CHS",            u"-0.5"},
    {"2 ENTER 3 /",        u"0.6666666667"},
    {"2.5",                u"2.5"},
    {"1.23456789 EEX 10",  u"1.23456789E+10"},
    {"1 EEX 5 CHS",        u"1E-05"},
    {"1000000",            u"1000000"},
};
// clang-format on

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.keys; }

class FaceCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(FaceCopy, PutsXOnTheClipboard) {
    const CopyCase& c = GetParam();
    FreshFace();
    ASSERT_TRUE(ClipboardSetText(u"old"));
    PressKeys(std::string(c.keys) + " STO g BSP");
    std::u16string text;
    ASSERT_TRUE(ClipboardGetText(text));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(calc.prefix, PrefixNone);
    EXPECT_EQ(calc.liftState, LiftEnabled);
}

INSTANTIATE_TEST_SUITE_P(Values, FaceCopy, ::testing::ValuesIn(COPY_CASES));

TEST(FaceCopyPaste, ACopiedNumberPastesBackToTheSameX) {
    FreshFace();
    PressKeys("1 ENTER 7 / CHS");
    const CalcNumber copied = calc.X;
    PressKeys("STO g BSP CLx RCL g BSP ENTER");
    EXPECT_EQ(calc.X, copied);
}

// ---------------------------------------------------------------- Ctrl+C, Ctrl+V and closing

TEST(FaceDesktopCommands, CopyAndPasteWorkAsTheKeysDo) {
    FreshFace();
    PressKeys("2.5");
    EXPECT_TRUE(DesktopCommand(CommandCopy));
    std::u16string text;
    ASSERT_TRUE(ClipboardGetText(text));
    EXPECT_EQ(text, u"2.5");
    EXPECT_EQ(calc.entryState, Complete);  // the number keyed was completed first
    EXPECT_EQ(calc.liftState, LiftEnabled);
    ASSERT_TRUE(ClipboardSetText(u"7"));
    EXPECT_TRUE(DesktopCommand(CommandPaste));
    EXPECT_EQ(Display(), "7");
    EXPECT_EQ(calc.Y, 2.5);
}

TEST(FaceDesktopCommands, NoCopyWhileAnErrorIsShownOrOnTheRegisterWindow) {
    FreshFace();
    ASSERT_TRUE(ClipboardSetText(u"old"));
    PressKeys("1 ENTER 0 /");
    DesktopCommand(CommandCopy);
    std::u16string text;
    ASSERT_TRUE(ClipboardGetText(text));
    EXPECT_EQ(text, u"old");
    EXPECT_EQ(calc.entryState, ErrorShown);
    PressKeys("CLx 4 g RCL");
    DesktopCommand(CommandPaste);
    EXPECT_EQ(calc.screen, RegistersScreen);
    EXPECT_EQ(Display(), "4");
}

TEST(FaceDesktopCommands, ClosingCompletesTheNumberKeyed) {
    FreshFace();
    PressKeys("12");
    EXPECT_FALSE(DesktopCommand(CommandQuit));  // the window closes itself afterwards
    EXPECT_EQ(calc.X, 12);
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_FALSE(DesktopCommand(CommandHelp));  // the help message
}

// ---------------------------------------------------------------- help

// The viewer is given the guide's file address with the anchor of its contents.
TEST(FaceHelp, TheAddressNamesTheGuideAndItsContents) {
    const std::string address = HelpAddress();
    const std::string anchor = "#Main_Contents";
    ASSERT_EQ(address.rfind("file:///", 0), 0u) << address;
    ASSERT_GT(address.size(), anchor.size());
    ASSERT_EQ(address.substr(address.size() - anchor.size()), anchor) << address;
    const std::string path = address.substr(7, address.size() - 7 - anchor.size());
    EXPECT_EQ(path.substr(path.size() - 13), "/Velloran.htm");
    std::ifstream guide(path);
    ASSERT_TRUE(guide) << path;
    const std::string html((std::istreambuf_iterator<char>(guide)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("\"Main_Contents\""), std::string::npos);
}

// ---------------------------------------------------------------- random text

// Random text of digits, signs, points, exponent letters and odd characters pasted over and
// over: no crash, and X always a number the calculator can hold.
TEST(FacePasteFuzz, RandomTextNeverBreaksTheMachine) {
    FreshFace();
    std::mt19937 random(20261222);
    const char16_t alphabet[] = u"0123456789000.....eEdD++--  ,x\u00A0\u2212\uFFFF\U0001F600";
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 2);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 5000; ++round) {
        std::u16string text;
        const int n = round % 50 == 0 ? 400 : length(random);
        for (int k = 0; k < n; ++k) text += alphabet[pick(random)];
        ASSERT_TRUE(ClipboardSetText(text));
        MachineAccess access;
        const ParsedNumber p = ParseNumberText(text);
        ASSERT_TRUE(std::isfinite(p.mantissa)) << round;
        PasteX();
        ASSERT_TRUE(std::isfinite(calc.X)) << round;
        ASSERT_LE(std::fabs(calc.X), CALC_MAX) << round;
        if (round % 3 == 0) {
            TerminateEntry(false);
            ASSERT_TRUE(std::isfinite(calc.X)) << round;
            ASSERT_LE(std::fabs(calc.X), CALC_MAX) << round;
            FinishOperation(LiftEnabled);
        }
    }
}

}  // namespace
