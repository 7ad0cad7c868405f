// Editing program memory: lines put in and taken out anywhere, at both ends and in a full memory,
// leave every other line where it belongs, in order, and nothing behind the last line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "program/listing.h"
#include "program/program_memory.h"
#include "tests/engine_fixture.h"

namespace {

// The program as its lines' keys, "1 2 3"; and the test that no line past the last holds a
// keycode, so that a longer program later shows nothing left over from this one.
std::string Lines() {
    MachineAccess access;
    std::string text;
    for (int line = 1; line <= calc.programLength; ++line) {
        std::string label = Utf16ToUtf8(ProgramLineText(line));
        label = label.substr(label.find_last_of(' ') + 1);
        text += (text.empty() ? "" : " ") + label;
    }
    for (int line = calc.programLength + 1; line <= MAX_PROGRAM_LINES; ++line)
        EXPECT_EQ(calc.programSteps[line], 0) << "line " << line << " after the last";
    EXPECT_EQ(calc.programSteps[0], 0) << "line 000";
    return text;
}

int CurrentLine() {
    MachineAccess access;
    return calc.programLine;
}

TEST_F(EngineTest, EditsAnywhereKeepTheOtherLinesInOrder) {
    PressKeys("f R/S 1 2 3 4 5 6");
    EXPECT_EQ(Lines(), "1 2 3 4 5 6");
    PressKeys("g RDN . 003 BSP");  // line 3 taken out
    EXPECT_EQ(Lines(), "1 2 4 5 6");
    EXPECT_EQ(CurrentLine(), 2);
    PressKeys("g RDN . 001 9 8");  // two lines put in after line 1
    EXPECT_EQ(Lines(), "1 9 8 2 4 5 6");
    EXPECT_EQ(CurrentLine(), 3);
    PressKeys("g RDN . 007 BSP BSP 7 f R/S");  // the last lines, out and in again
    EXPECT_EQ(Lines(), "1 9 8 2 4 7");
    EXPECT_EQ(Mantissa(), "0.00");
    // A run reads the edited program: 1 9 8 2 4 7 keyed as one number.
    PressKeys("R/S");
    EXPECT_EQ(calc.X, 198247);
    PressKeys("f R/S f RDN f R/S");  // CLEAR PRGM
    EXPECT_EQ(calc.programLength, 0);
    EXPECT_EQ(ProgramKeycode(1), 0);
    EXPECT_EQ(Lines(), "");
}

TEST_F(EngineTest, ALineGoesInAtLine000AndAfterTheLast) {
    PressKeys("f R/S 1 2 g RDN . 000 3");  // at line 000: before the first line
    EXPECT_EQ(Lines(), "3 1 2");
    PressKeys("g RDN . 003 4");  // after the last line
    EXPECT_EQ(Lines(), "3 1 2 4");
    EXPECT_EQ(CurrentLine(), 4);
    EXPECT_EQ(Mantissa(), "004:      4");
}

TEST_F(EngineTest, TakingOutTheOnlyLineLeavesLine000) {
    PressKeys("f R/S 1 BSP");
    EXPECT_EQ(Lines(), "");
    EXPECT_EQ(CurrentLine(), 0);
    EXPECT_EQ(Mantissa(), "000:");
    PressKeys("BSP");  // at line 000 nothing is taken out
    EXPECT_EQ(calc.programLength, 0);
    EXPECT_EQ(Mantissa(), "000:");
    PressKeys("5");
    EXPECT_EQ(Lines(), "5");
}

// A full memory: a line taken out of its middle makes room for one more, which goes in at the
// current line and moves the last line back to 999.
TEST_F(EngineTest, AFullMemoryTakesALineOutAndOneIn) {
    std::vector<Keycode> lines(MAX_PROGRAM_LINES, 3000);  // +
    lines.front() = 2300;                                 // 1
    lines.back() = 1200;                                  // 5
    {
        MachineAccess access;
        ASSERT_TRUE(ReplaceProgram(lines));
        EXPECT_FALSE(AppendProgramKeycode(3000));
    }
    PressKeys("f R/S g RDN . 500 BSP");
    EXPECT_EQ(calc.programLength, MAX_PROGRAM_LINES - 1);
    EXPECT_EQ(ProgramKeycode(MAX_PROGRAM_LINES - 1), 1200);
    EXPECT_EQ(calc.programSteps[MAX_PROGRAM_LINES], 0);  // nothing left behind the last line
    PressKeys("7");
    EXPECT_EQ(Mantissa(), "500:      7");
    EXPECT_EQ(calc.programLength, MAX_PROGRAM_LINES);
    EXPECT_EQ(ProgramKeycode(1), 2300);
    EXPECT_EQ(ProgramKeycode(499), 3000);
    EXPECT_EQ(Utf16ToUtf8(ProgramLineText(500)), "500:      7");
    EXPECT_EQ(ProgramKeycode(501), 3000);
    EXPECT_EQ(ProgramKeycode(MAX_PROGRAM_LINES), 1200);
    PressKeys("8");  // and no more
    EXPECT_EQ(Mantissa(), "Error 4");
    EXPECT_EQ(ProgramKeycode(501), 3000);
    EXPECT_EQ(ProgramKeycode(MAX_PROGRAM_LINES), 1200);
    PressKeys("CLx g RDN . 999 BSP");  // the last line of a full memory
    EXPECT_EQ(calc.programLength, MAX_PROGRAM_LINES - 1);
    EXPECT_EQ(Mantissa(), "998:      +");
}

}  // namespace
