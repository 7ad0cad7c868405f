// Continuous saving on the headless window, its timer on the virtual clock: a change is saved
// once it settles, keys that keep coming are saved every second, a run only once it has ended,
// an idle calculator writes nothing, and a state that cannot be saved shows in the title.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "machine/autosave.h"
#include "machine/machine.h"
#include "machine/worker.h"
#include "platform/platform.h"
#include "run/runner.h"
#include "store/state_file.h"
#include "tests/engine_fixture.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

double LockedX() {
    MachineAccess access;
    return calc.X;
}

class Autosave : public StateDirTest {
protected:
    void TearDown() override {
        StopAutosave();
        SetStateWriteLimit(-1);
        StateDirTest::TearDown();
    }
    // The calculator started on the state file at statePath with continuous saving.
    void Start(const std::string& statePath) {
        SetStateFilePath(statePath);
        ResetMachine();
        FreshCalculator();
        StartAutosave();
    }
    // The number the file holds at offset (-1 with no such file).
    double SavedNumber(size_t offset) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (bytes.size() < STATE_FIXED_SIZE) return -1;
        uint64_t u = 0;
        for (int k = 0; k < 8; ++k)
            u |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[offset + k])) << (8 * k);
        return std::bit_cast<double>(u);
    }
    double SavedX() { return SavedNumber(104); }
    double SavedRegister(int k) { return SavedNumber(408 + 8 * k); }
    // The file's identity: every save puts a new file in place.
    ino_t Inode() {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(Autosave, AChangeIsSavedOnceItSettlesAndThenTheTimerStops) {
    Start(path);
    EXPECT_FALSE(HeadlessTimerArmed(AUTOSAVE_TIMER)) << "nothing to save after the start";
    PressKeys("7 ENTER 8 +");
    EXPECT_TRUE(HeadlessTimerArmed(AUTOSAVE_TIMER));
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 0) << "the first tick sees the change; it may not have settled";
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 15);
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    EXPECT_FALSE(HeadlessTimerArmed(AUTOSAVE_TIMER));
}

// The digits of a number being keyed are saved as the number, and keying goes on.
TEST_F(Autosave, ANumberBeingKeyedIsSavedAsEntered) {
    Start(path);
    PressKeys("4 ENTER 1 2 . 5 EEX 2");
    HeadlessAdvance(2 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 1250);
    EXPECT_EQ(calc.entryState, Entering);
    EXPECT_EQ(calc.prefix, PrefixExponent);
    PressKeys("1 +");
    EXPECT_EQ(calc.X, 4 + 12.5e21);
}

TEST_F(Autosave, AnIdleCalculatorWritesNothing) {
    Start(path);
    PressKeys("7 ENTER");
    HeadlessAdvance(3 * AUTOSAVE_PERIOD_MS);
    const ino_t saved = Inode();
    ASSERT_NE(saved, 0u);
    HeadlessAdvance(60000);
    // Keys that change nothing saved: a touch and lift of g twice leaves no prefix.
    PressKeys("g g g g");
    PressKeys("f f f f");
    HeadlessAdvance(60000);
    EXPECT_EQ(Inode(), saved);
    EXPECT_FALSE(HeadlessTimerArmed(AUTOSAVE_TIMER));
}

TEST_F(Autosave, KeysThatKeepComingAreSavedEverySecond) {
    Start(path);
    PressKeys("1 ENTER");
    for (int k = 0; k < 10; ++k) {
        PressKeys("1 +");  // X counts up every 200 ms
        HeadlessAdvance(200);
    }
    // Two seconds of keys: what the file holds is at most a second old.
    EXPECT_GE(SavedX(), 1 + 10 - 5);
}

