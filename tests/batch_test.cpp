// End-to-end runs of `velloran --batch`: the output forms, the JSON state and the usage errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "presentation/keymap.h"
#include "tests/run_command.h"

namespace {

struct RunResult {
    std::string out;
    int status;
};

RunResult RunCommand(const std::string& command);

// A file for a script of its own to each test: ctest runs tests side by side.
std::string InputFileName() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "velloran_batch_" + test->test_suite_name() + "_" + test->name() +
           "_" + std::to_string(getpid()) + ".txt";
}

// Runs the batch binary through the shell with the given arguments (test-controlled text).
RunResult RunVelloran(const std::string& args, const std::string& input = "") {
    std::string command = std::string(VELLORAN_BINARY) + " " + args;
    std::string inputFile;
    if (!input.empty()) {
        inputFile = InputFileName();
        std::ofstream(inputFile, std::ios::binary) << input;
        command += " < " + inputFile;
    } else {
        command += " < /dev/null";
    }
    command += " 2>&1";
    RunResult result = RunCommand(command);
    if (!inputFile.empty()) std::remove(inputFile.c_str());
    return result;
}

// The same with the script written to a pipe, not read from a file.
RunResult RunVelloranPiped(const std::string& args, const std::string& input) {
    std::string inputFile = InputFileName();
    std::ofstream(inputFile, std::ios::binary) << input;
    RunResult result =
        RunCommand("cat " + inputFile + " | " + VELLORAN_BINARY + " " + args + " 2>&1");
    std::remove(inputFile.c_str());
    return result;
}

RunResult RunCommand(const std::string& command) {
    CommandOutput run = RunShellCommand(command);
    return RunResult{run.out, run.status};
}

TEST(Batch, PrintsTheDisplayLine) {
    RunResult r = RunVelloran("--batch 2 ENTER 3 +");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "5.00\n");
    // The number model, ALG and FIX through the driver, as a person would key them.
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // keys                     output
        {"1.000000001 ENTER 1 -",   "0.000000001\n"},
        {"f EEX 2 + 3 '*' 4 ENTER", "20.00\n"},
        {"f 4 123456789.123 ENTER", "123,456,789.1\n"},
        {"12 RCL g . 1234.5 ENTER", "1.234,50\n"},
    };
    // clang-format on
    for (const auto& [keys, out] : cases) {
        SCOPED_TRACE(keys);
        r = RunVelloran(std::string("--batch ") + keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, out);
    }
}

TEST(Batch, PrintsTheExponentAfterABlank) {
    RunResult r = RunVelloran("--batch 1 EEX 10 ENTER 1 +");
    EXPECT_EQ(r.out, "1.000000000 10\n");
}

TEST(Batch, ReadsStandardInputWithComments) {
    RunResult r = RunVelloran("--batch", "# a comment line\n2 ENTER  # two\n3 ×\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "6.00\n");
}

TEST(Batch, TraceShowsEveryToken) {
    RunResult r = RunVelloran("--batch --trace 1 2 +");
    EXPECT_EQ(r.out, "1\n12\n12.00\n");
}

// An unknown token ends the script before it would run, and the script keeps nothing: no state
// file is made, no result printed.
TEST(Batch, UnknownKeyIsAUsageErrorAndKeepsNothing) {
    std::string state =
        testing::TempDir() + "velloran_batch_unknown_" + std::to_string(getpid()) + ".state";
    std::remove(state.c_str());
    RunResult r = RunVelloran("--batch --state " + state + " 360 n 1 2 3 4 PVV");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "velloran: unknown key 'PVV' (token 7); did you mean PV?\n");
    EXPECT_FALSE(std::ifstream(state).good()) << "not even the state save";
}

