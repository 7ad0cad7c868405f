// What a script can trust from `velloran --batch`: a run that ends on an error fails with the
// error's meaning on standard error, and the JSON state holds the numbers as the calculator
// means them, in the shape docs/state.schema.json describes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/error_meanings.h"
#include "platform/utf.h"
#include "tests/run_command.h"

namespace {

struct BatchRun {
    std::string out;  // standard output
    std::string err;  // standard error
    int status;
};

// A file of the test's own: tests of other builds may run at the same time.
std::string TestFile(const char* kind) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "velloran_" + test->test_suite_name() + "_" + test->name() + "_" +
           std::to_string(getpid()) + kind;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the batch binary with test-controlled arguments, quoted where the shell would read them.
BatchRun Batch(const std::string& args) {
    const std::string err = TestFile(".err");
    CommandOutput run = RunShellCommand(std::string(VELLORAN_BINARY) + " --batch " + args +
                                        " < /dev/null 2> " + err);
    BatchRun result{run.out, ReadFile(err), run.status};
    std::filesystem::remove(err);
    return result;
}

// ---------------------------------------------------------------- a failure is a failure

struct FailureCase {
    const char* script;
    int status;
    const char* out;    // standard output
    const char* err;    // the start of standard error, "" for none
    const char* after;  // its end
};

// clang-format off
const FailureCase FAILURE_CASES[] = {
    // script                                           exit  output       error starts                                   and ends
    {"--value 9 CHS g y^x",                             4,    "",          "velloran: Error 0: improper math (",          ") after 'y^x' (token 4)\n"},
    {"5 ENTER 0 /",                                     4,    "Error 0\n", "velloran: Error 0: improper math (",          ") after '/' (token 4)\n"},
    {"--value 0 n 6.5 g i 300000 PV 0 FV PMT",          4,    "",          "velloran: Error 5: no financial solution (",  ") after 'PMT' (token 10)\n"},
    {"--trace 5 ENTER 0 /",                             4,    "5\n5.00\n0\nError 0\n", "velloran: Error 0: ",  "(token 4)\n"},
    {"1 EEX 99 STO 1 10 STO '*' 1",                     4,    "Error 1\n", "velloran: Error 1: result too large (",       ") after '1' (token 9)\n"},
    {"f R/S 1 g RDN 005 f R/S R/S",                     4,    "Error 4\n", "velloran: Error 4: program memory (",         ") after 'R/S' (token 9)\n"},
    // YTM: a price no yield from -100 to 2000 gives is Error 3, one the search cannot meet in
    // that range Error 5 (as the guide's bond example says).
    {"g 5 4.75 i 6.75 PMT 100 CHS PV 4.282004 ENTER 6.042018 f 1/x", 4, "Error 3\n", "velloran: Error 3: no rate found (", ") after '1/x' (token 14)\n"},
    {"g 5 4.75 i 6.75 PMT 1 EEX 9 PV 4.282004 ENTER 6.042018 f 1/x", 4, "Error 5\n", "velloran: Error 5: no financial solution (", ") after '1/x' (token 15)\n"},
    // The error cleared by the next key: the run ends well.
    {"5 ENTER 0 / 1 +",                                 0,    "5.00\n",    "",                                            ""},
    {"--value 5 ENTER 0 / CLx 7",                       0,    "7\n",       "",                                            ""},
    // The reset's message is asked for, not a failure.
    {"12 RCL g CLx",                                    0,    "Pr Error\n", "",                                           ""},
    // --strict stops at the first error, which is then the one named.
    {"--strict 5 ENTER 0 / 1 + 1 0 0 CHS PV",           4,    "Error 0\n", "velloran: Error 0: improper math (",          ") after '/' (token 4)\n"},
    {"--strict f R/S 0 / f R/S R/S 7",                  4,    "Error 0\n", "velloran: Error 0: ",                         ") after 'R/S' (token 7)\n"},
    {"--strict 12 RCL g CLx 2",                         0,    "0.00\n",    "",                                            ""},
};
// clang-format on

TEST(BatchFailure, ARunEndingOnAnErrorExits4WithTheErrorsMeaning) {
    for (const FailureCase& c : FAILURE_CASES) {
        SCOPED_TRACE(c.script);
        BatchRun run = Batch(c.script);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        const std::string start = c.err, end = c.after;
        if (start.empty()) {
            EXPECT_EQ(run.err, "");
            continue;
        }
        EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
        ASSERT_GE(run.err.size(), end.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

// Every error message the display can show has a meaning, and the user's guide lists each in
// the same words.
TEST(ErrorMeanings, EveryMessageHasTheGuidesMeaning) {
    const std::string guide =
        ReadFile(std::string(VELLORAN_TEST_DATA) + "/../../resources/Velloran.htm");
    ASSERT_FALSE(guide.empty());
    for (const char16_t* shown : {u"Error 0", u"Error 1", u"Error 2", u"Error 3", u"Error 4",
                                  u"Error 5", u"Error 6", u"Error 7", u"Error 8", u"Pr Error"}) {
        const ErrorMeaning* error = ErrorMeaningOf(shown);
        ASSERT_NE(error, nullptr);
        const std::string row = "<tr><td><span class=\"lcd\">" + Utf16ToUtf8(shown) +
                                "</span></td><td>" + error->meaning + ": " + error->causes +
                                "</td></tr>";
        EXPECT_NE(guide.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(ErrorMeaningOf(u"Running"), nullptr);
    EXPECT_EQ(ErrorMeaningOf(u"12.00"), nullptr);
    EXPECT_FALSE(ErrorMeaningOf(u"Pr Error")->failure);
    EXPECT_EQ(ErrorNote(*ErrorMeaningOf(u"Error 7")), "Error 7: no sign change");
}

// The guide's contents reach every section and subsection.
TEST(Guide, TheContentsReachEverySection) {
    const std::string guide =
        ReadFile(std::string(VELLORAN_TEST_DATA) + "/../../resources/Velloran.htm");
    const size_t navEnd = guide.find("</nav>");
    ASSERT_NE(navEnd, std::string::npos);
    const std::string contents = guide.substr(0, navEnd);
    size_t sections = 0;
    for (size_t at = guide.find("<h", navEnd); at != std::string::npos;
         at = guide.find("<h", at + 1)) {
        if (at + 2 >= guide.size() || guide[at + 2] < '2' || guide[at + 2] > '4') continue;
        const size_t id = guide.find(" id=\"", at);
        if (id == std::string::npos || id > guide.find('>', at)) continue;
        const std::string name = guide.substr(id + 5, guide.find('"', id + 5) - id - 5);
        ++sections;
        EXPECT_NE(contents.find("href=\"#" + name + "\""), std::string::npos) << name;
    }
    EXPECT_GT(sections, 25u);
}

// ---------------------------------------------------------------- JSON

// Checks the JSON of a run against the schema and evaluates a Python expression over it (as d).
::testing::AssertionResult JsonHolds(const std::string& json, const std::string& check) {
    const std::string file = TestFile(".json");
    std::ofstream(file, std::ios::binary) << json;
    // Debian's Python, with its python3-jsonschema (tools/deps.sh).
    const std::string command =
        "/usr/bin/python3 -c \"import json, jsonschema, sys; "
        "schema = json.load(open('" VELLORAN_SCHEMA
        "')); "
        "jsonschema.Draft7Validator.check_schema(schema); "
        "d = json.load(open('" +
        file +
        "')); "
        "jsonschema.validate(d, schema); "
        "assert " +
        check + ", repr(d)\" 2>&1";
    CommandOutput run = RunShellCommand(command);
    std::filesystem::remove(file);
    if (run.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << run.out << "\nfor: " << json;
}

struct JsonCase {
    const char* script;
    const char* check;  // a Python expression over the state d
};

// clang-format off
const JsonCase JSON_CASES[] = {
    // script                                                   the state holds
    {"360 n 6.5 g i 300000 PV 0 FV PMT",                        "d['stack']['X'] == -1896.204071 and d['financial']['PMT'] == -1896.204071 and d['error'] is None"},
    {"2 STO 0 3 STO . 9 4 STO 5",                               "d['registers']['R0'] == 2 and d['registers']['R.9'] == 3 and d['registers']['R5'] == 4 and len(d['registers']) == 20"},
    {"100 CHS g PV 30 g PMT 3 g FV 40 g PMT",                   "[g['CF'] for g in d['cashFlows'][:4]] == [-100, 30, 40, 0] and d['cashFlows'][1]['N'] == 3 and d['financial']['n'] == 2"},
    {"5 ENTER 0 /",                                             "d['error']['code'] == 0 and d['error']['message'] == 'Error 0' and d['error']['meaning'] == 'improper math'"},
    {"1 2 3",                                                   "d['stack']['X'] == 123 and d['stack']['entry'] is True and d['stack']['Y'] == 0"},
    {"1 2 3 ENTER",                                             "d['stack']['X'] == 123 and d['stack']['entry'] is False and d['stack']['Y'] == 123"},
    {"7 ENTER 1.5 EEX 3 CHS",                                   "d['stack']['X'] == 0.0015 and d['stack']['entry'] and d['stack']['Y'] == 7"},
    {"f R/S 1 + f R/S",                                         "d['program']['lines'] == ['001:      1', '002:      +'] and d['version'] == 2"},
    {"12 RCL g CLx",                                            "d['error'] is None and d['display']['mantissa'] == 'Pr Error'"},
};
// clang-format on

TEST(BatchJson, TheStateFollowsTheSchema) {
    for (const JsonCase& c : JSON_CASES) {
        SCOPED_TRACE(c.script);
        BatchRun run = Batch(std::string("--json ") + c.script);
        EXPECT_TRUE(JsonHolds(run.out, c.check));
    }
}

// The numbers as the calculator holds them: ten significant digits at most, no binary expansion
// of the double behind them, an exponent only for the very large and the very small.
TEST(BatchJson, NumbersAreTheCalculatorsDecimals) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // keys                                     X printed
        {"360 n 6.5 g i 300000 PV 0 FV PMT",        "-1896.204071"},
        {"3 1/x",                                   "0.3333333333"},
        {"2 1/x",                                   "0.5"},
        {"19401.28 ENTER",                          "19401.28"},
        {"1 EEX 99 ENTER",                          "1e99"},
        {"9.999999999 EEX 99 ENTER 10 '*'",         "9.999999999e99"},
        {"1.5 EEX 12 CHS ENTER",                    "1.5e-12"},
        {"1.5 EEX 7 CHS ENTER",                     "0.00000015"},
        {"1.5 EEX 8 CHS ENTER",                     "1.5e-8"},
        {"123456789 EEX 12 ENTER",                  "123456789000000000000"},
        {"1 EEX 21 ENTER",                          "1e21"},
        {"2 CHS ENTER",                             "-2"},
        {"0 CHS ENTER",                             "0"},
    };
    // clang-format on
    for (const auto& [keys, x] : cases) {
        SCOPED_TRACE(keys);
        BatchRun run = Batch(std::string("--json ") + keys);
        EXPECT_NE(run.out.find(std::string("\"X\": ") + x + ","), std::string::npos) << run.out;
    }
}

}  // namespace

// ---------------------------------------------------------------- numbers as people write them

// The JSON state without its clipboard line.
std::string StateWithoutClipboard(std::string json) {
    const size_t at = json.find(" \"clipboard\": ");
    if (at != std::string::npos) json.erase(at, json.find('\n', at) - at + 1);
    return json;
}

// A number token keys what a paste of the same text keys: the stack, the entry, the display.
TEST(BatchNumbers, ATokenKeysItsNumberAsThePasteDoes) {
    for (const char* number : {"-5", "1e5", "2.5E-3", ".5", "+5", "-.5e+12", "0.50", "-007",
                               "123456789012", "0.000000000001", "1e100", "-0", "1.5e-200"}) {
        SCOPED_TRACE(number);
        BatchRun keyed = Batch(std::string("--json 7 ENTER -- ") + number);
        BatchRun pasted = Batch(std::string("--json --clipboard ") + number + " 7 ENTER RCL g BSP");
        ASSERT_EQ(keyed.status, 0) << keyed.err;
        EXPECT_EQ(StateWithoutClipboard(keyed.out), StateWithoutClipboard(pasted.out));
    }
    // A token that could be an option but reads as a number is a number; the clipboard given
    // stays as it was around a number pasted in.
    BatchRun run = Batch("--value -5 ENTER -2.5e1 x");
    EXPECT_EQ(run.out, "125\n");
    run = Batch("--json --clipboard 42 123456789012");
    EXPECT_NE(run.out.find("\"clipboard\": \"42\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"X\": 123456789000,"), std::string::npos) << run.out;
    // In program mode the line gets the keys of the number the paste would give X.
    run = Batch("--list f R/S 123456789012 -5 f R/S");
    EXPECT_EQ(run.out,
              "001  1\n002  .\n003  2\n004  3\n005  4\n006  5\n007  6\n008  7\n009  8\n010  9\n"
              "011  EEX\n012  1\n013  1\n014  5\n015  CHS\n");
}

// A number copied from a bank or a spreadsheet pastes as the number meant, in batch mode as in
// the window.
TEST(BatchNumbers, AGroupedOrDecoratedNumberPastesAsMeant) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        // clipboard          X
        {"'$1,234.56'",       "1234.56"},
        {"'1 234.56'",        "1234.56"},
        {"'-1,234,567'",      "-1234567"},
        {"\"1'234\"",         "1234"},
        {"'12.5%'",           "12.5"},
        {"'EUR 99.90'",       "99.9"},
        {"3,5",               "3"},
        {"1.5x7",             "1.5"},
    };
    // clang-format on
    for (const auto& [clipboard, x] : cases) {
        SCOPED_TRACE(clipboard);
        BatchRun run = Batch(std::string("--value --clipboard ") + clipboard + " RCL g BSP");
        EXPECT_EQ(run.out, std::string(x) + "\n");
    }
}

struct RefusedCase {
    const char* script;
    const char* message;  // standard error
};

// clang-format off
const RefusedCase REFUSED_CASES[] = {
    // script               message
    {"300,000 PV",          "velloran: unknown key '300,000' (token 1); a number is written without grouping: 300000\n"},
    {"1 -1,234.56",         "velloran: unknown key '-1,234.56' (token 2); a number is written without grouping: -1234.56\n"},
    {"1 \"1'000'000\"",     "velloran: unknown key '1\\'000\\'000' (token 2); a number is written without grouping: 1000000\n"},
    {"3,5",                 "velloran: unknown key '3,5' (token 1); a number is written with a '.' point: 3.5\n"},
    {"9 sqrt",              "velloran: unknown key 'sqrt' (token 2); did you mean g y^x?\n"},
    {"9 SQRT",              "velloran: unknown key 'SQRT' (token 2); did you mean g y^x?\n"},
    {"2 ln",                "velloran: unknown key 'ln' (token 2); did you mean g %T?\n"},
    {"2 =",                 "velloran: unknown key '=' (token 2); did you mean g ENTER?\n"},
    {"1 off",               "velloran: unknown key 'off' (token 2); did you mean f CLx?\n"},
    {"30,00",               "velloran: unknown key '30,00' (token 1); a number is written with a '.' point: 30.00\n"},
    {"1,2345",              "velloran: unknown key '1,2345' (token 1); a number is written with a '.' point: 1.2345\n"},
    {"1,23,456",            "velloran: unknown key '1,23,456' (token 1)\n"},
};
// clang-format on

TEST(BatchNumbers, GroupedNumbersAndAliasesAreRefusedWithTheSpellingMeant) {
    for (const RefusedCase& c : REFUSED_CASES) {
        SCOPED_TRACE(c.script);
        BatchRun run = Batch(c.script);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
}

// An unquoted * reaches the calculator as the names of the files in the folder.
TEST(BatchNumbers, AStarTheShellExpandedSaysSo) {
    const std::string folder = TestFile(".d");
    std::string command = "mkdir -p " + folder + " && cd " + folder + " && touch notes.txt && " +
                          VELLORAN_BINARY + " --batch 2 ENTER 3 * 2>&1";
    CommandOutput run = RunShellCommand(command);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "velloran: unknown key 'notes.txt' (token 4); it names a file here: write * as x "
              "or quote it ('*')\n");
    EXPECT_EQ(Batch("--value 2 ENTER 3 x").out, "6\n");
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------- OFF

TEST(BatchOff, OffWithTokensLeftEndsTheRunWithAMessage) {
    BatchRun run = Batch("--value 1 f CLx 2 3");
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err,
              "velloran: OFF (f CLx, token 3) turned the calculator off; the 2 tokens after it "
              "did not run\n");
    EXPECT_EQ(run.out, "1\n");  // the state as OFF left it
    run = Batch("7 ENTER f CLx");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "7.00\n");
    run = Batch("7 f CLx ENTER");
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.err.find("; the 1 token after it did not run\n"), std::string::npos) << run.err;
}
