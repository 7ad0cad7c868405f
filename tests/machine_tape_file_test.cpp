// The tape beside the state file: saved with the state by the continuous save (so a kill -9
// loses no more of it than of the state), read back at the next start, carried from one batch
// run to the next, and a damaged tape file set aside without touching the state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "machine/autosave.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "store/state_file.h"
#include "store/tape_file.h"
#include "tests/engine_fixture.h"
#include "tests/run_command.h"
#include "tests/state_dir_fixture.h"

namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class TapeFile : public StateDirTest {
protected:
    void SetUp() override {
        StateDirTest::SetUp();
        tape = path + ".tape";
    }
    void TearDown() override {
        StopAutosave();
        MachineKeepHistory(false, false);
        ClearTape();
        StateDirTest::TearDown();
    }
    void Start() {
        SetStateFilePath(path);
        ResetMachine();
        MachineKeepHistory(false, true);
        FreshCalculator();
        {
            MachineAccess access;
            LoadTape();
        }
        StartAutosave();
    }
    // Batch mode on the state file (test-controlled arguments), standard output and status.
    CommandOutput Batch(const std::string& args) {
        return RunShellCommand(std::string(VELLORAN_BINARY) + " --batch --state " + path + " " +
                               args + " < /dev/null 2>/dev/null");
    }
    std::string tape;
};

TEST_F(TapeFile, SavedWithTheStateAndReadAtTheNextStart) {
    Start();
    PressKeys("f 2 2 ENTER 3 +");
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    HeadlessAdvance(AUTOSAVE_PERIOD_MS);
    // On the disk within a second, as the state is: what a kill -9 now would leave.
    EXPECT_EQ(Text(ReadBytes(tape)), "velloran tape 1\nf 2\n2 ENTER\n3 + \u2192 5.00\n");
    struct stat st;
    ASSERT_EQ(stat(tape.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ClearTape();
    Start();
    EXPECT_EQ(TapeLines(), (std::vector<std::string>{"f 2", "2 ENTER", "3 + \u2192 5.00"}));
    EXPECT_TRUE(TapeLinesOfThisRun().empty());
}

TEST_F(TapeFile, BatchRunsAddToTheTapeAndPrintTheirOwn) {
    ASSERT_EQ(Batch("7 ENTER").status, 0);
    CommandOutput second = Batch("--tape 2 \\*");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "2 \u00d7 \u2192 14.00\n");
    EXPECT_EQ(Text(ReadBytes(tape)), "velloran tape 1\n7 ENTER\n2 \u00d7 \u2192 14.00\n");
}

TEST_F(TapeFile, ADamagedTapeIsSetAsideAndTheStateStillLoads) {
    ASSERT_EQ(Batch("5 ENTER").status, 0);
    const std::vector<Bytes> damaged = {
        {'n', 'o', 't', ' ', 'a', ' ', 't', 'a', 'p', 'e', '\n'},
        {'v', 'e', 'l', 'l', 'o', 'r', 'a', 'n', ' ', 't', 'a', 'p', 'e', ' ', '1', '\n', 0xFF,
         '\n'},
        {},
    };
    for (size_t k = 0; k < damaged.size(); ++k) {
        WriteBytes(tape, damaged[k]);
        const Bytes state = ReadBytes(path);
        CommandOutput run = Batch("--value 0 +");
        EXPECT_EQ(run.out, "5\n") << "the state loads beside damaged tape " << k;
        const std::string aside = tape + ".bad" + (k ? "." + std::to_string(k) : "");
        EXPECT_EQ(ReadBytes(aside), damaged[k]) << aside;
        EXPECT_EQ(Text(ReadBytes(tape)), "velloran tape 1\n0 + \u2192 5.00\n");
        EXPECT_EQ(ReadBytes(path).size(), state.size());
    }
}

TEST_F(TapeFile, NoStateFileNoTapeFile) {
    SetStateFilePath("");
    EXPECT_EQ(TapeFilePath(), "");
    EXPECT_FALSE(WriteTapeFile({"1 ENTER"}));
    EXPECT_TRUE(ReadTapeFile(10).empty());
}

}  // namespace
