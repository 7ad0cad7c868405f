// The index of the program lines: after lines are put in and taken out anywhere, every line the
// index finds (GTO, the tests' skips, the listing) is the line a walk along the list reaches.
#include <gtest/gtest.h>

#include <string>

#include "engine/calc_state.h"
#include "program/program_memory.h"
#include "tests/engine_fixture.h"

namespace {

// The keycode of line `line` found by walking the list from line 000.
Keycode WalkedKeycode(int line) {
    const ProgramStep* step = calc.programHead;
    for (int k = 0; k < line; ++k) step = step->next;
    return step->keycode;
}

void ExpectIndexMatchesTheList() {
    const int current = calc.programLine;
    for (int line = 1; line <= calc.programLength; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ProgramKeycode(line), WalkedKeycode(line));
        GoToLine(line);
        EXPECT_EQ(calc.currentStep->keycode, WalkedKeycode(line));
    }
    GoToLine(current);
}

TEST_F(EngineTest, TheLineIndexFollowsEveryEdit) {
    PressKeys("f R/S 1 2 3 4 5 6");
    ASSERT_EQ(calc.programLength, 6);
    ExpectIndexMatchesTheList();
    PressKeys("g RDN . 003 BSP");  // line 3 taken out
    ASSERT_EQ(calc.programLength, 5);
    ExpectIndexMatchesTheList();
    PressKeys("g RDN . 001 9 8");  // two lines put in after line 1
    ASSERT_EQ(calc.programLength, 7);
    ExpectIndexMatchesTheList();
    PressKeys("g RDN . 007 BSP BSP 7 f R/S");  // the last lines, out and in again
    ExpectIndexMatchesTheList();
    EXPECT_EQ(Mantissa(), "0.00");
    // A run reads the edited program: 1 9 8 2 4 7 keyed as one number.
    PressKeys("R/S");
    EXPECT_EQ(calc.X, 198247);
    PressKeys("f R/S f RDN f R/S");  // CLEAR PRGM
    EXPECT_EQ(calc.programLength, 0);
    EXPECT_EQ(ProgramKeycode(1), 0);
}

}  // namespace
