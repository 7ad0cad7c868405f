// The keyboard: the key table, the prefix keys and their annunciators, the functions of keys
// under a prefix, the service commands keyed as 12 RCL g and a key, the full-mantissa display,
// and the rules of the touch and the release.
#include <string>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/key_facts.h"
#include "engine/text.h"
#include "face/key_places.h"
#include "face/scripted_input.h"
#include "machine/machine.h"
#include "tests/engine_fixture.h"

namespace {

using Texts = std::vector<std::string>;

constexpr int ENTER_KEY = 18;
constexpr int SST_KEY = 34;

std::string Label(const char16_t* text) { return Utf16ToUtf8(text); }

TEST(KeyTable, LabelsAndPlaces) {
    EXPECT_EQ(Label(KEY_FACTS[2].label), "\u2212");    // the minus sign, not a hyphen
    EXPECT_EQ(Label(KEY_FACTS[7].gLabel), "\u03a3-");  // with an ASCII hyphen
    EXPECT_EQ(Label(KEY_FACTS[1].gLabel), "x\u00b2");
    EXPECT_EQ(Label(KEY_FACTS[26].gLabel), "x\u2264y");
    EXPECT_EQ(Label(KEY_FACTS[30].label), "R-DOWN");
    EXPECT_EQ(Label(KEY_FACTS[39].label), "CL x");
    EXPECT_EQ(Label(KEY_FACTS[22].label), "");
    EXPECT_EQ(Label(KEY_FACTS[22].gLabel), "x=0");
    EXPECT_EQ(Label(KEY_FACTS[34].fLabel), "\u03a3");
    EXPECT_EQ(Label(KEY_FACTS[17].gLabel), "\u0394 DYS");
    EXPECT_EQ(Label(KEY_FACTS[36].gLabel), "12\u00d7");
    EXPECT_EQ(Label(KEY_FACTS[32].gLabel), "12\u00f7");
    EXPECT_EQ(Label(KEY_FACTS[37].gLabel), "\u221ax");
    // The digit keys: their label is their digit, the value they key.
    const int digitKeys[10] = {15, 14, 10, 6, 13, 9, 5, 12, 8, 4};
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(Label(KEY_FACTS[digitKeys[d]].label), std::to_string(d));
        EXPECT_EQ(KEY_FACTS[digitKeys[d]].digit, d);
    }

    // Bitmaps: 109 - row, 119 - row, 129 - row down the first three columns; ENTER shares 125.
    EXPECT_EQ(KEY_PLACES[0].bitmapId, 109);
    EXPECT_EQ(KEY_PLACES[36].bitmapId, 100);
    EXPECT_EQ(KEY_PLACES[18].bitmapId, 125);
    EXPECT_EQ(KEY_PLACES[19].bitmapId, 125);
    EXPECT_EQ(KEY_PLACES[39].bitmapId, 130);
    EXPECT_EQ(KEY_PLACES[18].width, 73);
    EXPECT_EQ(KEY_PLACES[5].width, 25);
}

struct PrefixCase {
    const char* keys;
    int prefix;
    Texts annunciators;
};

