// The looks a script takes right after a key: the error shown and whether a run goes on. After a
// key that left nothing running they are answered without the guard, so every change of the
// machine between the key and the look, through the entry or by the worker, must still be seen.
#include <gtest/gtest.h>

#include <string>

#include "engine/calc_state.h"
#include "engine/error_meanings.h"
#include "engine/text.h"
#include "face/scripted_input.h"
#include "machine/machine.h"
#include "tests/engine_fixture.h"

namespace {

class ScriptLooks : public EngineTest {};

int FailureCode() {
    const ErrorMeaning* error = ScriptFailureShown();
    return error ? error->code : -1;
}

TEST_F(ScriptLooks, TheErrorAKeyLeavesIsSeenAndItsClearingToo) {
    struct Case {
        const char* keys;
        int code;  // -1: no failure shown
    };
    const Case cases[] = {
        {"1 ENTER 0 /", 0},           // shown by the key itself
        {"1 ENTER 0 / CLx", -1},      // cleared by the next key
        {"10 n 100 PV 100 FV i", 5},  // shown by a job the key gave the worker
        {"10 n 100 PV 100 FV i 1", -1},
        {"2 ENTER 3 +", -1},
    };
    for (const Case& c : cases) {
        ResetMachine();
        PressKeys(c.keys);
        EXPECT_TRUE(ScriptWaitIdle(30000)) << c.keys;
        EXPECT_EQ(FailureCode(), c.code) << c.keys;
    }
}

// A change of the machine made between the key and the look, outside any key, is seen.
TEST_F(ScriptLooks, AChangeAfterTheKeyIsSeen) {
    PressKeys("1 ENTER 0 /");
    ASSERT_EQ(FailureCode(), 0);
    {
        MachineAccess access;
        ShowX();
        FinishOperation(LiftEnabled);
    }
    EXPECT_EQ(FailureCode(), -1);
    EXPECT_EQ(ScriptDisplayText(), "0.00");

    PressKeys("2 ENTER 3 +");
    ASSERT_EQ(FailureCode(), -1);
    {
        MachineAccess access;
        ShowStatus(StatusError0, true);
    }
    EXPECT_EQ(FailureCode(), 0);
}

}  // namespace
