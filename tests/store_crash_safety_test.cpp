// Saves killed at random moments: a child process saves two different states over and over
// and is killed with SIGKILL after a random time, hundreds of times. The state file is always
// one of the two states whole, never a mix or a cut; the temporary files that killed saves
// leave behind never stop the next start, and the next save removes them once they are old,
// and nothing else: the user's files beside the state file stay. The same for the window's kept
// scale; and the program itself killed: a script killed with the state's lock leaves nothing
// in the way of the next, and one ended by SIGTERM at any moment leaves a state that loads. (A
// kill during a run of the terminal face is terminal_tmux_test.sh's.)
#include <fcntl.h>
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
#include "face/window.h"
#include "program/program_memory.h"
#include "store/state_file.h"
#include "tests/run_command.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int KILLS = 300;

// State A: X = 1 and no program; state B: X = 2 and 999 program lines, a file six times longer.
void MakeState(bool b) {
    ResetMachineState();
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
        ClearProgram();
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

// The window's kept scale goes through the same save: killed at any moment it is one setting or
// the other, whole and private, and only the save's own temporary files are left beside it.
TEST_F(CrashSafety, TheWindowScaleKilledAtAnyMomentIsWhole) {
    std::mt19937 random(20270101);
    std::uniform_int_distribution<int> delayUs(0, 5000);
    const std::string settings = path + ".window";
    for (int kill = 0; kill < KILLS / 3; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int scale = 2;; scale = 5 - scale) SaveWindowScale(scale);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const Bytes file = ReadBytes(settings);
        if (file.empty()) continue;  // killed before its first save
        const std::string text(file.begin(), file.end());
        ASSERT_TRUE(text == "scale 2\n" || text == "scale 3\n") << "after kill " << kill;
        struct stat st;
        ASSERT_EQ(stat(settings.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "velloran150" || name == "velloran150.window" ||
                    name.rfind(".velloran-save-", 0) == 0)
            << name;
    }
}

// ---------------------------------------------------------------- the program killed

// Starts the program's batch mode on the state file with the runtime directory given.
pid_t StartBatch(const std::vector<std::string>& args, const std::string& runtime) {
    const pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        alarm(60);
        std::vector<std::string> all = {VELLORAN_BINARY, "--batch"};
        all.insert(all.end(), args.begin(), args.end());
        ExecProgram(std::move(all));
    }
    return child;
}

int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A script killed while it holds the state file's lock leaves nothing in the way: the next one
// runs at once (it does not wait for the dead one), and the dead one's files go.
TEST_F(CrashSafety, AScriptKilledWithTheLockLeavesNothingInTheWay) {
    fs::remove(path);  // a fresh machine: the recorded loop is its whole program
    const std::string runtime = dir + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const pid_t looping = StartBatch({"--state", path, "--max-run", "50", "f", "R/S", "1", "+", "g",
                                      "RDN", "001", "f", "R/S", "R/S"},
                                     runtime);
    for (int wait = 0; wait < 500 && fs::is_empty(runtime); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(fs::is_empty(runtime)) << "the script took the lock";
    // Into the run: a time that has to pass, as nothing shows how far the run has gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(looping, SIGKILL);
    EXPECT_EQ(ExitStatus(looping), -SIGKILL);
    EXPECT_FALSE(fs::is_empty(runtime)) << "a killed holder cannot remove its files";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ExitStatus(StartBatch({"--state", path, "5", "STO", "1"}, runtime)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(fs::is_empty(runtime));
}

// A script ended by SIGTERM at any moment of its run leaves the state file whole: it loads,
// with the program the script recorded.
TEST_F(CrashSafety, AScriptEndedBySignalAtAnyMomentLeavesAWholeState) {
    const std::string runtime = dir + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::vector<std::string> args = {"--state", path, "f", "R/S", "1", "+", "f", "R/S"};
    for (int k = 0; k < 3000; ++k) args.push_back("R/S");
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> delayMs(0, 150);
    int ended = 0;
    for (int round = 0; round < 15; ++round) {
        fs::remove(path);
        const pid_t script = StartBatch(args, runtime);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(script, SIGTERM);
        const int status = ExitStatus(script);
        EXPECT_TRUE(status == -SIGTERM || status == 0) << status;
        if (status == -SIGTERM) ++ended;
        if (!fs::exists(path)) continue;  // ended before it had loaded anything
        SetStateFilePath(path);
        ASSERT_TRUE(ReadStateFile()) << "round " << round;
        EXPECT_TRUE(calc.programLength == 0 || calc.programLength == 2) << calc.programLength;
        EXPECT_FALSE(fs::exists(path + ".bad"));
        EXPECT_TRUE(fs::is_empty(runtime));
    }
    RecordProperty("ended_by_signal", ended);
}

}  // namespace