TEST_F(EngineTest, PrefixKeys) {
    // clang-format off
    const PrefixCase cases[] = {
        // keys         prefix          annunciators
        {"f",           PrefixF,        {"f"}},
        {"f f",         PrefixNone,     {}},
        {"g",           PrefixG,        {"g"}},
        {"g g",         PrefixNone,     {}},
        {"STO STO",     PrefixNone,     {}},
        {"RCL RCL",     PrefixNone,     {}},
        {"f g",         PrefixG,        {"g"}},
        {"g f",         PrefixF,        {"f"}},
        {"STO RCL",     PrefixRcl,      {"RCL"}},
        {"RCL STO",     PrefixSto,      {"STO"}},
        {"RCL f",       PrefixRclF,     {"f", "RCL"}},
        {"STO f",       PrefixStoF,     {"f", "STO"}},
        {"RCL g",       PrefixRclG,     {"g", "RCL"}},
        {"STO g",       PrefixStoG,     {"g", "STO"}},
        {"RCL f f",     PrefixF,        {"f"}},
        {"STO g g",     PrefixG,        {"g"}},
        {"f STO",       PrefixSto,      {"STO"}},
        {"STO +",       PrefixStoAdd,   {"STO +"}},
        {"STO -",       PrefixStoSub,   {"STO \u2212"}},
        {"STO *",       PrefixStoMul,   {"STO \u00d7"}},
        {"STO /",       PrefixStoDiv,   {"STO \u00f7"}},
        {"RCL +",       PrefixRclAdd,   {"RCL +"}},
        {"RCL -",       PrefixRclSub,   {"RCL \u2212"}},
        {"RCL *",       PrefixRclMul,   {"RCL \u00d7"}},
        {"RCL /",       PrefixRclDiv,   {"RCL \u00f7"}},
        {"STO f 2",     PrefixStoF,     {"f", "STO"}},    // digits are ignored there
        {"RCL f 2",     PrefixRclF,     {"f", "RCL"}},
        {"STO .",       PrefixSto,      {"STO"}},
        {"RCL + .",     PrefixRclAdd,   {"RCL +"}},
        {"5 EEX",       PrefixExponent, {}},
        {"5 EEX f",     PrefixF,        {"f"}},
        {"5 EEX 2 EEX", PrefixExponent, {}},
        {"STO EEX 2",   PrefixNone,     {"C"}},          // STO EEX turns the "C" mode on
    };
    // clang-format on
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(calc.prefix, c.prefix);
        EXPECT_EQ(Annunciators(), c.annunciators);
    }
}

TEST_F(EngineTest, RegisterDotFollowsStoAndRcl) {
    Keys("STO .");
    EXPECT_EQ(calc.registerDot, 1);
    PressKeys("RCL");  // a new STO or RCL forgets the point
    EXPECT_EQ(calc.registerDot, 0);
    PressKeys(". STO");
    EXPECT_EQ(calc.registerDot, 0);
}

struct ValueCase {
    const char* keys;
    double x;
};

// A prefix a key does not use is dropped by that key's own function.
TEST_F(EngineTest, UnusedPrefixIsDropped) {
    // clang-format off
    const ValueCase cases[] = {
        // keys                X
        {"2 ENTER 3 f +",      5},
        {"5 ENTER 3 g -",      2},
        {"2 ENTER 3 STO + +",  5},
        {"2 ENTER 3 RCL f *",  6},
        {"6 ENTER 3 STO f /",  2},
        {"2 ENTER 3 f ENTER",  3},  // f then ENTER: the touch shows the mantissa instead
        {"1 ENTER 2 STO x<>y", 1},
        {"1 ENTER 2 g x<>y",   2},  // x<=y, a test, leaves the stack
    };
    // clang-format on
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(calc.X, c.x);
        EXPECT_EQ(calc.prefix, PrefixNone);
    }
    Keys("f 5");
    EXPECT_EQ(calc.displayDigits, 5);
    EXPECT_EQ(Display(), "0.00000");
}

TEST_F(EngineTest, FinancialKeysRememberTheLastOne) {
    Keys("100 PV");
    EXPECT_EQ(calc.lastKeyWasFinancial, 1);  // the next financial key solves
    PressKeys("5");
    EXPECT_EQ(calc.lastKeyWasFinancial, 0);  // a number keyed in between: it stores again
    Keys("100 PV 2 ENTER");
    EXPECT_EQ(calc.lastKeyWasFinancial, 0);
    Keys("12 g i");
    EXPECT_EQ(calc.lastKeyWasFinancial, 1);
}

