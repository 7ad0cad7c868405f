// The batch script reader: tokens across the blocks it reads, comments, the case-free key names
// and the escaping of bad bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/key_names.h"
#include "engine/keys.h"
#include "face/script_tokens.h"
#include "platform/utf.h"

namespace {

using namespace std::string_literals;

// The source is passed by value, so its counters advance in the copy and the caller's object shows
// none of the reading. A test that looks at source.tokens or source.failed afterwards has to run
// the loop on its own object.
std::vector<std::string> AllTokens(ScriptSource source) {
    std::vector<std::string> tokens;
    std::string token;
    while (NextScriptToken(source, token)) tokens.push_back(token);
    return tokens;
}

TEST(ScriptTokens, ArgumentsEndTheirCommentsAndKeepEveryByte) {
    ScriptSource source;
    // The s suffix gives a string of three bytes. Built from a plain literal it would end at the
    // NUL and hold only "a".
    const std::string withNul = "a\0b"s;
    // The first comment ends with its argument, so the 2 of the next one is still read. There the
    // # needs no blank before it: "3#4" gives 3, and the newline ends the comment, so 5 follows.
    // The empty argument gives no token.
    source.arguments = {"1 # the rest of this argument", "2\t3#4\n5", withNul, ""};
    EXPECT_EQ(AllTokens(source), (std::vector<std::string>{"1", "2", "3", "5", withNul}));
}

// A descriptor is read in blocks of 64 KiB: a token across the edge comes whole.
TEST(ScriptTokens, ATokenAcrossTwoBlocksComesWhole) {
    std::FILE* input = std::tmpfile();
    ASSERT_TRUE(input);
    const std::string text = std::string(65533, ' ') + "12345 + # comment 9\n6";
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), input), text.size());
    std::fflush(input);
    ASSERT_EQ(lseek(fileno(input), 0, SEEK_SET), 0);
    ScriptSource source;
    source.fd = fileno(input);
    std::string token;
    std::vector<std::string> tokens;
    while (NextScriptToken(source, token)) tokens.push_back(token);
    EXPECT_EQ(tokens, (std::vector<std::string>{"12345", "+", "6"}));
    EXPECT_EQ(source.tokens, 3u);
    EXPECT_FALSE(source.failed);
    std::fclose(input);
}

// Every key token reads back in any letter case, and no two tokens are the same but for case.
TEST(ScriptTokens, KeyTokensInAnyCaseNameOneKeyEach) {
    for (int index = 0; index < KEY_COUNT; ++index) {
        const std::string token = KeyToken(index);
        if (token.empty()) continue;
        std::string lower = token, upper = token;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(ScriptKeyIndex(token), index) << token;
        EXPECT_EQ(ScriptKeyIndex(lower), index) << lower;
        EXPECT_EQ(ScriptKeyIndex(upper), index) << upper;
    }
    EXPECT_EQ(ScriptKeyIndex("÷"), KeyIndexFromToken("/"));
    EXPECT_EQ(ScriptKeyIndex("r↓"), KeyIndexFromToken("RDN"));
    for (const char* none : {"", "PVV", "xx", "ENTER ", "\xff"})
        EXPECT_EQ(ScriptKeyIndex(none), -1);
    // The names that keep clear of the shell and the face's y^x.
    EXPECT_EQ(ScriptKeyIndex("x"), KeyIndexFromToken("*"));
    EXPECT_EQ(ScriptKeyIndex("X"), KeyIndexFromToken("*"));
    EXPECT_EQ(ScriptKeyIndex("^"), KeyIndexFromToken("y^x"));
    EXPECT_EQ(ScriptKeyIndex("Swap"), KeyIndexFromToken("x<>y"));
}

