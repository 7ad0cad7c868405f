// Saves killed at random moments: a child process saves two different states over and over
// and is killed with SIGKILL after a random time, hundreds of times. The state file is always
// one of the two states whole, never a mix or a cut; the temporary files that killed saves
// leave behind never stop the next start, and the next save removes them once they are old,
// and nothing else: the user's files beside the state file stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/calc_state.h"
#include "program/program_memory.h"
#include "store/state_file.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int KILLS = 300;

// State A: X = 1 and no program; state B: X = 2 and 999 program lines, a file six times longer.
void MakeState(bool b) {
    SetDefaultSettings();
    ClearStack();
    ClearRegisters();
    ClearProgram();
    calc.X = b ? 2 : 1;
    if (b)
        for (int line = 0; line < MAX_PROGRAM_LINES; ++line) AppendProgramKeycode(3000);
}

// Everything beside the state file but the user's own files that the test put there.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name != "velloran150" && name.rfind("velloran150.", 0) != 0)
            names.push_back(entry.path());
    }
    return names;
}

// Files of the user's beside the state file, named like it: no save takes them.
const char* const USER_FILES[] = {"velloran150.backup", "velloran150.window", "velloran150.old123"};

class CrashSafety : public StateDirTest {
protected:
    void SetUp() override {
        StateDirTest::SetUp();
        InitProgramMemory();
        SetStateFilePath(path);
        MakeState(false);
        ASSERT_TRUE(WriteStateFile());
        stateA = ReadBytes(path);
        MakeState(true);
        ASSERT_TRUE(WriteStateFile());
        stateB = ReadBytes(path);
        ASSERT_EQ(stateB.size(), STATE_FIXED_SIZE + 4 * MAX_PROGRAM_LINES);
    }
    void TearDown() override {
        StateDirTest::TearDown();
        ClearProgram();
    }
    Bytes stateA, stateB;
};

TEST_F(CrashSafety, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewStateWhole) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    struct timeval longAgo[2];
    gettimeofday(&longAgo[0], nullptr);
    longAgo[0].tv_sec -= 3600;
    longAgo[1] = longAgo[0];
    for (const char* name : USER_FILES) {
        WriteBytes(dir + "/" + name, Bytes(6, 9));
        ASSERT_EQ(utimes((dir + "/" + name).c_str(), longAgo), 0);
    }
    int sawA = 0, sawB = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The calculator saving as fast as it can, the two states in turn.
            for (bool b = kill % 2;; b = !b) {
                MakeState(b);
                WriteStateFile();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const Bytes file = ReadBytes(path);
        if (file == stateA) {
            ++sawA;
        } else if (file == stateB) {
            ++sawB;
        } else {
            FAIL() << "after kill " << kill << " the file holds " << file.size()
                   << " bytes that are neither state";
        }
    }
    // Both states were caught, so the kills fell on saves of each.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);

    // Whatever the kills left beside the file, the next start loads it.
    const size_t leftovers = Temporaries(dir).size();
    RecordProperty("leftover_temporaries", static_cast<int>(leftovers));
    calc.X = 99;
    LoadState();
    EXPECT_TRUE(calc.X == 1 || calc.X == 2) << calc.X;
    EXPECT_FALSE(fs::exists(path + ".bad"));

    // Once they are a minute old, the next save removes them all.
    struct timeval old[2];
    gettimeofday(&old[0], nullptr);
    old[0].tv_sec -= 120;
    old[1] = old[0];
    for (const std::string& name : Temporaries(dir)) ASSERT_EQ(utimes(name.c_str(), old), 0);
    ASSERT_TRUE(WriteStateFile());
    EXPECT_TRUE(Temporaries(dir).empty());
    for (const char* name : USER_FILES) EXPECT_EQ(ReadBytes(dir + "/" + name), Bytes(6, 9)) << name;
}

}  // namespace
