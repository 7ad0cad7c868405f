// Snapshots of the whole machine: one taken before a key and put back gives the same bytes, and
// the machine then goes on exactly as it went on from there the first time (so that nothing a
// later key reads is missing from the snapshot), over random key sequences.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "program/program_memory.h"
#include "store/snapshot.h"
#include "tests/engine_fixture.h"

namespace {

MachineSnapshot Snapshot() {
    MachineAccess access;
    return TakeSnapshot();
}

bool Restore(const MachineSnapshot& snapshot, bool& look) {
    MachineAccess access;
    return RestoreSnapshot(snapshot, look);
}

void Tap(int key) {
    ScriptTouch(key);
    ScriptLift();
    ScriptWaitIdle(30000);
}

int Key(const char* token) { return KeyIndexFromToken(token); }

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

TEST(Snapshot, KeepsEveryFieldAKeyChanges) {
    ResetMachine();
    FreshCalculator();
    PressKeys("f 3 12 ENTER 7 STO 4 g 7 1.5 EEX 3");  // a number being keyed, BEGIN, FIX 3
    const MachineSnapshot keyed = Snapshot();
    const std::string shown = Display();
    PressKeys("CHS 5 + f PV RCL g 5 CLx f x<>y g 8");
    EXPECT_NE(Snapshot(), keyed);
    bool look = true;
    ASSERT_TRUE(Restore(keyed, look));
    EXPECT_FALSE(look);
    EXPECT_EQ(Snapshot(), keyed);
    EXPECT_EQ(Display(), shown);
    // The entry goes on as it was: the exponent takes another digit, BEGIN and R4 are back.
    PressKeys("1 ENTER");
    EXPECT_EQ(calc.X, RoundTo10Digits(1.5e31));
    EXPECT_EQ(calc.registers[4], 7);
    EXPECT_EQ(calc.endMode, 0);
}

TEST(Snapshot, BringsBackTheProgramAndItsLine) {
    ResetMachine();
    FreshCalculator();
    PressKeys("f R/S f RDN RCL 1 + STO 1 g RDN 0 0 1 f R/S");
    const MachineSnapshot program = Snapshot();
    ASSERT_EQ(calc.programLength, 4);
    std::vector<std::u16string> lines;
    for (int line = 0; line <= 4; ++line) lines.push_back(ProgramLineText(line));
    const int at = calc.programLine;
    PressKeys("f R/S SST SST g SST 5 f R/S");
    ASSERT_NE(calc.programLength, 4);
    bool look = true;
    ASSERT_TRUE(Restore(program, look));
    EXPECT_EQ(Snapshot(), program);
    EXPECT_EQ(calc.programLength, 4);
    for (int line = 0; line <= 4; ++line) EXPECT_EQ(ProgramLineText(line), lines[line]);
    EXPECT_EQ(calc.programLine, at);
    // The current line is where the program steps on from.
    PressKeys("f R/S SST");
    EXPECT_EQ(calc.programLine, at == 4 ? 0 : at + 1);
}

TEST(Snapshot, SaysWhenTheFaceMustBeDrawnAnew) {
    ResetMachine();
    FreshCalculator();
    const MachineSnapshot plain = Snapshot();
    PressKeys("12 RCL g f");  // the face turned
    bool look = false;
    ASSERT_TRUE(Restore(plain, look));
    EXPECT_TRUE(look);
    EXPECT_FALSE(Restore(MachineSnapshot(plain.begin(), plain.begin() + 10), look));
    EXPECT_EQ(Snapshot(), plain);
}

// Random sequences: after the whole sequence, the snapshot of a random earlier step is put back
// and the rest of the keys are keyed again; every snapshot on the way equals the first pass's.
TEST(Snapshot, RestoredMachineGoesOnAsBefore) {
    std::mt19937 random(20270101);
    for (int sequence = 0; sequence < 300; ++sequence) {
        ResetMachine();
        FreshCalculator();
        std::vector<int> keys;
        std::vector<MachineSnapshot> states{Snapshot()};
        for (int k = 0; k < 40; ++k) {
            keys.push_back(RandomKey(random));
            Tap(keys.back());
            if (HeadlessCloseRequested()) break;
            states.push_back(Snapshot());
        }
        const size_t from = std::uniform_int_distribution<size_t>(0, keys.size() - 1)(random);
        bool look;
        ASSERT_TRUE(Restore(states[from], look));
        for (size_t k = from; k < keys.size() && k + 1 < states.size(); ++k) {
            Tap(keys[k]);
            ASSERT_EQ(Snapshot(), states[k + 1])
                << "sequence " << sequence << ", key " << k << " (" << KeyToken(keys[k])
                << ") after a restore of step " << from;
        }
    }
}

}  // namespace