TEST(Batch, UnknownOptionIsAUsageError) {
    RunResult r = RunVelloran("--batch --colour 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("unknown option '--colour'"), std::string::npos);
}

// The window's scale is checked as strictly as the batch mode's, before any window is opened.
TEST(Batch, WindowScaleMustBeAWholeNumberInRange) {
    for (const char* scale : {"3x", "0", "9", "", "-2"}) {
        SCOPED_TRACE(scale);
        RunResult r = RunVelloran(std::string("--scale '") + scale + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("--scale takes a whole number from 1 to 8"), std::string::npos)
            << r.out;
    }
}

// A long limit for program runs is a long limit: the run ends by itself and is not stopped.
TEST(Batch, LongRunLimitLetsTheRunEnd) {
    for (const char* limit : {"1", "2147483", "3000000", "2147483647"}) {
        SCOPED_TRACE(limit);
        RunResult r =
            RunVelloran(std::string("--batch --max-run ") + limit + " f R/S 1 + f R/S 5 ENTER R/S");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "6.00\n");
    }
}

}  // namespace

namespace {

// The screenshot shows the screen as the window does: turned, display at the top, unless
// --portrait; the information screens' marks can be tapped with tap:X,Y.
TEST(Batch, ScreenshotIsTurnedAsTheWindowShowsIt) {
    std::string turned =
        testing::TempDir() + "velloran_shot_turned_" + std::to_string(getpid()) + ".png";
    std::string portrait =
        testing::TempDir() + "velloran_shot_portrait_" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(RunVelloran("--batch --screenshot " + turned + " 1").status, 0);
    ASSERT_EQ(RunVelloran("--batch --portrait --scale 2 --screenshot " + portrait + " 1").status,
              0);
    Image* shown = ImageFromPng(turned);
    Image* upright = ImageFromPng(portrait);
    ASSERT_TRUE(shown && upright);
    EXPECT_EQ(ImageWidth(shown), 294);
    EXPECT_EQ(ImageHeight(shown), 240);
    EXPECT_EQ(ImageWidth(upright), 480);
    EXPECT_EQ(ImageHeight(upright), 588);
    // Surface pixel (x, y) is shown at (293 - y, x), and doubled in the portrait picture.
    for (auto [x, y] : {std::pair{10, 20}, {40, 200}, {120, 150}, {230, 280}})
        EXPECT_EQ(ImagePixel(shown, 293 - y, x), ImagePixel(upright, 2 * x + 1, 2 * y + 1));
    ImageFree(shown);
    ImageFree(upright);
    std::remove(turned.c_str());
    std::remove(portrait.c_str());
}

TEST(Batch, AScreenshotThatCannotBeWrittenFailsTheScript) {
    RunResult r = RunVelloran("--batch --screenshot " + testing::TempDir() +
                              "velloran_no_such_dir/shot.png 2 ENTER 3 +");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot write the screenshot"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("5.00\n"), std::string::npos) << r.out;  // the rest was done
}

TEST(Batch, TapsAPointOfTheSurface) {
    // g RCL opens the register windows; the hints mark (x 24..39, y 12..27) opens the hints.
    std::string out = RunVelloran("--batch --json g RCL tap:31,20").out;
    EXPECT_NE(out.find("\"screen\": 2"), std::string::npos) << out;
    RunResult outside = RunVelloran("--batch tap:240,10");
    EXPECT_EQ(outside.status, 2);
    EXPECT_EQ(outside.out, "velloran: unknown key 'tap:240,10' (token 1)\n");
}

}  // namespace

