// Every failure of the financial and calendar functions: the message shown and the state left.
// Each row sets up the machine, keys the failing function, and names what may have changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "machine/machine.h"
#include "tests/engine_fixture.h"

namespace {

// The values a failure must leave alone.
struct Snapshot {
    // Held in the order X, Y, Z, T, LSTx. The lift check in the test below relies on it, since the
    // value one place up the stack is the next index.
    CalcNumber stack[5];
    // In the order n, i, PV, PMT, FV, so index 1 is the rate, which the test takes out of the
    // comparison for the rows that store one.
    CalcNumber financial[5];
    CalcNumber registers[REGISTER_COUNT];
    // The repeat counts of the cash-flow groups, copied from calc.Nj. All four arrays have the
    // same element type, so they lie next to each other and the struct can be compared as one
    // block of bytes.
    CalcNumber counts[REGISTER_COUNT];
};

// Copies the live registers by value, so a snapshot stays as it was while later keys change calc.
// The test takes one on each side of the failing function.
Snapshot Take() {
    Snapshot s;
    // The stack and financial registers are separate members of calc, so they are gathered into
    // local arrays first. The order here must match the one the test indexes by.
    CalcNumber stack[5] = {calc.X, calc.Y, calc.Z, calc.T, calc.LSTx};
    CalcNumber financial[5] = {calc.n, calc.i, calc.PV, calc.PMT, calc.FV};
    std::memcpy(s.stack, stack, sizeof stack);
    std::memcpy(s.financial, financial, sizeof financial);
    // The size comes from the destination, so REGISTER_COUNT alone sets how much is copied.
    std::memcpy(s.registers, calc.registers, sizeof s.registers);
    std::memcpy(s.counts, calc.Nj, sizeof s.counts);
    return s;
}

// What a row expects to differ after the failure. Any value but Unchanged makes the test check X
// against i and excuse those two. LiftedRate adds the check of the shifted stack.
enum Leaves {
    Unchanged,   // nothing stored
    LastRate,    // i and X hold the last rate tried; the rest is unchanged
    LiftedRate,  // the same after a lift of the stack
};

// The split between setup and keys decides what counts as a change, because the first snapshot is
// taken between them. In the row "100 CHS g PV 50 g PMT 31 n" with "f PV", the 31 in n belongs to
// the state before, and the failing NPV must leave it there.
struct ErrorCase {
    const char* setup;    // keys before the failing function
    // Prefixes belong here too: "RCL g PMT" is one operation, so nothing of it may be keyed before
    // the snapshot.
    const char* keys;     // the failing function
    const char* message;  // what the display shows
    Leaves leaves;
};

// clang-format off
const ErrorCase ERROR_CASES[] = {
    // setup                                            keys         message    leaves
    // Time value of money
    {"100 CHS i 10 n 1000 PV 10 CHS PMT 0 FV",          "n",         "Error 5", Unchanged},
    {"100 CHS i 10 n 1000 PV 10 CHS PMT 0 FV",          "PV",        "Error 5", Unchanged},
    {"150 CHS i 10 n 1000 PV 10 CHS PMT 0 FV",          "PMT",       "Error 5", Unchanged},
    {"100 CHS i 10 n 1000 PV 10 CHS PMT 0 FV",          "FV",        "Error 5", Unchanged},
    {"0 i 0 PMT 100 PV 0 FV",                           "n",         "Error 5", Unchanged},
    {"10 i 100 PV 10 CHS PMT 0 FV",                     "n",         "Error 5", Unchanged},  // den = 0
    {"10 i 100 PV 10 PMT 200 FV",                       "n",         "Error 5", Unchanged},  // num/den < 0
    {"0 n 0 i 100 PV 0 FV",                             "PMT",       "Error 5", Unchanged},
    {"0.5 n 10 i 100 PV 0 FV",                          "PMT",       "Error 5", Unchanged},  // N = 0
    {"100 PV 0.99999 n 0 FV",                           "i",         "Error 5", Unchanged},
    {"100 PV 1 EEX 10 n 0 FV",                          "i",         "Error 5", Unchanged},
    {"12 n 0 PV 0 PMT 0 FV",                            "i",         "Error 5", Unchanged},
    {"360 n 1000 PV 0 PMT 1 FV",                        "i",         "Error 5", LastRate},
    {"10 n 100 PV 10 PMT 0 FV",                         "i",         "Error 5", LastRate},
    {"5 n 1 EEX 99",                                    "g n",       "Error 1", Unchanged},
    // Cash flows
    {"2 CHS n 5",                                       "g PMT",     "Error 6", Unchanged},
    {"30 n 5",                                          "g PMT",     "Error 6", Unchanged},
    {"1.5 n 5",                                         "g PMT",     "Error 6", Unchanged},
    {"1 n 2.5",                                         "g FV",      "Error 6", Unchanged},
    {"1 n 0",                                           "g FV",      "Error 6", Unchanged},
    {"1 n 100",                                         "g FV",      "Error 6", Unchanged},
    {"1.5 n 5",                                         "g FV",      "Error 6", Unchanged},
    {"0 n 5",                                           "g FV",      "Error 6", Unchanged},
    {"31 n 5",                                          "g FV",      "Error 6", Unchanged},
    {"1 CHS n",                                         "RCL g PMT", "Error 6", Unchanged},
    {"31 n",                                            "RCL g PMT", "Error 6", Unchanged},
    {"0.5 n",                                           "RCL g PMT", "Error 6", Unchanged},
    {"1 CHS n",                                         "RCL g FV",  "Error 6", Unchanged},
    {"31 n",                                            "RCL g FV",  "Error 6", Unchanged},
    {"2.5 n",                                           "RCL g FV",  "Error 6", Unchanged},
    {"100 CHS g PV 50 g PMT 100 CHS i",                 "f PV",      "Error 5", Unchanged},
    {"100 CHS g PV 50 g PMT 1 CHS n",                   "f PV",      "Error 6", Unchanged},
    {"100 CHS g PV 50 g PMT 31 n",                      "f PV",      "Error 6", Unchanged},
    {"100 CHS g PV 50 g PMT 0.5 n",                     "f PV",      "Error 6", Unchanged},
    {"100 CHS g PV 50 g PMT 1 CHS n",                   "f FV",      "Error 6", Unchanged},
    {"100 CHS g PV 50 g PMT 31 n",                      "f FV",      "Error 6", Unchanged},
    {"100 CHS g PV 50 g PMT 1.5 n",                     "f FV",      "Error 6", Unchanged},
    {"100 g PV 0 g PMT 50 g PMT",                       "f FV",      "Error 7", Unchanged},
    {"1 g PV 3 CHS g PMT 3 g PMT",                      "f FV",      "Error 3", LiftedRate},
    // Amortization
    {"100 CHS i 1000 PV 10 CHS PMT 12",                 "f n",       "Error 5", Unchanged},
    {"1 i 1000 PV 10 CHS PMT 0",                        "f n",       "Error 5", Unchanged},
    {"1 i 1000 PV 10 CHS PMT 2.5",                      "f n",       "Error 5", Unchanged},
    {"1 i 1000 PV 10 CHS PMT 3 CHS",                    "f n",       "Error 5", Unchanged},
    // Bonds
    {"5 PMT 5 i 100 PV 2.302005 ENTER 6.042018",        "f y^x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 13.012018",       "f y^x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 4.282004",        "f y^x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 4.272004",        "f y^x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 3.312010",        "f y^x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 8.302010",        "f y^x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 8.292005",        "f y^x",     "Error 8", Unchanged},
    {"1 CHS PMT 5 i 100 PV 4.282004 ENTER 6.042018",    "f y^x",     "Error 5", Unchanged},
    {"1 CHS PMT 5 i 100 PV 2.302005 ENTER 6.042018",    "f y^x",     "Error 8", Unchanged},  // dates first
    {"5 PMT 5 i 100 PV 2.302005 ENTER 6.042018",        "f 1/x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 4.282004",        "f 1/x",     "Error 8", Unchanged},
    {"5 PMT 5 i 100 PV 4.282004 ENTER 3.312010",        "f 1/x",     "Error 8", Unchanged},
    {"1 CHS PMT 5 i 100 PV 4.282004 ENTER 6.042018",    "f 1/x",     "Error 5", Unchanged},
    {"1 CHS PMT 5 i 100 PV 2.302005 ENTER 6.042018",    "f 1/x",     "Error 5", Unchanged},  // PMT first
    {"5 PMT 5 i 10 CHS PV 4.282004 ENTER 6.042018",    "f 1/x",     "Error 3", Unchanged},
    // Calendar
    {"2.292003 ENTER 30",                               "g CHS",     "Error 8", Unchanged},
    {"6.152003 ENTER 73000",                            "g CHS",     "Error 8", Unchanged},
    {"6.152003 ENTER 73000 CHS",                        "g CHS",     "Error 8", Unchanged},
    {"12.312099 ENTER 1",                               "g CHS",     "Error 8", Unchanged},
    {"1.011901 ENTER 1 CHS",                            "g CHS",     "Error 8", Unchanged},
    {"1.312003 ENTER 2.302003",                         "g EEX",     "Error 8", Unchanged},
    {"1.322003 ENTER 3.312003",                         "g EEX",     "Error 8", Unchanged},
};
// clang-format on

TEST(FinancialErrors, EachFailureShowsItsMessageAndLeavesTheState) {
    for (const ErrorCase& c : ERROR_CASES) {
        // The expectations below do not stop the loop, so a failed one needs the row's keys beside
        // it to be told from the others.
        SCOPED_TRACE(std::string(c.setup) + " | " + c.keys);
        // Every row starts afresh. Otherwise a rate of -100 left by one row would decide how the
        // next one fails.
        ResetMachine();
        FreshCalculator();
        PressKeys(c.setup);
        {
            // The failing key completes the number being keyed before it fails.
            MachineAccess access;
            // Done by hand here so that its effect is already in the first snapshot, and the
            // comparison sees only what the failing function does. The inner scope ends the access
            // before more keys are pressed.
            TerminateEntry(true);
        }
        Snapshot before = Take();
        PressKeys(c.keys);
        EXPECT_EQ(Display(), c.message);
        EXPECT_EQ(calc.entryState, ErrorShown);
        Snapshot after = Take();
        if (c.leaves != Unchanged) {
            // The rate itself is not compared with a number, only required to be the same in both
            // places.
            EXPECT_EQ(calc.X, calc.i);
            // Putting the old i and X back into the second snapshot lets the byte comparison below
            // still cover everything else.
            after.financial[1] = before.financial[1];
            after.stack[0] = before.stack[0];
        }
        if (c.leaves == LiftedRate) {
            // The lift moves each value up one place. A stack of X 1, Y 2, Z 3, T 4 must become Y
            // 1, Z 2, T 3, with the rate in X and the 4 lost.
            EXPECT_EQ(calc.Y, before.stack[0]);
            EXPECT_EQ(calc.Z, before.stack[1]);
            EXPECT_EQ(calc.T, before.stack[2]);
            // Three values from index 1 are Y, Z and T. LSTx at index 4 stays in the comparison,
            // so it must not change even here.
            std::memcpy(after.stack + 1, before.stack + 1, 3 * sizeof(CalcNumber));
        }
        // Compares bytes rather than values, over the stack, the financial registers, the storage
        // registers and the counts at once.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the state changed";
        // The next key release only clears the message.
        CalcNumber shown = calc.X;
        // CLx would normally make X zero. In the row "30 n 5" with "g PMT", X must still be 5
        // after it, as the key is spent on taking the message down.
        PressKeys("CLx");
        EXPECT_EQ(calc.entryState, Complete);
        EXPECT_EQ(calc.X, shown);
    }
}

}  // namespace
