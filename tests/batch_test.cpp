// End-to-end runs of `velloran --batch`: the output forms, the JSON state and the usage errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace {

struct RunResult {
    std::string out;
    int status;
};

// Runs the batch binary through the shell with the given arguments (test-controlled text).
RunResult RunVelloran(const std::string& args, const std::string& input = "") {
    std::string command = std::string(VELLORAN_BINARY) + " " + args;
    std::string inputFile;
    if (!input.empty()) {
        inputFile = testing::TempDir() + "velloran_batch_input.txt";
        std::ofstream(inputFile) << input;
        command += " < " + inputFile;
    } else {
        command += " < /dev/null";
    }
    command += " 2>&1";
    RunResult result{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t count;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), count);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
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
        {"5 ENTER 0 /",             "Error 0\n"},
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

TEST(Batch, UnknownKeyIsAUsageErrorAndRunsNothing) {
    std::string state = testing::TempDir() + "velloran_batch_unknown.state";
    std::remove(state.c_str());
    RunResult r = RunVelloran("--batch --state " + state + " 360 n 1 2 3 4 PVV");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "velloran: unknown key 'PVV' (token 7)\n");
    EXPECT_FALSE(std::ifstream(state).good()) << "nothing may run, not even the state save";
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

TEST(Batch, JsonIsValidAndHoldsTheState) {
    RunResult r = RunVelloran("--batch --json 360 n");
    ASSERT_EQ(r.status, 0);
    std::string file = testing::TempDir() + "velloran_batch.json";
    std::ofstream(file) << r.out;
    std::string check = "python3 -c \"import json,sys; d=json.load(open('" + file +
                        "')); assert d['financial']['n']==360; assert d['stack']['X']==360; "
                        "assert len(d['registers'])==31 and len(d['Nj'])==31; "
                        "assert d['display']['mantissa']=='360.00'; "
                        "assert d['settings']['displayDigits']==2; "
                        "assert d['program']['lines']==[]\"";
    EXPECT_EQ(std::system(check.c_str()), 0) << r.out;
}

TEST(Batch, JsonNumbersReadBackToTheSameDouble) {
    // X is printed as the shortest text that reads back to the very double held: 0.5 exactly,
    // and the number model's 1/3, which is one unit above the double nearest 0.3333333333.
    RunResult r = RunVelloran("--batch --json 2 1/x");
    EXPECT_NE(r.out.find("\"X\": 0.5,"), std::string::npos) << r.out;
    r = RunVelloran("--batch --json 3 1/x");
    EXPECT_NE(r.out.find("\"X\": 0.33333333330000003,"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The screenshot shows the screen as the window does: turned, display at the top, unless
// --portrait; the information screens' marks can be tapped with tap:X,Y.
TEST(Batch, ScreenshotIsTurnedAsTheWindowShowsIt) {
    std::string turned = testing::TempDir() + "velloran_shot_turned.png";
    std::string portrait = testing::TempDir() + "velloran_shot_portrait.png";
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