TEST_F(EngineTest, ExchangeCommaPeriod) {
    Keys("12 RCL g .");
    EXPECT_EQ(calc.decimalComma, 1);
    EXPECT_EQ(Display(), "12,00");
    EXPECT_EQ(calc.prefix, PrefixNone);
    PressKeys("1234.5 ENTER");
    EXPECT_EQ(Display(), "1.234,50");
    PressKeys("12 RCL g .");
    EXPECT_EQ(calc.decimalComma, 0);

    Keys("11 RCL g .");  // any other X: only shown again
    EXPECT_EQ(calc.decimalComma, 0);
    EXPECT_EQ(Display(), "11.00");
    EXPECT_EQ(calc.X, 11);
}

TEST_F(EngineTest, ResetCommand) {
    Keys("12 RCL g CLx");
    EXPECT_EQ(Display(), "Pr Error");
    EXPECT_EQ(calc.entryState, ErrorShown);
    PressKeys("5");  // only clears the message
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.prefix, PrefixNone);

    Keys("11 RCL g CLx");
    EXPECT_EQ(Display(), "11.00");
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.liftState, LiftEnabled);
}

// RCL g 0 and RCL g 1 complete the number and show it again; RCL g x has no function and only
// drops the prefix, so a number being keyed goes on.
TEST_F(EngineTest, RclGWithoutAService) {
    Keys("5 ENTER 7 RCL g 0");
    EXPECT_EQ(calc.X, 7);
    EXPECT_EQ(calc.Y, 5);
    EXPECT_EQ(Display(), "7.00");
    EXPECT_EQ(calc.liftState, LiftEnabled);
    Keys("5 ENTER RCL g 1 3");
    EXPECT_EQ(calc.Y, 5);
    EXPECT_EQ(calc.Z, 5);  // the lift was enabled again

    Keys("1 2 RCL g * 3");
    EXPECT_EQ(Mantissa(), "123");
    EXPECT_EQ(calc.prefix, PrefixNone);
    PressKeys("ENTER");
    EXPECT_EQ(calc.X, 123);
}

// f, then ENTER held: the ten mantissa digits stay while the key is held; at the release X is
// shown again and ENTER is not executed.
TEST_F(EngineTest, FullMantissaWhileEnterIsHeld) {
    Keys("1234.56789 f");
    ScriptTouch(ENTER_KEY);
    EXPECT_EQ(Display(), "1234567890");
    EXPECT_EQ(calc.prefix, PrefixMantissa);
    EXPECT_EQ(Annunciators(), Texts{});
    EXPECT_EQ(calc.X, 1234.56789);  // the entry was completed
    ScriptLift();
    EXPECT_EQ(Display(), "1,234.57");
    EXPECT_EQ(calc.Y, 0);
    EXPECT_EQ(calc.prefix, PrefixNone);
    PressKeys("1 +");  // the lift is as the entry left it
    EXPECT_EQ(calc.X, 1235.56789);

    Keys("1 EEX 99 ENTER f");
    ScriptTouch(ENTER_KEY);
    EXPECT_EQ(Display(), "1000000000");
    ScriptLift();

    Keys("2 ENTER");  // without f the touch does nothing
    ScriptTouch(ENTER_KEY);
    EXPECT_EQ(Display(), "2.00");
    ScriptLift();
    EXPECT_EQ(calc.Z, 2);
}

TEST_F(EngineTest, BothEnterRowsAreEnter) {
    PressKeys("5");
    MachineTap(KeyIndex(4, 3));  // the lower half of ENTER, which no hit test gives
    EXPECT_EQ(calc.Y, 5);

    EXPECT_EQ(calc.liftState, LiftDisabled);
}

TEST_F(EngineTest, TouchAndReleaseMarkTheKey) {
    ScriptTouch(13);  // the 4 key, row 3, column 1
    EXPECT_EQ(calc.keyDown, 1);
    EXPECT_EQ(HeldKey(), KeyIndex(3, 1));
    EXPECT_EQ(Display(), "0.00");  // nothing happens before the release
    ScriptLift();
    EXPECT_EQ(calc.keyDown, 0);
    EXPECT_EQ(Display(), "4");

    Keys("f");
    EXPECT_EQ(calc.lastKeyWasF, 1);
    PressKeys("5");
    EXPECT_EQ(calc.lastKeyWasF, 0);  // any release forgets it
}

