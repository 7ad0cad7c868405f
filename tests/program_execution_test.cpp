// Running programs: R/S runs and stops, the tests skip a line, GTO keyed and as a step, PSE
// pauses and resumes, and SST and BST show a line while held and execute it at the release.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"
#include "keys.h"
#include "machine/machine.h"
#include "machine/worker.h"
#include "program/program_memory.h"
#include "run/runner.h"

namespace {

double X() {
    MachineAccess access;
    return calc.X;
}

int Read(const int32_t& field) {
    MachineAccess access;
    return field;
}

// Records the keys as a program from line 000 and goes back to run mode at line 000.
void Record(const std::string& keys) { PressKeys("f R/S " + keys + " f R/S"); }

// A tap that is not waited for: the run it starts goes on.
void TapWithoutWaiting(const char* key) {
    ScriptTouch(KeyIndexFromToken(key));
    ScriptLift();
}

void WaitForWorker() { WaitForBackgroundIdle(); }

TEST(ProgramRun, RunStopWithNoProgramShowsX) {
    FreshCalculator();
    PressKeys("7 R/S");
    EXPECT_EQ(Display(), "7.00");
    EXPECT_EQ(Read(calc.programLine), 0);
}

TEST(ProgramRun, TwoLineProgramAddsOne) {
    FreshCalculator();
    Record("1 +");
    PressKeys("5 ENTER R/S");
    EXPECT_EQ(Display(), "6.00");
    EXPECT_EQ(X(), 6);
    EXPECT_EQ(Read(calc.programLine), 0);
}

TEST(ProgramRun, RunStopLineStopsAndTheNextRunGoesOn) {
    FreshCalculator();
    Record("1 + R/S 2 +");
    PressKeys("10 ENTER R/S");
    EXPECT_EQ(Display(), "11.00");
    EXPECT_EQ(Read(calc.programLine), 4);
    PressKeys("R/S");
    EXPECT_EQ(Display(), "13.00");
    EXPECT_EQ(Read(calc.programLine), 0);
}

struct TestCase {
    const char* program;
    const char* keys;  // before R/S
    double x;          // X after the run: the sum when the test held, X alone when it failed
};

// clang-format off
const TestCase TEST_CASES[] = {
    // program       keys            X after
    {"g x<>y +",     "5 ENTER 3",    8},  // 3 <= 5: the next line runs
    {"g x<>y +",     "4 ENTER 4",    8},  // equal: it runs
    {"g x<>y +",     "3 ENTER 5",    5},  // 5 > 3: it is skipped
    {"g BSP +",      "7 ENTER 0",    7},  // X = 0: it runs
    {"g BSP +",      "7 ENTER 2",    2},  // X != 0: it is skipped
};
// clang-format on

TEST(ProgramRun, TestsSkipTheNextLineWhenTheyFail) {
    for (const TestCase& c : TEST_CASES) {
        SCOPED_TRACE(std::string(c.program) + " with " + c.keys);
        FreshCalculator();
        Record(c.program);
        PressKeys(std::string(c.keys) + " R/S");
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Read(calc.programLine), 0);
    }
}

// A test ends the number keyed before it, as any operation does: the digits of the lines after
// it key a new number, and the stack lifts for it. After a number, after ENTER and after RCL,
// with the test holding (7 and 8 key 78) and failing (the 7 is skipped: 8).
struct EndingCase {
    const char* program;
    const char* keys;  // before the run
    double x, y, z;    // the stack after it
};

// clang-format off
const EndingCase ENDING_CASES[] = {
    // program            keys before               X   Y  Z
    {"1 g BSP 7 8",       "5 ENTER",                8,  1, 5},  // after a number: fails
    {"0 g BSP 7 8",       "5 ENTER",                78, 0, 5},  // after a number: holds
    {"3 g x<>y 7 8",      "5 ENTER",                78, 3, 5},  // 3 <= 5 holds
    {"9 g x<>y 7 8",      "5 ENTER",                8,  9, 5},  // 9 > 5 fails
    {"ENTER g BSP 7 8",   "5",                      8,  5, 5},  // after ENTER: fails
    {"ENTER g BSP 7 8",   "0",                      78, 0, 0},  // after ENTER: holds
    {"RCL 1 g BSP 7 8",   "3 STO 1 5 ENTER 6",      8,  3, 6},  // after RCL: fails
    {"RCL 1 g BSP 7 8",   "0 STO 1 5 ENTER 6",      78, 0, 6},  // after RCL: holds
};
// clang-format on

double Read(const double& field) {
    MachineAccess access;
    return field;
}

TEST(ProgramRun, ATestEndsTheNumberKeyedBeforeIt) {
    for (const EndingCase& c : ENDING_CASES) {
        SCOPED_TRACE(std::string(c.program) + " after " + c.keys);
        FreshCalculator();
        Record(c.program);
        PressKeys(std::string(c.keys) + " R/S");
        EXPECT_EQ(Read(calc.X), c.x);
        EXPECT_EQ(Read(calc.Y), c.y);
        EXPECT_EQ(Read(calc.Z), c.z);
        EXPECT_EQ(Display(), c.x == 8 ? "8.00" : "78.00");
    }
}

