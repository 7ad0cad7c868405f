// Program mode: recorded lines and their texts, insertion after the current line, deletion,
// stepping, GTO . and CLEAR PRGM, the prefixes that record nothing, and full memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "keys.h"
#include "machine/machine.h"
#include "program/program_memory.h"

namespace {

// Feeds key strings to the calculator and compares the resulting program three ways: the display,
// the text of its lines and the fields of `calc`. Each test starts with FreshCalculator, then
// enters program mode with "f R/S"; the full-memory test fills the program in between. A recorded
// key makes its new line the current one, so each step depends on where the previous keys left
// programLine. The helpers that read the state hold a MachineAccess only until they return, which
// lets tests alternate key presses with checks.
std::string LineText(int line) {
    MachineAccess access;
    return Utf16ToUtf8(ProgramLineText(line));
}

// Fetches the texts directly, because calling LineText would construct a second MachineAccess
// inside this one. Lines count from 1 up to and including programLength, so an empty program gives
// an empty vector.
std::vector<std::string> Listing() {
    MachineAccess access;
    std::vector<std::string> lines;
    for (int line = 1; line <= calc.programLength; ++line)
        lines.push_back(Utf16ToUtf8(ProgramLineText(line)));
    return lines;
}

// An int32_t field bound by reference is loaded at the return, after the access is constructed. A
// by-value parameter would load it in the caller, before that.
int Read(const int32_t& field) {
    MachineAccess access;
    return field;
}

struct ListingCase {
    const char* keys;  // keyed in program mode at line 000 of an empty program
    const char* text;  // the line shown
    // 0 is a real keycode, that of the ÷ line, so it cannot signal a missing line; the check that
    // programLength is 1 does that.
    Keycode keycode;
};

// clang-format off
const ListingCase LISTING_CASES[] = {
    // keys           line shown                 keycode
    {"+",            "001:      +",              3000},
    {"f n",          "001:    f  AMORT",         10901},
    {"STO . 5",      "001:    STO  .5",          1254},
    {"RCL + 3",      "001:    RCL +  3",         2116},
    {"RCL g n",      "001:    RCL  g  12×",      20907},
    {"g RDN 012",    "001:    GTO  012",         30012},
    {"RCL / . 5",    "001:    RCL ÷  .5",        1269},
    {"STO - 0",      "001:    STO −  0",         3313},
    {"5",            "001:      5",              1200},
    {"ENTER",        "001:      ENTER",          2400},
    {"g ENTER",      "001:    g  =",             22402},
    {"f 7",          "001:    f  7",             10301},
    {"g 3",          "001:    g  n!",            22102},
    {"RCL S+",       "001:    RCL  Σ+",          3103},
    {"f /",          "001:      ÷",              0},      // f is dropped
    {"g -",          "001:      −",              2000},   // g is dropped
    {"g x<>y",       "001:    g  x≤y",           22602},
    {"f SST",        "001:    f  Σ",             12801},
    {"g R/S",        "001:    g  PSE",           22902},
    {"g BSP",        "001:    g  x=0",           22502},
    {"STO EEX 4",    "001:    STO  4",           1304},   // EEX leaves STO pending
    {"g RDN 0 1 +",  "001:      +",              3000},   // digits after GTO are dropped
    {"g RDN . +",    "001:      +",              3000},   // GTO . is dropped too
};
// clang-format on

TEST(ProgramListing, KeysRecordTheirLinesAndShowThem) {
    for (const ListingCase& c : LISTING_CASES) {
        SCOPED_TRACE(c.keys);
        FreshCalculator();
        PressKeys("f R/S");
        EXPECT_EQ(Display(), "000:");
        PressKeys(c.keys);
        EXPECT_EQ(Display(), c.text);
        EXPECT_EQ(LineText(1), c.text);
        EXPECT_EQ(Read(calc.programLength), 1);
        EXPECT_EQ(Read(calc.programLine), 1);
        // Declared after the helper calls above, which construct accesses of their own; it covers
        // the direct reads that follow.
        MachineAccess access;
        EXPECT_EQ(ProgramKeycode(1), c.keycode);
        EXPECT_EQ(calc.prefix, PrefixNone);
    }
}

TEST(ProgramListing, PrefixPairsCancelWithoutRecording) {
    FreshCalculator();
    PressKeys("f R/S f f g g STO STO RCL RCL");
    EXPECT_EQ(Display(), "000:");
    EXPECT_EQ(Read(calc.programLength), 0);
    EXPECT_EQ(Read(calc.prefix), PrefixNone);
}

TEST(ProgramListing, ANewLineGoesAfterTheCurrentOne) {
    FreshCalculator();
    PressKeys("f R/S 1 2 3");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"001:      1", "002:      2", "003:      3"}));
    PressKeys("g RDN . 001 +");
    EXPECT_EQ(Display(), "002:      +");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"001:      1", "002:      +", "003:      2",
                                                   "004:      3"}));
    PressKeys("g RDN . 000 ×");  // at line 000 the new line becomes 001
    EXPECT_EQ(LineText(1), "001:      ×");
    EXPECT_EQ(Read(calc.programLength), 5);
}

