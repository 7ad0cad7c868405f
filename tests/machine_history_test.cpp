// Undo, redo and the tape, through the machine's entry as every face hands it keys: what one
// step is, the refusal during a job, the number of steps kept, random key sequences taken back
// and put back state by state, and the tape's lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "store/snapshot.h"
#include "tests/engine_fixture.h"

namespace {

MachineSnapshot Snapshot() {
    MachineAccess access;
    return TakeSnapshot();
}

class History : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
        MachineKeepHistory(true, true);
        MachineForgetSteps();
        ClearTape();
    }
    void TearDown() override { MachineKeepHistory(false, false); }
};

int Key(const char* token) { return KeyIndexFromToken(token); }

void Tap(int key) {
    ScriptTouch(key);
    ScriptLift();
    ScriptWaitIdle(30000);
}

TEST_F(History, ANumberGoesBackADigitAtATime) {
    PressKeys("f 2 1 2 3");
    EXPECT_EQ(Display(), "123");
    EXPECT_EQ(MachineUndo(), UndoDone);
    EXPECT_EQ(Display(), "12");
    EXPECT_EQ(MachineUndo(), UndoDone);
    EXPECT_EQ(Display(), "1");
    EXPECT_EQ(MachineRedo(), UndoDone);
    EXPECT_EQ(Display(), "12");
    // Keying goes on from the state put back; a new key drops what redo had.
    PressKeys("5");
    EXPECT_EQ(Display(), "125");
    EXPECT_EQ(MachineRedo(), UndoNone);
}

TEST_F(History, AFunctionWithItsPrefixesIsOneStep) {
    PressKeys("7 ENTER");
    const MachineSnapshot before = Snapshot();
    PressKeys("STO + 1");  // three keys, one operation
    PressKeys("f 4");
    EXPECT_EQ(calc.displayDigits, 4);
    ASSERT_EQ(MachineUndo(), UndoDone);
    EXPECT_EQ(calc.displayDigits, 2);
    ASSERT_EQ(MachineUndo(), UndoDone);
    EXPECT_EQ(Snapshot(), before);
    // A prefix pending is itself taken back as the last key.
    PressKeys("g");
    EXPECT_EQ(calc.prefix, PrefixG);
    ASSERT_EQ(MachineUndo(), UndoDone);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(History, AJobOrARunIsOneStepAndRefusesUndoWhileItGoesOn) {
    PressKeys("f 2 0.5 i 100000 PV 599.55 CHS PMT 0 n");
    const MachineSnapshot loan = Snapshot();
    PressKeys("12 f n");  // AMORT, a background job
    const MachineSnapshot amortized = Snapshot();
    ASSERT_EQ(MachineUndo(), UndoDone);
    EXPECT_NE(Snapshot(), loan);  // the 2 of 12 was its own step
    ASSERT_EQ(MachineUndo(), UndoDone);
    ASSERT_EQ(MachineUndo(), UndoDone);
    EXPECT_EQ(Snapshot(), loan);
    ASSERT_EQ(MachineRedo(), UndoDone);
    ASSERT_EQ(MachineRedo(), UndoDone);
    ASSERT_EQ(MachineRedo(), UndoDone);
    EXPECT_EQ(Snapshot(), amortized);

    // A job that goes on: undo and redo wait for it.
    PressKeys("1 EEX 9");
    ScriptTouch(Key("f"));
    ScriptLift();
    ScriptWaitIdle(30000);
    ScriptTouch(Key("n"));
    ScriptLift();
    ASSERT_TRUE(MachineRunning());
    EXPECT_EQ(MachineUndo(), UndoWhileRunning);
    EXPECT_EQ(MachineRedo(), UndoWhileRunning);
    EXPECT_STREQ(UndoAnswerText(UndoWhileRunning, false), "Undo waits for the run to end");
    MachineStop();
    ScriptWaitIdle(30000);
    EXPECT_EQ(MachineUndo(), UndoDone);  // the stopped job, as one step
    EXPECT_EQ(Display(), "1 09");
}

TEST_F(History, KeepsAThousandSteps) {
    for (int k = 0; k < 1100; ++k) PressKeys("1 +");
    int undone = 0;
    while (MachineUndo() == UndoDone) ++undone;
    EXPECT_EQ(undone, static_cast<int>(UNDO_STEPS));
    EXPECT_EQ(MachineUndo(), UndoNone);
    EXPECT_STREQ(UndoAnswerText(UndoNone, false), "Nothing to undo");
    EXPECT_EQ(MachineRedoSteps(), UNDO_STEPS);
}

// A random key that ends in a short time and keeps the window open: no OFF (f CLx), R/S only as
// P/R (f R/S) or in program mode, AMORT only over a modest count.
int RandomKey(std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, KEY_COUNT - 1);
    for (;;) {
        const int key = pick(random);
        if (key == ENTER_LOWER_INDEX || KeyToken(key).empty()) continue;
        const bool fClass = IsFClass(calc.prefix);
        if (key == Key("CLx") && fClass) continue;
        if (key == Key("R/S") && !fClass && !calc.programMode) continue;
        if (key == Key("n") && fClass && !(calc.X < 200)) continue;
        return key;
    }
}

bool Pending() {
    return calc.prefix != PrefixNone && calc.prefix != PrefixExponent &&
           calc.prefix != PrefixMantissa;
}