namespace {

TEST(Batch, AStateThatCannotBeSavedFailsTheScript) {
    // The directory of the state file is a device: nothing can be written there.
    RunResult r = RunVelloran("--batch --state /dev/null/velloran.state 2 ENTER 3 +");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("5.00\n"), std::string::npos);
    EXPECT_NE(r.out.find("could not be saved"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the command line

TEST(CommandLine, HelpListsEveryOptionAndTheKeyboardMap) {
    RunResult r = RunVelloran("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--batch", "--state FILE", "--scale N", "--portrait", "--json", "--trace", "--value",
          "--strict", "--tap-delay MS", "--max-run SECONDS", "--screenshot FILE.png",
          "--clipboard TEXT", "--keys", "--help", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // Every line of the map: the token, then its keyboard keys.
    const std::string listing = KeyboardMapListing();
    for (size_t start = 0, end; start < listing.size(); start = end + 1) {
        end = listing.find('\n', start);
        std::string line = listing.substr(start, end - start);
        size_t tab = line.find('\t');
        std::string token = line.substr(0, tab), keys = line.substr(tab + 1);
        size_t at = r.out.find("  " + token + " ");
        ASSERT_NE(at, std::string::npos) << token;
        EXPECT_EQ(r.out.substr(r.out.find_first_not_of(' ', at + 2 + token.size()), keys.size()),
                  keys)
            << token;
    }
    EXPECT_EQ(RunVelloran("-h").out, r.out);
    EXPECT_EQ(RunVelloran("--batch --help 1 2").out, r.out);
}

TEST(CommandLine, VersionAndKeysPrintForScripts) {
    RunResult r = RunVelloran("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("velloran ") + VELLORAN_VERSION + "\n");
    r = RunVelloran("--keys");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, KeyboardMapListing());
}

// A value that is missing or wrong names the option and what it needs; nothing runs.
TEST(CommandLine, BadOptionValuesSayWhatTheyNeed) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // arguments                   message
        {"--scale",                    "--scale needs a whole number from 1 to 8 after it (--scale N)"},
        {"--scale=3x",                 "--scale takes a whole number from 1 to 8, not '3x'"},
        {"--state",                    "--state needs a file name after it (--state FILE)"},
        {"--batch --max-run",          "--max-run needs a number of seconds after it"},
        {"--batch --max-run -1 1",     "--max-run takes a number of seconds, not '-1'"},
        {"--batch --tap-delay 1.5 1",  "--tap-delay takes a number of milliseconds, not '1.5'"},
        {"--batch --screenshot= 1",    "--screenshot takes a file name, not ''"},
        {"--batch --json=yes 1",       "--json takes no value"},
        {"--json",                     "--json works only with --batch"},
        {"--batch --terminal 1",       "--terminal cannot be used with --batch"},
        {"--colour",                   "unknown option '--colour'"},
        {"2 ENTER",                    "unknown option '2'; key tokens need --batch"},
        {"-- 2 ENTER",                 "'2' is a key token; key tokens need --batch"},
        {"--batch --json --value 1",   "--json and --value cannot both be printed"},
    };
    // clang-format on
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        RunResult r = RunVelloran(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(std::string("velloran: ") + message), std::string::npos) << r.out;
    }
}

// Options are read wherever they stand among the key tokens, as most command-line programs
// read them; after "--" every argument is a key token.
TEST(CommandLine, OptionsStandAnywhereAmongTheKeys) {
    struct Case {
        const char* args;
        int status;
        const char* out;  // found in the output
    };
    // clang-format off
    const Case cases[] = {
        // arguments                          status  output
        {"--batch 2 ENTER 3 + --value",       0,      "5\n"},
        {"--batch f R/S 1 + f R/S --list",    0,      "001  1\n002  +\n"},
        {"--batch 2 -- --value",              2,      "unknown key '--value'"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = RunVelloran(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
}

TEST(CommandLine, OptionsTakeTheirValueAfterAnEqualsSign) {
    RunResult r = RunVelloran("--batch --max-run=5 --value 2 ENTER 3 +");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "5\n");
}

// ---------------------------------------------------------------- results for scripts

TEST(BatchValue, PrintsXAsAPlainNumber) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // keys                                 X printed
        {"360 n 0.5 i 100000 PV 0 FV PMT",      "-599.5505252"},
        {"12 RCL g . 1234.5 ENTER",             "1234.5"},       // a decimal comma shown
        {"f 4 123456789.123 ENTER",             "123456789.1"},  // grouping shown
        {"f 2 3 1/x",                           "0.3333333333"}, // more digits than shown
        {"1 EEX 20",                            "1e+20"},
        {"1 EEX 5 CHS ENTER",                   "1e-05"},
        {"2 CHS",                               "-2"},
        {"0 CHS",                               "0"},
    };
    // clang-format on
    for (const auto& [keys, value] : cases) {
        SCOPED_TRACE(keys);
        RunResult r = RunVelloran(std::string("--batch --value ") + keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(value) + "\n");
    }
}

TEST(BatchTokens, KeyTokensReadInAnyLetterCase) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // keys                             display
        {"2 enter 3 +",                     "5.00"},
        {"7 sto 1 clx rcl 1",               "7.00"},
        {"1 ENTER 2 'X<>Y'",                "1.00"},
        {"F 4 2 Enter",                     "2.0000"},  // F is the f key
        {"9 G Y^X",                         "3.00"},    // G is g: the square root
        {"10 N 1000 Chs Pv 0 pmt 2000 fv I", "7.18"},   // N and I are n and i
        {"1 ENTER 2 r↓",                    "1.00"},
        {"4 Down:1/X UP",                   "0.25"},
    };
    // clang-format on
    for (const auto& [keys, display] : cases) {
        SCOPED_TRACE(keys);
        RunResult r = RunVelloran(std::string("--batch ") + keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(display) + "\n");
    }
}