TEST_F(Autosave, ARunIsSavedOnlyOnceItHasEnded) {
    Start(path);
    PressKeys("5 ENTER");
    {
        MachineAccess access;
        calc.runActive = 1;  // as while a program runs
    }
    HeadlessAdvance(4 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 0);
    EXPECT_TRUE(HeadlessTimerArmed(AUTOSAVE_TIMER)) << "it waits for the end of the run";
    {
        MachineAccess access;
        calc.runActive = 0;
    }
    HeadlessAdvance(2 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 5);
}

// Keys typed just before R/S are saved while the program runs (a kill -9 during a long run then
// loses nothing keyed before it); what the run does is saved once it has ended.
TEST_F(Autosave, KeysBeforeARunAreSavedWhileItRuns) {
    Start(path);
    PressKeys("f R/S 1 + g RDN 001 f R/S");  // counts up until stopped
    PressKeys("7 STO 5 5");
    ScriptTouch(KeyIndexFromToken("R/S"));  // the run goes on: not waited for
    ScriptLift();
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedRegister(5), 7);
    EXPECT_EQ(SavedX(), 5);
    HeadlessAdvance(4 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 5) << "nothing of the run while it goes on";
    EXPECT_TRUE(HeadlessTimerArmed(AUTOSAVE_TIMER)) << "it waits for the end of the run";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LockedX() < 7 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PressKeys("R/S");  // stops it, after line 1 or 2
    ScriptWaitIdle(30000);
    HeadlessAdvance(2 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), LockedX());
    EXPECT_EQ(SavedRegister(5), 7);
    EXPECT_NE(SavedX(), 5) << "the run's own result";
}

// The same for a job: the inputs keyed before a billion-payment AMORT are in the file while it
// computes.
TEST_F(Autosave, KeysBeforeAJobAreSavedWhileItComputes) {
    Start(path);
    PressKeys("0.5 i 100000 PV 599.55 CHS PMT 0 n 9 STO 3 1000000000 f");
    ScriptTouch(KeyIndexFromToken("n"));
    ScriptLift();
    ASSERT_TRUE(BackgroundWorkerAlive());
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedRegister(3), 9);
    EXPECT_EQ(SavedX(), 1000000000);
    EXPECT_EQ(SavedNumber(136), 100000) << "PV";
    ScriptTouch(KeyIndexFromToken("g"));  // stops the job
    WaitForJobToFinish();
    ScriptLift();
    ScriptWaitIdle(30000);
    HeadlessAdvance(2 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), LockedX()) << "the job's result once it has ended";
    EXPECT_NE(SavedX(), 1000000000);
}

TEST_F(Autosave, AStateThatCannotBeSavedShowsInTheTitle) {
    fs::create_directory(dir + "/directory");
    Start(dir + "/directory");
    EXPECT_EQ(WindowTitle(),
              "Velloran: " + dir + "/directory is not a regular file; no state is saved there");
    StopAutosave();

    Start(path);
    EXPECT_EQ(WindowTitle(), "Velloran");
    SetStateWriteLimit(0);  // the disk is full
    PressKeys("3 ENTER");
    HeadlessAdvance(2 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(WindowTitle(),
              "Velloran: the state cannot be saved as " + path + ": No space left on device");
    EXPECT_FALSE(HeadlessTimerArmed(AUTOSAVE_TIMER)) << "tried again after the next change";
    SetStateWriteLimit(-1);
    PressKeys("4 +");
    HeadlessAdvance(2 * AUTOSAVE_PERIOD_MS);
    EXPECT_EQ(SavedX(), 7);
    EXPECT_EQ(WindowTitle(), "Velloran");
}

TEST_F(Autosave, TheSaveAtTheEndWritesOnlyAChangedState) {
    Start(path);
    const ino_t start = Inode();
    EXPECT_TRUE(SaveStateIfChanged());
    EXPECT_EQ(Inode(), start);
    PressKeys("9 ENTER");
    EXPECT_TRUE(SaveStateIfChanged());
    EXPECT_EQ(SavedX(), 9);
}

}  // namespace
