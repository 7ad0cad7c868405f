// Programs through `velloran --batch`: the runs of a script, a tap during a pause, the listing in
// the JSON state, and a program kept in a state file between two scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/run_command.h"

namespace {

struct BatchRun {
    std::string out;
    int status;
};

// Runs the batch binary through the shell with test-controlled arguments (quoted where the shell
// would read them); standard error goes with the output.
BatchRun Velloran(const std::string& args) {
    std::string command = std::string(VELLORAN_BINARY) + " --batch " + args + " < /dev/null 2>&1";
    CommandOutput run = RunShellCommand(command);
    return BatchRun{run.out, run.status};
}

struct ScriptCase {
    const char* script;
    const char* out;
    int status;  // 4 for a run that ends on an error message
};

// clang-format off
const ScriptCase SCRIPT_CASES[] = {
    // script                                             output        exit
    {"f R/S 1 + f R/S 5 ENTER R/S",                       "6.00\n",     0},
    {"f R/S g 'x<>y' + f R/S 3 ENTER 5 R/S",              "5.00\n",     0},  // the test fails: + skipped
    {"f R/S g 'x<>y' + f R/S 5 ENTER 3 R/S",              "8.00\n",     0},
    {"f R/S 1 g RDN 005 f R/S R/S",                       "Error 4\n",  4},
    {"f R/S 1 g R/S 2 + f R/S R/S",                       "3.00\n",     0},  // PSE resumes
    {"f R/S 1 g R/S 2 + f R/S R/S down:CLx up",           "1.00\n",     0},  // a tap in the pause stops
    {"f R/S 1 2 3 4 5 6 f R/S 9 g RDN 007",               "Error 4\n",  4},
};
// clang-format on

TEST(ProgramBatch, ScriptsRunTheirPrograms) {
    for (const ScriptCase& c : SCRIPT_CASES) {
        SCOPED_TRACE(c.script);
        BatchRun run = Velloran(c.script);
        EXPECT_EQ(run.status, c.status);
        // A run ending on an error says so first, on standard error.
        const std::string said = c.status ? "velloran: Error 4: program memory (" : "";
        EXPECT_EQ(run.out.substr(0, said.size()), said) << run.out;
        EXPECT_TRUE(run.out.ends_with(c.out)) << run.out;
        if (!c.status) {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

struct LimitCase {
    const char* script;
    int status;
    const char* shows;  // a part of the output
};

// clang-format off
const LimitCase LIMIT_CASES[] = {
    // script                                                        exit  output shows
    {"--max-run 1 f R/S 1 + g RDN 001 f R/S R/S",                    3,    "the limit of 1 s and was stopped\n"},
    {"--max-run 1 f R/S 1 + g R/S g RDN 001 f R/S R/S",              3,    "was stopped"},  // pauses count too
    {"--max-run 3000000 f R/S 1 + f R/S 5 ENTER R/S",                0,    "6.00\n"},      // about 35 days
    {"--max-run 1 0.5 i 100000 PV 599.55 CHS PMT 1 EEX 9 f n",      3,    "was stopped"},  // a job
    {"--max-run 1 50000 PV 8000 FV 1 EEX 9 n 1 EEX 9 f %T",          3,    "1,000,000,000.\n"},
    // An AMORT that a program line started ends at a quick tap, long before the limit.
    {"--max-run 30 f R/S 1 EEX 31 f n f R/S R/S down:CLx up",          0,    "0.00\n"},
};
// clang-format on

// A run that goes on past --max-run is stopped as a tap stops it: the driver says so on standard
// error and exits 3; a run that ends in time is not touched, however long the limit.
TEST(ProgramBatch, ARunPastTheLimitIsStopped) {
    for (const LimitCase& c : LIMIT_CASES) {
        SCOPED_TRACE(c.script);
        BatchRun run = Velloran(c.script);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
        if (c.status == 0) {
            EXPECT_EQ(run.out.find("stopped"), std::string::npos) << run.out;
        }
    }
}

TEST(ProgramBatch, ARunStopLineStopsAndTheNextRunGoesOn) {
    BatchRun run = Velloran("--trace f R/S 1 + R/S 2 + f R/S 10 ENTER R/S R/S");
    std::string tail = run.out.substr(run.out.size() - std::string("11.00\n13.00\n").size());
    EXPECT_EQ(tail, "11.00\n13.00\n") << run.out;
}

TEST(ProgramBatch, JsonListsTheProgram) {
    BatchRun run = Velloran("--json f R/S 1 + g RDN 001 STO . 5");
    EXPECT_NE(run.out.find("\"current\": \"004:    STO  .5\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"lines\": [\"001:      1\", \"002:      +\", \"003:    GTO  001\", "
                           "\"004:    STO  .5\"]"),
              std::string::npos)
        << run.out;
}

TEST(ProgramBatch, AStateFileCarriesTheProgramToTheNextScript) {
    std::string state =
        testing::TempDir() + "velloran_program_batch_" + std::to_string(getpid()) + ".state";
    std::filesystem::remove(state);
    ASSERT_EQ(Velloran("--state " + state + " f R/S 1 + f R/S 5 ENTER").status, 0);
    EXPECT_EQ(std::filesystem::file_size(state), 656u + 8u);
    BatchRun run = Velloran("--state " + state + " R/S");
    EXPECT_EQ(run.out, "6.00\n");
    std::filesystem::remove(state);
}

}  // namespace