TEST(ScriptTokens, StepsOfTheOtherTokens) {
    ScriptStep step;
    ASSERT_TRUE(ReadScriptToken("UP", step));
    EXPECT_EQ(step.action, ScriptAction::Lift);
    ASSERT_TRUE(ReadScriptToken("down:clx", step));
    EXPECT_EQ(step.action, ScriptAction::Touch);
    EXPECT_EQ(step.key, KeyIndexFromToken("CLx"));
    ASSERT_TRUE(ReadScriptToken("tap:239,293", step));
    EXPECT_EQ(step.action, ScriptAction::TapPoint);
    EXPECT_EQ(step.x, 239);
    EXPECT_EQ(step.y, 293);
    ASSERT_TRUE(ReadScriptToken("TAP:1,1", step));  // in capitals as well
    EXPECT_EQ(step.action, ScriptAction::TapPoint);
    EXPECT_EQ(step.x, 1);
    EXPECT_EQ(step.y, 1);
    ASSERT_TRUE(ReadScriptToken("DOWN:CLX", step));
    EXPECT_EQ(step.action, ScriptAction::Touch);
    EXPECT_EQ(step.key, KeyIndexFromToken("CLx"));
    ASSERT_TRUE(ReadScriptToken("0.25", step));
    EXPECT_EQ(step.action, ScriptAction::Number);
    for (const char* number :
         {"-5", "1e5", "2.5E-3", "+.5", "5.e2", "12345678901", "1234567890.1"}) {
        ASSERT_TRUE(ReadScriptToken(number, step)) << number;
        EXPECT_EQ(step.action, ScriptAction::NumberText) << number;
    }
    for (const char* bad : {"tap:240,1", "tap:1", "tap:-1,2", "down:", "down:up", "1.2.3", "1e",
                            "-+5", "e5", "--5", "1e5.5", "1d5", "5-", "upx", "UPPER", "up:"})
        EXPECT_FALSE(ReadScriptToken(bad, step)) << bad;
}

// A number's keys are the keys its paste would press; the paste's own way is left for the
// numbers the keys cannot type, except in program mode, which keys the number the paste gives.
TEST(ScriptTokens, NumbersAreKeyedAsTheirPasteKeysThem) {
    // clang-format off
    const std::tuple<const char*, bool, const char*> cases[] = {
        // token              program mode  keys, or "" for the paste
        {"-5",                false,        "5 CHS"},
        {"1e5",               false,        "1 EEX 5"},
        {"2.5E-3",            false,        "2 . 5 EEX 3 CHS"},
        {"-.5e+12",           false,        "0 . 5 CHS EEX 1 2"},
        {"007",               false,        "7"},
        {"12345678901",       false,        ""},
        {"1e100",             false,        ""},
        {"-0",                false,        ""},
        {"12345678901",       true,         "1 . 2 3 4 5 6 7 8 9 EEX 1 0"},
        {"-1e100",            true,         "9 . 9 9 9 9 9 9 9 9 9 CHS EEX 9 9"},
        {"-0",                true,         "0"},
        {"1.5e-200",          true,         "0"},
    };
    // clang-format on
    for (const auto& [token, programMode, expected] : cases) {
        SCOPED_TRACE(token);
        std::vector<int> keys;
        const bool keyed = NumberTokenKeys(token, programMode, keys);
        EXPECT_EQ(keyed, *expected != 0);
        std::string names;
        for (int key : keys) names += (names.empty() ? "" : " ") + KeyToken(key);
        EXPECT_EQ(names, expected);
    }
}

TEST(ScriptTokens, BytesThatAreNoTextAreEscaped) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        // text                   shown
        {"PV",                    "PV"},
        {"a\0b"s,                 "a\\x00b"},
        {"\x1b[31m",              "\\x1b[31m"},
        {"\x7f\t\n",              "\\x7f\\x09\\x0a"},
        {"back\\slash 'q'",       "back\\\\slash \\'q\\'"},
        {"Σ+ ÷ R↓",               "Σ+ ÷ R↓"},           // UTF-8 stays
        {"\xc2\x85\xc2\x9b",      "\\xc2\\x85\\xc2\\x9b"},  // C1 controls
        {"\xe2\x82",              "\\xe2\\x82"},        // cut short
        {"\xc0\xaf",              "\\xc0\\xaf"},        // overlong
        {"\xed\xa0\x80",          "\\xed\\xa0\\x80"},   // a surrogate
    };
    // clang-format on
    for (const auto& [text, shown] : cases) EXPECT_EQ(EscapedText(text), shown) << shown;
    // The dots come on top of the limit: three letters are kept and three dots follow, six
    // characters in all.
    EXPECT_EQ(EscapedText("abcdef", 3), "abc...");
}

}  // namespace