TEST(BatchTokens, AnUnknownTokenSuggestsTheNearestKeys) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // token       message after "velloran: "
        {"PVV",        "unknown key 'PVV' (token 2); did you mean PV?"},
        {"ENTRE",      "unknown key 'ENTRE' (token 2); did you mean ENTER?"},
        {"pm",         "unknown key 'pm' (token 2); did you mean PMT or PV?"},
        {"down:STP",   "unknown key 'down:STP' (token 2); did you mean down:STO?"},
        {"hello",      "unknown key 'hello' (token 2)"},
        {"1,5,5",      "unknown key '1,5,5' (token 2)"},
    };
    // clang-format on
    for (const auto& [token, message] : cases) {
        SCOPED_TRACE(token);
        RunResult r = RunVelloran(std::string("--batch 1 '") + token + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, std::string("velloran: ") + message + "\n");
    }
}

// Bytes that are not text are shown escaped and never end the message early.
TEST(BatchTokens, BadBytesAreShownEscaped) {
    using namespace std::string_literals;
    struct Case {
        std::string script;
        std::string shown;
        int number;
    };
    // clang-format off
    const Case cases[] = {
        // script                     token as shown      number
        {"1 ENTER zq\0zq +"s,         "zq\\x00zq",         3},
        {"1 \x1b[2J"s,                "\\x1b[2J",          2},
        {"1 q\\q'q"s,                 "q\\\\q\\'q",        2},
        {"1 \xff\xfe"s,               "\\xff\\xfe",        2},
        {"1 \xc2\x9b" "2J"s,          "\\xc2\\x9b2J",      2},  // the C1 control CSI
        {"1 Σ×q"s,                    "Σ×q",               2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        RunResult r = RunVelloran("--batch", c.script);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "velloran: unknown key '" + c.shown + "' (token " +
                             std::to_string(c.number) + ")\n");
    }
    // A long token is cut in the message, which still ends with its number.
    RunResult r = RunVelloran("--batch", "1 " + std::string(100, 'q'));
    EXPECT_EQ(r.out, "velloran: unknown key '" + std::string(64, 'q') + "...' (token 2)\n");
}

// ---------------------------------------------------------------- reading as the tokens come

std::string Additions(int count) {
    std::string script = "0 ENTER\n";
    for (int k = 0; k < count; ++k) script += "1 +\n";
    return script;
}

TEST(BatchInput, LongScriptsFromAFileAndFromAPipe) {
    const std::string script = "# many blocks of input\n" + Additions(50000) + "ENTER";
    RunResult fromFile = RunVelloran("--batch", script);
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.out, "50,000.00\n");
    RunResult fromPipe = RunVelloranPiped("--batch", script);
    EXPECT_EQ(fromPipe.status, 0);
    EXPECT_EQ(fromPipe.out, "50,000.00\n");
}