TEST(ProgramListing, BackspaceDeletesTheCurrentLine) {
    FreshCalculator();
    PressKeys("f R/S BSP");
    EXPECT_EQ(Display(), "000:");
    PressKeys("1 2 BSP");
    EXPECT_EQ(Display(), "001:      1");
    EXPECT_EQ(Read(calc.programLength), 1);
    PressKeys("BSP");
    EXPECT_EQ(Display(), "000:");
    EXPECT_EQ(Read(calc.programLength), 0);
}

TEST(ProgramListing, SstAndBstWalkAroundLine000) {
    FreshCalculator();
    PressKeys("f R/S SST");
    EXPECT_EQ(Display(), "000:");
    PressKeys("g SST");
    EXPECT_EQ(Display(), "000:");
    // With two lines the steps cycle through three positions: SST goes 2, 000, 1 and g SST goes 1,
    // 000, 2.
    PressKeys("1 2");
    PressKeys("SST");
    EXPECT_EQ(Display(), "000:");
    PressKeys("SST");
    EXPECT_EQ(Display(), "001:      1");
    PressKeys("g SST g SST");
    EXPECT_EQ(Display(), "002:      2");
}

TEST(ProgramListing, GtoDotGoesToALineUpToTheLast) {
    FreshCalculator();
    PressKeys("f R/S 1 2 3 g RDN . 000");
    EXPECT_EQ(Display(), "000:");
    PressKeys("g RDN . 003");
    EXPECT_EQ(Display(), "003:      3");
    PressKeys("g RDN . 002 g RDN . 004");
    EXPECT_EQ(Display(), "Error 4");
    EXPECT_EQ(Read(calc.programLine), 2);
    PressKeys("CLx");  // only clears the error
    EXPECT_EQ(Display(), "002:      2");
    // Still 3: the CLx that cleared the error was not recorded as a line.
    EXPECT_EQ(Read(calc.programLength), 3);
}

TEST(ProgramListing, ClearPrgmEmptiesTheProgram) {
    FreshCalculator();
    PressKeys("f R/S 1 2 f RDN");
    EXPECT_EQ(Display(), "000:");
    EXPECT_EQ(Read(calc.programLength), 0);
}

TEST(ProgramListing, LeavingProgramModeGoesToLine000AndShowsX) {
    FreshCalculator();
    // The 1 and 2 become program lines and do not reach the stack, so X still shows the 5 keyed
    // before.
    PressKeys("5 ENTER f R/S 1 2 f R/S");
    EXPECT_EQ(Display(), "5.00");
    EXPECT_EQ(Read(calc.programMode), 0);
    EXPECT_EQ(Read(calc.programLine), 0);
    EXPECT_EQ(Read(calc.programLength), 2);
    PressKeys("f R/S");  // back in, at the line where it left
    EXPECT_EQ(Display(), "000:");
}

TEST(ProgramListing, AFullMemoryRecordsNothing) {
    FreshCalculator();
    {
        // The inner block ends this access before PressKeys runs.
        MachineAccess access;
        for (int k = 0; k < 998; ++k) ASSERT_TRUE(AppendProgramKeycode(3000));
        // Makes the last line current, so that the 7 is added at the end as 999 and takes the
        // final free place.
        GoToLine(998);
    }
    PressKeys("f R/S 7");
    EXPECT_EQ(Display(), "999:      7");
    PressKeys("8");
    EXPECT_EQ(Display(), "Error 4");
    EXPECT_EQ(Read(calc.programLength), 999);
    EXPECT_EQ(Read(calc.programLine), 999);
    PressKeys("CLx");
    EXPECT_EQ(Display(), "999:      7");
    MachineAccess access;
    // The limit holds for a direct append too, not only for keyed lines.
    EXPECT_FALSE(AppendProgramKeycode(3000));
}

}  // namespace
