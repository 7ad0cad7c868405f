// The saved state through the keys: CALCULATOR RESET (12 RCL g CLx) and a program that survives
// the end of the window and a new start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "keys.h"
#include "machine/machine.h"
#include "program/program_memory.h"
#include "store/machine_wiring.h"
#include "store/state_file.h"
#include "tests/state_dir_fixture.h"

namespace {

// What the face's follower of a reset finds when it runs.
int followerCalls = 0;
bool followerSawDefaults = false;

// Reads the settings at the moment of the call, so a follower that runs before the defaults are
// back in place records false.
void RecordFollower() {
    ++followerCalls;
    followerSawDefaults = calc.rotated180 == 0 && calc.brightness == 1.0;
}

class StoreReset : public StateDirTest {
protected:
    // The path is set before FreshCalculator, which starts from the state file there; the last
    // test relies on this to get its program back.
    void SetUp() override {
        StateDirTest::SetUp();
        SetStateFilePath(path);
        FreshCalculator();
    }
};

TEST_F(StoreReset, ResetRestoresTheDefaultsAndKeepsTheFinancialRegisters) {
    // STO . 9 goes to registers[19], checked below with registers[1]; the recorded 1 and + give
    // the reset a program of two lines to clear.
    PressKeys("3 STO 1 STO . 9 ENTER f R/S 1 + f R/S");
    {
        MachineAccess access;
        // Each setting gets a value other than its default, such as 4 digits against 2, so one
        // that the reset misses fails below. n and PMT are the values that must survive.
        calc.displayDigits = 4;
        calc.endMode = 0;
        calc.mdyDates = 0;
        calc.algMode = 1;
        calc.n = 360;
        calc.PMT = -599.55;
        calc.Nj[3] = 4;
        calc.brightness = 1.6;
        calc.rotated180 = 1;
    }
    followerCalls = 0;
    // The earlier follower is kept and put back after the keys, so later resets do not call
    // RecordFollower.
    ResetFollower face = SetResetFollower(RecordFollower);
    PressKeys("12 RCL g CLx");
    SetResetFollower(face);
    EXPECT_EQ(Display(), "Pr Error");
    EXPECT_EQ(followerCalls, 1);
    EXPECT_TRUE(followerSawDefaults) << "the face is made again for the default settings";
    {
        MachineAccess access;
        EXPECT_EQ(calc.entryState, ErrorShown);
        EXPECT_EQ(calc.displayDigits, 2);
        EXPECT_EQ(calc.endMode, 1);
        EXPECT_EQ(calc.mdyDates, 1);
        EXPECT_EQ(calc.algMode, 0);
        EXPECT_EQ(calc.brightness, 1.0);
        EXPECT_EQ(calc.rotated180, 0);
        EXPECT_EQ(calc.X, 0);
        EXPECT_EQ(calc.Y, 0);
        EXPECT_EQ(calc.registers[1], 0);
        EXPECT_EQ(calc.registers[19], 0);
        EXPECT_EQ(calc.Nj[3], 1);
        EXPECT_EQ(calc.programLength, 0);
        EXPECT_EQ(calc.programLine, 0);
        EXPECT_EQ(calc.n, 360);
        EXPECT_EQ(calc.PMT, -599.55);
    }
    // The reset is saved at once.
    EXPECT_EQ(std::filesystem::file_size(path), STATE_FIXED_SIZE);
    PressKeys("5");  // only clears the message
    // The 5 is spent on the message and does not enter X, which shows with the two default
    // decimals.
    EXPECT_EQ(Display(), "0.00");
}

TEST_F(StoreReset, ResetKeysWithXNot12ChangeNothing) {
    followerCalls = 0;
    ResetFollower face = SetResetFollower(RecordFollower);
    // Four decimals, one program line and 11 in X all differ from the defaults, so a reset by
    // mistake would show in each.
    PressKeys("f 4 f R/S 1 f R/S 11 RCL g CLx");
    SetResetFollower(face);
    EXPECT_EQ(followerCalls, 0);
    EXPECT_EQ(Display(), "11.0000");
    MachineAccess access;
    EXPECT_EQ(calc.displayDigits, 4);
    EXPECT_EQ(calc.programLength, 1);
}

TEST_F(StoreReset, AProgramSurvivesTheEndAndANewStart) {
    // Keys that belong together merge into one line: STO . 5, RCL + 3 and g RDN 012 make three
    // lines.
    PressKeys("f R/S STO . 5 RCL + 3 g RDN 012 f R/S 42 ENTER");
    {
        MachineAccess access;
        SaveStateOnExit();
        // Memory is wiped after the save, so what the new start finds can only come from the file.
        ClearProgram();
        calc.X = 0;
    }
    FreshCalculator();
    MachineAccess access;
    ASSERT_EQ(calc.programLength, 3);
    EXPECT_EQ(Utf16ToUtf8(ProgramLineText(1)), "001:    STO  .5");
    EXPECT_EQ(Utf16ToUtf8(ProgramLineText(2)), "002:    RCL +  3");
    EXPECT_EQ(Utf16ToUtf8(ProgramLineText(3)), "003:    GTO  012");
    EXPECT_EQ(calc.programLine, 0);
    EXPECT_EQ(calc.X, 42);
    // Three program lines at 4 bytes each make the 12.
    EXPECT_EQ(std::filesystem::file_size(path), STATE_FIXED_SIZE + 12);
}

}  // namespace