// A closed standard input is an empty script, as an empty file is.
TEST(BatchInput, NoStandardInputIsAnEmptyScript) {
    RunResult r = RunCommand(std::string(VELLORAN_BINARY) + " --batch <&- 2>&1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0.00\n");
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Tokens are checked as they are read: a bad one at the end of a long script, from the
// arguments, a file or a pipe, ends it with the usage error, and the state file it began on is
// left byte for byte as it was, with no result printed and no picture written.
TEST(BatchInput, ABadTokenLeavesTheStateFileAsItWas) {
    const std::string state =
        testing::TempDir() + "velloran_batch_bad_token_" + std::to_string(getpid()) + ".state";
    const std::string shot =
        testing::TempDir() + "velloran_batch_bad_token_" + std::to_string(getpid()) + ".png";
    std::remove(state.c_str());
    std::remove(shot.c_str());
    ASSERT_EQ(RunVelloran("--batch --state " + state + " 7 STO 1 f 3").status, 0);
    const std::string before = FileBytes(state);
    ASSERT_FALSE(before.empty());
    const std::string options = "--batch --state " + state + " --screenshot " + shot + " --json";
    struct Case {
        const char* how;
        RunResult result;
    };
    const Case cases[] = {
        {"arguments", RunVelloran(options + " 5 STO + 1 f R/S 1 + f R/S R/S PVV")},
        {"file", RunVelloran(options, Additions(30000) + "5 STO + 1\nPVV\n")},
        {"pipe", RunVelloranPiped(options, Additions(30000) + "5 STO + 1\nPVV\n")},
    };
    const std::string expected[] = {
        "velloran: unknown key 'PVV' (token 12); did you mean PV?\n",
        "velloran: unknown key 'PVV' (token 60007); did you mean PV?\n",
        "velloran: unknown key 'PVV' (token 60007); did you mean PV?\n",
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].how);
        EXPECT_EQ(cases[k].result.status, 2);
        EXPECT_EQ(cases[k].result.out, expected[k]);
        EXPECT_EQ(FileBytes(state), before);
        EXPECT_FALSE(std::ifstream(shot).good());
    }
    // The state is the one the first run saved: R1 still holds 7.
    RunResult after = RunVelloran("--batch --state " + state + " RCL 1");
    EXPECT_EQ(after.out, "7.000\n");
    std::remove(state.c_str());
}

// --trace has printed the display after each token that ran before the bad one.
TEST(BatchInput, TraceShowsTheTokensBeforeABadOne) {
    RunResult r = RunVelloran("--batch --trace 1 2 + PVV 3");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "1\n12\n12.00\nvelloran: unknown key 'PVV' (token 4); did you mean PV?\n");
}

// Tokens that do not run are not checked: those after OFF are counted, those after a stop of
// --strict are not read.
TEST(BatchInput, TokensThatDoNotRunAreNotChecked) {
    RunResult off = RunVelloran("--batch 1 f CLx PVV 2");
    EXPECT_EQ(off.status, 5);
    EXPECT_NE(off.out.find("the 2 tokens after it did not run"), std::string::npos) << off.out;
    RunResult strict = RunVelloran("--batch --strict 0 1/x PVV");
    EXPECT_EQ(strict.status, 4);
    EXPECT_EQ(strict.out.find("PVV"), std::string::npos) << strict.out;
}

// A script that cannot be read is a usage error that names why.
TEST(BatchInput, AnUnreadableScriptIsAUsageError) {
    RunResult r =
        RunCommand(std::string(VELLORAN_BINARY) + " --batch < " + testing::TempDir() + " 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "velloran: cannot read the script: Is a directory\n");
}

// A script that draws nothing reads no font configuration; a screenshot does.
TEST(BatchInput, NoFontIsLoadedUnlessSomethingIsDrawn) {
    const std::string watch = std::string("FC_DEBUG=1024 ") + VELLORAN_BINARY;
    RunResult plain = RunCommand(watch + " --batch 2 ENTER 3 + 2>&1");
    EXPECT_EQ(plain.out, "5.00\n");
    const std::string shot =
        testing::TempDir() + "velloran_batch_fonts_" + std::to_string(getpid()) + ".png";
    RunResult drawn = RunCommand(watch + " --batch --screenshot " + shot + " 2 ENTER 3 + 2>&1");
    EXPECT_NE(drawn.out.find("config"), std::string::npos) << drawn.out;
    std::remove(shot.c_str());
}

}  // namespace
