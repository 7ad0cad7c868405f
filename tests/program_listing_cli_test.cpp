// Programs in files from the command line: --load-program for a batch run and for the window,
// --list of a state file and of a batch run, the refusals that change nothing, and the example
// programs run to the results their comments state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;
};

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ListingCli : public ::testing::Test {
protected:
    // A directory of its own: the same tests may run at once in other builds on this machine.
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velloran_listing_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The program with these arguments, this standard input and no window to be had: a start
    // of the window then goes on as a batch run without a state file. The test's own runtime
    // directory keeps a calculator running elsewhere from counting as a first instance.
    Outcome Velloran(const std::vector<std::string>& args, const std::string& input = "") {
        WriteFile(dir_ / "input", input);
        std::string command = "SDL_VIDEODRIVER=none XDG_RUNTIME_DIR=" + Quoted(dir_.string()) +
                              " " + Quoted(VELLORAN_BINARY);
        for (const std::string& arg : args) command += ' ' + Quoted(arg);
        command += " < " + Quoted((dir_ / "input").string());
        command += " 2> " + Quoted((dir_ / "err").string());
        CommandOutput shell = RunShellCommand(command);
        Outcome run;
        run.out = shell.out;
        run.status = shell.status;
        run.err = ReadFile(dir_ / "err");
        return run;
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(ListingCli, ABatchRunLoadsTheProgramBeforeItsFirstKey) {
    WriteFile(dir_ / "add1.txt", "# adds one\n001  1\n002  +\n");
    Outcome run = Velloran({"--batch", "--load-program", Path("add1.txt"), "5", "ENTER", "R/S"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "6.00\n");
    // From standard input; the keys then come from the arguments only.
    run = Velloran({"--batch", "--load-program", "-", "3", "ENTER", "R/S"}, "1\n+\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4.00\n");
    run = Velloran({"--batch", "--load-program", "-", "--list"}, "x≷y\ng ←\nSTO - 1\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "001  x<>y\n002  g x=0\n003  STO − 1\n");
}

TEST_F(ListingCli, ListPrintsTheProgramOfTheStateFileAndOfABatchRun) {
    const std::string state = Path("velloran150");
    Outcome run = Velloran({"--batch", "--state", state, "--list", "f", "R/S", "RCL", "1", "*", "g",
                            "BSP", "g", "RDN", "000", "f", "R/S"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string listing = "001  RCL 1\n002  ×\n003  g x=0\n004  GTO 000\n";
    EXPECT_EQ(run.out, listing);
    const std::string saved = ReadFile(state);
    run = Velloran({"--state", state, "--list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listing);
    EXPECT_EQ(ReadFile(state), saved);  // listed, not written
    // The listing loads back to the same program.
    run = Velloran({"--batch", "--load-program", "-", "--list"}, listing);
    EXPECT_EQ(run.out, listing);
    // No state file yet: no program.
    run = Velloran({"--state", Path("none"), "--list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "none"));
}

TEST_F(ListingCli, ListLeavesADamagedStateFileAlone) {
    WriteFile(dir_ / "damaged", "not a state");
    Outcome run = Velloran({"--state", Path("damaged"), "--list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("does not load"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir_ / "damaged"), "not a state");
    EXPECT_FALSE(fs::exists(dir_ / "damaged.bad"));
}

TEST_F(ListingCli, TheWindowLoadsTheProgramIntoItsStateFile) {
    const std::string state = Path("velloran150");
    WriteFile(dir_ / "p.txt", "RCL 1\n+\n");
    Outcome run = Velloran({"--state", state, "--load-program", Path("p.txt")});
    EXPECT_EQ(run.status, 0) << run.err;
    run = Velloran({"--state", state, "--list"});
    EXPECT_EQ(run.out, "001  RCL 1\n002  +\n");
}

TEST_F(ListingCli, ABadListingIsRefusedAndChangesNothing) {
    const std::string state = Path("velloran150");
    ASSERT_EQ(Velloran({"--batch", "--state", state, "f", "R/S", "7", "f", "R/S"}).status, 0);
    const std::string saved = ReadFile(state);
    std::string tooLong;
    for (int k = 0; k < 1000; ++k) tooLong += "1\n";
    struct BadListing {
        std::string text;
        std::string message;  // after the file's name
    };
    const BadListing cases[] = {
        {"001  1\n002  +\n003  FOO\n", ":3: unknown key 'FOO'"},
        {"# start\n001  1\n003  +\n", ":3: line number 003 is out of order: 002 comes next"},
        {tooLong, ":1000: more than 999 lines: program memory holds no more"},
    };
    for (const BadListing& c : cases) {
        const std::string expected =
            "velloran: " + Path("bad.txt") + c.message + "; the program was not loaded\n";
        SCOPED_TRACE(expected);
        WriteFile(dir_ / "bad.txt", c.text);
        for (bool window : {false, true}) {
            std::vector<std::string> args = {"--state", state, "--load-program", Path("bad.txt")};
            if (!window) args.insert(args.begin(), "--batch");
            Outcome run = Velloran(args);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, expected);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(ReadFile(state), saved);
        }
    }
    Outcome run = Velloran({"--batch", "--state", state, "--load-program", Path("missing.txt")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
    run = Velloran({"--batch", "--load-program", "-", "1"}, "+\n-\nx\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "velloran: standard input:3: unknown key 'x'; the program was not loaded\n");
    EXPECT_EQ(ReadFile(state), saved);
}

struct ExampleRun {
    const char* file;    // in examples/
    const char* keys;    // keyed after the program is loaded
    const char* result;  // the display at the end
};

// clang-format off
const ExampleRun EXAMPLE_RUNS[] = {
    // file                 keys                                            result
    {"loan_balance.txt",    "6 g i 200000 PV 1199.10 CHS PMT 60 R/S",       "-186,108.79"},
    {"series_sum.txt",      "f 9 100 R/S",                                  "1.634983900"},
    {"days_between.txt",    "1.012025 STO 0 3.012025 R/S",                  "59.00"},
    {"days_between.txt",    "1.012025 STO 0 3.012025 R/S 12.252025 R/S",    "358.00"},
    {"savings_table.txt",   "0 PV 6 g i 100 CHS PMT 1 STO 0 R/S",           "1,233.56"},
    {"savings_table.txt",   "0 PV 6 g i 100 CHS PMT 4 STO 0 R/S",           "5,409.78"},
    {"savings_table.txt",   "0 PV 6 g i 100 CHS PMT 5 STO 0 R/S",           "6,977.00"},
};
// clang-format on

// Each example says in its comments how to start it and what it shows; run so, it shows that.
TEST_F(ListingCli, TheExamplesRunToTheirStatedResults) {
    const fs::path examples = VELLORAN_EXAMPLES;
    for (const ExampleRun& c : EXAMPLE_RUNS) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.keys);
        const std::string text = ReadFile(examples / c.file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("# "), 0u) << "no comment line first";
        EXPECT_NE(text.find(c.result), std::string::npos) << "the comments do not state it";
        std::vector<std::string> args = {"--batch", "--load-program", (examples / c.file).string()};
        std::string keys = c.keys;
        for (size_t k = 0; k < keys.size();) {
            size_t end = keys.find(' ', k);
            if (end == std::string::npos) end = keys.size();
            args.push_back(keys.substr(k, end - k));
            k = end + 1;
        }
        Outcome run = Velloran(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.result) + "\n");
    }
    // And each is started by its stated command.
    for (const auto& entry : fs::directory_iterator(examples)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_NE(ReadFile(entry.path()).find("# velloran --batch --load-program examples/" + name),
                  std::string::npos);
    }
}

}  // namespace