// 10^4 random sequences: undo walks back through the state after every completed operation
// that changed something, to the state before the first key, byte for byte; redo walks forward
// to the last. For some, each state undo reaches is also keyed afresh on a new machine, as a
// batch run of the keys up to there would give it. Four tests of 2 500 sequences each, which run
// side by side: each sequence draws its keys from a generator of its own.
constexpr int SEQUENCES = 10000, SEQUENCE_PARTS = 4;

class HistoryRandom : public History, public ::testing::WithParamInterface<int> {};

TEST_P(HistoryRandom, SequencesGoBackAndForthStateByState) {
    const int first = GetParam() * (SEQUENCES / SEQUENCE_PARTS);
    // Every sequence starts from the same machine, whatever the last one left beside the fields
    // ResetMachine sets.
    const MachineSnapshot start = Snapshot();
    const auto Start = [&] {
        ResetMachine();
        FreshCalculator();
        MachineAccess access;
        bool look;
        RestoreSnapshot(start, look);
    };
    for (int sequence = first; sequence < first + SEQUENCES / SEQUENCE_PARTS; ++sequence) {
        std::seed_seq seed{24, sequence};
        std::mt19937 random(seed);
        Start();
        MachineForgetSteps();
        const int length = std::uniform_int_distribution<int>(1, 24)(random);
        std::vector<int> keys;
        std::vector<MachineSnapshot> steps{Snapshot()};  // after each operation that changed it
        std::vector<size_t> keyed{0};                    // the keys that lead to each of them
        for (int k = 0; k < length; ++k) {
            keys.push_back(RandomKey(random));
            Tap(keys.back());
            MachineFinishHold();  // a text the display holds for a moment has gone
            if (HeadlessCloseRequested()) break;
            if (Pending()) continue;
            MachineSnapshot now = Snapshot();
            if (now == steps.back()) continue;
            steps.push_back(std::move(now));
            keyed.push_back(keys.size());
        }
        if (HeadlessCloseRequested()) continue;
        // A prefix left pending is taken back first, and put back last.
        const MachineSnapshot last = Snapshot();
        const bool halfKeyed = Pending() && last != steps.back();
        if (halfKeyed) {
            ASSERT_EQ(MachineUndo(), UndoDone);
        }
        ASSERT_EQ(Snapshot(), steps.back()) << "sequence " << sequence;
        for (size_t s = steps.size() - 1; s > 0; --s) {
            ASSERT_EQ(MachineUndo(), UndoDone) << "sequence " << sequence << " step " << s;
            ASSERT_EQ(Snapshot(), steps[s - 1]) << "sequence " << sequence << " step " << s;
        }
        ASSERT_EQ(MachineUndo(), UndoNone) << "sequence " << sequence << ": " << [&] {
            std::string text;
            for (int key : keys) text += KeyToken(key) + " ";
            return text;
        }();
        for (size_t s = 1; s < steps.size(); ++s) {
            ASSERT_EQ(MachineRedo(), UndoDone) << "sequence " << sequence << " step " << s;
            ASSERT_EQ(Snapshot(), steps[s]) << "sequence " << sequence << " step " << s;
        }
        if (halfKeyed) {
            ASSERT_EQ(MachineRedo(), UndoDone);
            ASSERT_EQ(Snapshot(), last);
        }
        ASSERT_EQ(MachineRedo(), UndoNone) << "sequence " << sequence;
        if (sequence % 250 != 0) continue;
        for (size_t s = 0; s < steps.size(); ++s) {
            Start();
            for (size_t k = 0; k < keyed[s]; ++k) Tap(keys[k]);
            MachineFinishHold();
            ASSERT_EQ(Snapshot(), steps[s]) << "sequence " << sequence << " keyed afresh to " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSequences, HistoryRandom, ::testing::Range(0, SEQUENCE_PARTS));

TEST_F(History, TapeLinesAsTheFaceLabelsTheKeys) {
    PressKeys("f 2 360 n 6.5 g i 300000 PV 0 FV PMT 2 ENTER 0 / CLx 5 STO 1");
    const std::vector<std::string> expected = {
        "f 2",
        "360 n",
        "6.5 g 12\u00f7 \u2192 0.54",
        "300,000 PV",
        "0 FV",
        "PMT \u2192 -1,896.20",
        "2 ENTER",
        "0 \u00f7 \u2192 Error 0: improper math",
        "5 STO 1",
    };
    EXPECT_EQ(TapeLines(), expected);
    EXPECT_EQ(TapeLinesOfThisRun(), expected);
    EXPECT_EQ(TapeText().substr(0, 11), "f 2\n360 n\n6");
    ClearTape();
    EXPECT_TRUE(TapeLines().empty());
}

TEST_F(History, TapeWritesAJobOrARunAsOneLineWithItsResult) {
    PressKeys("f 2 0.5 i 100000 PV 599.55 CHS PMT 0 n");
    ClearTape();
    PressKeys("12 f n");
    PressKeys("f R/S f RDN 2 ENTER 3 + f R/S RCL 1 R/S");
    const std::vector<std::string> lines = TapeLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "12 f AMORT \u2192 -5,966.60");
    EXPECT_EQ(lines.back(), "R/S \u2192 5.00");
    // Undo and redo are on the tape too.
    MachineUndo();
    EXPECT_EQ(TapeLines().back(), "undo \u2192 0.00");
}

}  // namespace