TEST_F(EngineTest, ReleaseDuringAPauseOrARunOnlyStopsIt) {
    calc.pauseActive = 1;
    PressKeys("5");
    EXPECT_EQ(calc.pauseActive, 0);
    EXPECT_EQ(Display(), "0.00");  // the key's own function did not run
    EXPECT_EQ(calc.entryState, Complete);

    calc.runActive = 1;
    PressKeys("5");
    EXPECT_EQ(calc.runActive, 0);
    EXPECT_EQ(Display(), "0.00");

    // An error is cleared first, even during a run.
    calc.runActive = 1;
    calc.entryState = ErrorShown;
    PressKeys("5");
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(calc.runActive, 1);
    calc.runActive = 0;
}

// While a program runs or pauses the release only stops it, and the touch does nothing either.
TEST_F(EngineTest, NoTouchActionDuringARunOrAPause) {
    Keys("7 f");
    calc.runActive = 1;
    ScriptTouch(ENTER_KEY);
    EXPECT_NE(calc.prefix, PrefixMantissa);
    EXPECT_EQ(Mantissa(), "7");
    ScriptLift();
    EXPECT_EQ(calc.runActive, 0);

    Keys("7 f");
    calc.pauseActive = 1;
    ScriptTouch(ENTER_KEY);
    EXPECT_NE(calc.prefix, PrefixMantissa);
    ScriptLift();
    EXPECT_EQ(calc.pauseActive, 0);
}

TEST_F(EngineTest, NoTouchActionWhileAnErrorIsShown) {
    Keys("5 ENTER 0 /");
    ScriptTouch(SST_KEY);
    EXPECT_EQ(Display(), "Error 0");
    EXPECT_EQ(calc.singleStep, 0);
    ScriptLift();
    EXPECT_EQ(calc.entryState, Complete);
    EXPECT_EQ(Display(), "0.00");
}

TEST_F(EngineTest, ProgramModeRunsTheProgramHandler) {
    Keys("7 f");
    calc.programMode = 1;
    ScriptTouch(ENTER_KEY);  // no touch action in program mode
    EXPECT_NE(calc.prefix, PrefixMantissa);
    ScriptLift();
    PressKeys("5");
    EXPECT_NE(Utf16ToUtf8(calc.display.entryBuffer), "75");  // the digit was not entered
    EXPECT_NE(Mantissa(), "75");
    calc.programMode = 0;
}

TEST_F(EngineTest, AnnunciatorModes) {
    calc.algMode = 1;
    calc.algKeyedOp = AlgAdd;
    calc.endMode = 0;
    calc.mdyDates = 0;
    calc.simpleOddPeriod = 0;
    calc.prefix = PrefixStoG;
    EXPECT_EQ(Annunciators(), (Texts{"g", "STO", "ALG", "PEND", "BEGIN", "D.MY", "C"}));
    calc.programMode = 1;  // PRGM takes the place of ALG
    EXPECT_EQ(Annunciators(), (Texts{"g", "STO", "PEND", "BEGIN", "D.MY", "C", "PRGM"}));
    calc.runActive = 1;  // nothing while a program runs
    EXPECT_EQ(Annunciators(), Texts{});
    calc.runActive = 0;
    calc.programMode = 0;
}

TEST_F(EngineTest, PlainStatusKeepsPrefixAndEntry) {
    PressKeys("5 STO");
    ShowStatus(StatusRunning, false);
    EXPECT_EQ(Display(), "Running");
    EXPECT_EQ(calc.prefix, PrefixSto);
    EXPECT_EQ(calc.entryState, Entering);
    ShowStatus(StatusError3, true);
    EXPECT_EQ(Display(), "Error 3");
    EXPECT_EQ(calc.prefix, PrefixNone);
    EXPECT_EQ(calc.entryState, ErrorShown);
}

}  // namespace