TEST(ProgramSst, ATestEndsTheNumberKeyedBeforeIt) {
    for (const EndingCase& c : ENDING_CASES) {
        SCOPED_TRACE(std::string(c.program) + " after " + c.keys);
        FreshCalculator();
        Record(c.program);
        PressKeys(c.keys);
        PressKeys("SST");
        for (int step = 0; step < 6 && Read(calc.programLine) != 0; step++) PressKeys("SST");
        EXPECT_EQ(Read(calc.programLine), 0);
        // The last line keyed a digit: the new number is still being keyed above Y and Z.
        EXPECT_EQ(Display(), c.x == 8 ? "8" : "78");
        EXPECT_EQ(Read(calc.Y), c.y);
        EXPECT_EQ(Read(calc.Z), c.z);
    }
}

// The blink's ticks come between any two lines of a run, also between the EEX of a number and
// its exponent digits; the number keyed stays whole. The loop keys 1e31, subtracts R1 (1e31) and
// goes on while the difference is 0, so a lost exponent digit would end the run.
TEST(ProgramRun, BlinkTicksLeaveTheNumberBeingKeyed) {
    FreshCalculator();
    Record("1 EEX 3 1 RCL 1 - g BSP g RDN 001");
    PressKeys("1 EEX 31 STO 1");
    TapWithoutWaiting("R/S");
    for (int tick = 0; tick < 2000; tick++) {
        MachineTick(BLINK_TIMER);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(Read(calc.runActive), 1) << "a tick lost a digit of the number being keyed";
    TapWithoutWaiting("CLx");
    WaitForWorker();
}

TEST(ProgramRun, AFailedTestOnTheLastLineGoesOnAtLine001) {
    FreshCalculator();
    Record("+ g x<>y");
    PressKeys("3 ENTER 5 g RDN . 002 SST");  // 5 > 3 fails
    EXPECT_EQ(Read(calc.programLine), 1);
    PressKeys("5 ENTER 3 g RDN . 002 SST");  // holds: line 000 follows
    EXPECT_EQ(Read(calc.programLine), 0);
}

TEST(ProgramRun, KeyedGtoBeyondTheEndIsError4) {
    FreshCalculator();
    Record("1 2 3 4 5 6");
    PressKeys("9 g RDN 007");
    EXPECT_EQ(Display(), "Error 4");
    EXPECT_EQ(Read(calc.programLine), 0);
    PressKeys("CLx g RDN . 003");
    EXPECT_EQ(Display(), "9.00");
    EXPECT_EQ(Read(calc.programLine), 3);
    PressKeys("g RDN 006");
    EXPECT_EQ(Read(calc.programLine), 6);
}

TEST(ProgramRun, GtoStepBeyondTheEndStopsTheRunWithError4) {
    FreshCalculator();
    Record("1 g RDN 005");
    PressKeys("R/S");
    EXPECT_EQ(Display(), "Error 4");
    EXPECT_EQ(Read(calc.programLine), 2) << "the run stops at the GTO line";
}

TEST(ProgramRun, GtoStepJumps) {
    FreshCalculator();
    Record("g RDN 003 9 2 +");  // line 002 is skipped
    PressKeys("40 ENTER R/S");
    EXPECT_EQ(X(), 42);
}

// A run keeps what it learnt of each line only while the line holds the same key: a program
// keyed in place of one already run, with another key, another GTO target and a register with
// the dot on the same lines, runs as it now is.
TEST(ProgramRun, ARecordedAgainProgramRunsAsRecorded) {
    FreshCalculator();
    Record("1 + g RDN 005 9 STO 1");
    PressKeys("5 ENTER R/S");
    EXPECT_EQ(X(), 6);
    PressKeys("RCL 1");
    EXPECT_EQ(X(), 6);
    PressKeys("f R/S f RDN f R/S");  // CLEAR PRGM
    Record("2 * g RDN 004 STO . 1 9");
    PressKeys("5 ENTER R/S");
    EXPECT_EQ(X(), 9);
    PressKeys("RCL . 1");
    EXPECT_EQ(X(), 10);
}

TEST(ProgramRun, ClearPrgmInRunModeOnlyResetsThePointer) {
    FreshCalculator();
    Record("1 2 3");
    PressKeys("g RDN . 002 f RDN");
    EXPECT_EQ(Read(calc.programLine), 0);
    EXPECT_EQ(Read(calc.programLength), 3);
}

TEST(ProgramRun, PauseResumesAtTheNextLine) {
    FreshCalculator();
    Record("1 g R/S 2 +");
    PressKeys("R/S");  // the pause passes on the virtual clock
    EXPECT_EQ(Display(), "3.00");
    EXPECT_EQ(Read(calc.programLine), 0);
    EXPECT_EQ(Read(calc.pauseActive), 0);
}

TEST(ProgramRun, ATapDuringThePauseStopsTheProgram) {
    FreshCalculator();
    Record("1 g R/S 2 +");
    TapWithoutWaiting("R/S");
    WaitForWorker();
    ASSERT_EQ(Read(calc.pauseActive), 1);
    EXPECT_EQ(Display(), "1.00");
    PressKeys("CLx");  // stops the pause and does nothing else
    EXPECT_EQ(Read(calc.pauseActive), 0);
    EXPECT_EQ(Display(), "1.00");
    EXPECT_EQ(X(), 1);
    EXPECT_EQ(Read(calc.programLine), 3);
}

TEST(ProgramRun, PauseOnTheLastLineEndsTheRun) {
    FreshCalculator();
    Record("1 g R/S");
    PressKeys("R/S");
    EXPECT_EQ(Display(), "1.00");
    EXPECT_EQ(Read(calc.pauseActive), 0);
    EXPECT_EQ(Read(calc.programLine), 0);
}

TEST(ProgramSst, HeldShowsTheLineAndTheReleaseExecutesIt) {
    FreshCalculator();
    Record("+ 1");
    PressKeys("2 ENTER 3");
    ScriptTouch(KeyIndexFromToken("SST"));
    EXPECT_EQ(Display(), "001:      +");
    ScriptLift();
    ScriptWaitIdle(30000);
    EXPECT_EQ(Display(), "5.00");
    EXPECT_EQ(Read(calc.programLine), 2);
    PressKeys("SST");  // the last line: then line 000
    EXPECT_EQ(Read(calc.programLine), 0);
    ScriptTouch(KeyIndexFromToken("SST"));  // from 000 it starts again at 001
    EXPECT_EQ(Display(), "001:      +");
    ScriptLift();
    ScriptWaitIdle(30000);
}

TEST(ProgramSst, PauseUnderSstDoesNotPause) {
    FreshCalculator();
    Record("g R/S 1");
    PressKeys("4 SST");
    EXPECT_EQ(Display(), "4.00");
    EXPECT_EQ(Read(calc.pauseActive), 0);
    EXPECT_EQ(Read(calc.programLine), 2);
}

TEST(ProgramSst, BstShowsThePreviousLineAndExecutesNothing) {
    FreshCalculator();
    Record("1 2 3");
    PressKeys("6 g RDN . 002");
    PressKeys("g");
    ScriptTouch(KeyIndexFromToken("SST"));
    EXPECT_EQ(Display(), "001:      1");
    ScriptLift();
    ScriptWaitIdle(30000);
    EXPECT_EQ(Display(), "6.00");
    EXPECT_EQ(X(), 6);
    EXPECT_EQ(Read(calc.programLine), 1);
    EXPECT_EQ(Read(calc.prefix), PrefixNone);
    PressKeys("g SST");  // at 000 BST goes to the last line
    PressKeys("g SST");
    EXPECT_EQ(Read(calc.programLine), 3);
}

TEST(ProgramSst, WithNoProgramShowsLine000AndThenX) {
    FreshCalculator();
    PressKeys("8");
    ScriptTouch(KeyIndexFromToken("SST"));
    EXPECT_EQ(Display(), "000:");
    ScriptLift();
    ScriptWaitIdle(30000);
    EXPECT_EQ(Display(), "8.00");
}

// SST released with a prefix whose touch saved no display line: nothing is executed and no old
// saved line comes back; the prefix is dropped and X shown.
TEST(ProgramSst, WithARegisterPrefixExecutesNothing) {
    FreshCalculator();
    Record("+");
    PressKeys("2 ENTER 3 SST");  // one ordinary SST first: 5
    EXPECT_EQ(X(), 5);
    for (const char* prefix : {"RCL", "STO", "STO +", "g RDN", "g RDN ."}) {
        SCOPED_TRACE(prefix);
        PressKeys(std::string("7 ENTER 4 ") + prefix + " SST");
        EXPECT_EQ(Display(), "4.00");
        EXPECT_EQ(X(), 4);
        EXPECT_EQ(Read(calc.programLine), 0);
        EXPECT_EQ(Read(calc.prefix), PrefixNone);
    }
}

// A touch on SST while a program runs does not move the program or save the display.
TEST(ProgramSst, ATouchDuringARunIsIgnored) {
    FreshCalculator();
    Record("1 + g RDN 001");  // counts up until stopped
    TapWithoutWaiting("R/S");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (X() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ScriptTouch(KeyIndexFromToken("SST"));
    {
        MachineAccess access;
        EXPECT_EQ(calc.singleStep, 0);
        EXPECT_EQ(calc.sstSaved, 0);
    }
    ScriptLift();  // stops the run
    ScriptWaitIdle(30000);
    EXPECT_EQ(Read(calc.runActive), 0);
    std::string shown = Display();
    EXPECT_EQ(shown.find(':'), std::string::npos) << shown;
    EXPECT_GE(X(), 1);  // a sum, or the 1 of a line that the stop completed
    EXPECT_GE(Read(calc.programLine), 1);
}

}  // namespace
