// Programs as text: one text for every keycode a line can hold and the way back, the spellings a
// listing written by hand may use, the refusals, and program memory written and replaced whole.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/key_facts.h"
#include "engine/text.h"
#include "keys.h"
#include "machine/machine.h"
#include "program/listing.h"
#include "program/program_memory.h"

namespace {

std::string Listing() {
    MachineAccess access;
    return ProgramListing();
}

// Every keycode from 0 past the last GTO step: each one a line can hold has a text of its own,
// and that text reads back to it; the others have none.
TEST(ListingText, EveryKeycodeRoundTrips) {
    std::set<std::string> texts;
    int valid = 0;
    for (Keycode keycode = 0; keycode <= GTO_KEYCODE_BASE + MAX_PROGRAM_LINES + 1; ++keycode) {
        const std::string text = ListingLineText(keycode);
        if (!IsValidKeycode(keycode)) {
            EXPECT_EQ(text, "") << keycode;
            continue;
        }
        ++valid;
        ASSERT_FALSE(text.empty()) << keycode;
        EXPECT_TRUE(texts.insert(text).second) << keycode << " shares its text: " << text;
        Keycode back = -1;
        std::string error;
        EXPECT_TRUE(ReadListingLine(text, back, error)) << keycode << " " << text << ": " << error;
        EXPECT_EQ(back, keycode) << text;
    }
    // 14 recorded prefix types x dot x 40 places x 3 labels, and GTO 000 to 999.
    EXPECT_EQ(valid, 14 * 2 * 40 * 3 + 1000);
}

// A listing names the keys as the display shows a program line: the labels of the key facts.
TEST(ListingText, NamesTheKeysAsTheDisplayShowsThem) {
    for (int index = 0; index < KEY_COUNT; ++index) {
        if (index == 19) continue;
        const KeyFacts& key = KEY_FACTS[index];

        const int row = index / 4, column = index % 4;
        const std::u16string labels[3] = {key.label, key.fLabel, key.gLabel};
        const int types[3] = {PrefixNone, PrefixF, PrefixG};
        const char* words[3] = {"", "f ", "g "};
        for (int selector = 0; selector < 3; ++selector) {
            if (labels[selector].empty()) continue;
            Keycode keycode = EncodeKeycode({types[selector], row, column, selector, 0, 0});
            EXPECT_EQ(ListingLineText(keycode), words[selector] + Utf16ToUtf8(labels[selector]))
                << index << " " << selector;
        }
    }
}

struct RecordedCase {
    const char* keys;     // keyed in program mode
    const char* listing;  // the listing of the program they record
};

// clang-format off
const RecordedCase RECORDED_CASES[] = {
    // keys                         listing
    {"RCL 1 * g BSP g RDN 000",     "001  RCL 1\n002  ×\n003  g x=0\n004  GTO 000\n"},
    {"f n g n RCL g n STO n",       "001  f AMORT\n002  g 12×\n003  RCL g 12×\n004  STO n\n"},
    {"STO . 5 RCL / . 5 STO - 0",   "001  STO . 5\n002  RCL ÷ . 5\n003  STO − 0\n"},
    {"RCL S+ g S+ f SST g R/S",     "001  RCL Σ+\n002  g Σ-\n003  f Σ\n004  g PSE\n"},
    {"x<>y g x<>y f x<>y",          "001  x<>y\n002  g x≤y\n003  f FIN\n"},
    {"RDN CLx ENTER g ENTER",       "001  R-DOWN\n002  CL x\n003  ENTER\n004  g =\n"},
    {"g + g 1 g 2 g 0",             "001  g LST x\n002  g x-hat,r\n003  g y-hat,r\n004  g x-bar\n"},
    {"g EEX f 7 f .",               "001  g Δ DYS\n002  f 7\n003  f .\n"},
    {"STO . g 1",                   "001  g . x-hat,r\n"},  // the dot stays with the g line
};
// clang-format on

TEST(ListingText, RecordedProgramsListAsKeyed) {
    for (const RecordedCase& c : RECORDED_CASES) {
        SCOPED_TRACE(c.keys);
        FreshCalculator();
        PressKeys(std::string("f R/S ") + c.keys + " f R/S");
        const std::string listing = Listing();
        EXPECT_EQ(listing, c.listing);
        // The listing loads back to the very same program.
        std::vector<Keycode> read;
        ListingError error;
        ASSERT_TRUE(ReadListing(listing, read, error)) << error.message;
        MachineAccess access;
        EXPECT_EQ(read, ProgramKeycodes());
    }
}

struct SpellingCase {
    const char* text;  // a line as a person may write it
    const char* read;  // the text it reads as
};

// clang-format off
const SpellingCase SPELLING_CASES[] = {
    // written              read as
    {"x≷y",                 "x<>y"},
    {"x<>y",                "x<>y"},
    {"g BSP",               "g x=0"},
    {"g ←",                 "g x=0"},
    {"BSP",                 "←"},
    {"RDN",                 "R-DOWN"},
    {"R↓",                  "R-DOWN"},
    {"CLx",                 "CL x"},
    {"CL   x",              "CL x"},
    {"\tRCL\t1 ",           "RCL 1"},
    {"/",                   "÷"},
    {"-",                   "−"},
    {"*",                   "×"},
    {"S+",                  "Σ+"},
    {"D%",                  "Δ%"},
    {"STO - 1",             "STO − 1"},
    {"RCL * . 2",           "RCL × . 2"},
    {"STO / 3",             "STO ÷ 3"},
    {"RCL .1",              "RCL . 1"},   // as the display shows it
    {"STO + .9",            "STO + . 9"},
    {"RCL • 1",             "RCL . 1"},   // the point as the face prints it
    {"STO •2",              "STO . 2"},
    {"•",                   "."},
    {"g •",                 "g s"},
    {"f n",                 "f AMORT"},
    {"g n",                 "g 12×"},
    {"RCL g n",             "RCL g 12×"},
    {"g 5",                 "g M.DY"},
    {"f 5",                 "f 5"},
    {"g R/S",               "g PSE"},
    {"g ENTER",             "g ="},
    {"g .",                 "g s"},
    {"f SST",               "f Σ"},
    {"GTO 12",              "GTO 012"},
    {"GTO 000",             "GTO 000"},
    {"enter",               "ENTER"},     // batch tokens in any case, as scripts take them
    {"clx",                 "CL x"},
    {"X<>Y",                "x<>y"},
    {"rcl g n",             "RCL g 12×"},
    {"sto - 1",             "STO − 1"},
    {"Sto ÷ 2",             "STO ÷ 2"},
    {"gto 5",               "GTO 005"},
    {"N",                   "n"},
    {"g N",                 "g 12×"},
    {"F 1",                 "f 1"},
    {"g R↓ 005",            "GTO 005"},   // GTO as its keys, the digits in one word or three
    {"g RDN 0 0 5",         "GTO 005"},
    {"g R-DOWN 12",         "GTO 012"},
    {"g GTO 5",             "GTO 005"},
    {"GTO 0 0 5",           "GTO 005"},
    {"STO+1",               "STO + 1"},   // STO and RCL against what follows
    {"rcl1",                "RCL 1"},
    {"RCL.1",               "RCL . 1"},
    {"sto×.5",              "STO × . 5"},
    {"STO−2",               "STO − 2"},
    {"Rcl/ 3",              "RCL ÷ 3"},
    {"STOn",                "STO n"},
    {"keycode 900",         "n"},
    {"keycode 20000",       "keycode 20000"},  // the g label with no prefix: no key records it
    {"keycode 3400",        "keycode 3400"},   // the lower half of ENTER
};
// clang-format on

TEST(ListingText, ReadsEitherSpelling) {
    for (const SpellingCase& c : SPELLING_CASES) {
        SCOPED_TRACE(c.text);
        Keycode keycode = -1;
        std::string error;
        ASSERT_TRUE(ReadListingLine(c.text, keycode, error)) << error;
        EXPECT_EQ(ListingLineText(keycode), c.read);
    }
}

struct RefusedCase {
    const char* listing;
    int line;             // the text line named
    const char* message;  // what is wrong
};

// A line far too long, quoted in the message only as far as a whole character goes.
const char* const LONG_LINE =
    "a x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y x≷y\n";

const std::string LONG_WORD_TEXT = std::string(100000, 'x') + "\n";
const char* const LONG_WORD = LONG_WORD_TEXT.c_str();

// clang-format off
const RefusedCase REFUSED_CASES[] = {
    // listing                           line  message
    {"001  RCL 1\n002  FOO\n",           2,    "unknown key 'FOO'"},
    {"# head\n\n001 +\n003 -\n",         4,    "line number 003 is out of order: 002 comes next"},
    {"002  +\n",                         1,    "line number 002 is out of order: 001 comes next"},
    {"+\n002 +\n+\n004 -\n6 6\n",        5,    "line number 006 is out of order: 005 comes next"},
    {"12\n",                             1,    "'12' is more than one key; each key of a number "
                                               "has a line of its own"},
    {"AMORT\n",                          1,    "unknown key 'AMORT'; it is f AMORT"},
    {"GTO\n",                            1,    "GTO needs the line it goes to, 000 to 999, as in "
                                               "GTO 012"},
    {"GTO 1000\n",                       1,    "GTO needs the line it goes to, 000 to 999, as in "
                                               "GTO 012"},
    {"STO g n\n",                        1,    "unknown key 'g n'"},
    {"g RDN 0055\n",                     1,    "unknown key 'RDN 0055'"},
    {"STOx\n",                           1,    "unknown key 'STOx'"},
    {"RCL RCL 1\n",                      1,    "unknown key 'RCL 1'"},
    {"keycode 99\n",                     1,    "keycode needs the number of a keycode a program "
                                               "line can hold"},
    {"001:\n",                           1,    "line 001 has no key"},
    {"x<>y\r\nx≷\r\n",                   2,    "unknown key 'x≷'"},
    {"+ 2 3 4 5 6\n",                    1,    "'+ 2 3 4 5 6' is more keys than one program line "
                                               "holds"},
    {"RCL g . STO + 1 2 3 4 5 6 7 8 9\n", 1,   "'RCL g . STO + 1 2 3 4 5 6 7 8 9' is more keys "
                                               "than one program line holds"},
    {LONG_WORD,                           1,    "unknown key 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…'"},
    {LONG_LINE,                           1,    "'a x≷y x≷y x≷y x≷y x≷y x≷y x…' is more keys than "
                                               "one program line holds"},
    // Bytes that would drive the terminal reading the message are shown escaped.
    {"+\n\x1b[2J\x07\n",                   2,    "unknown key '\\x1b[2J\\x07'"},
    {"STO \xff\x9b" "1\n",                 1,    "unknown key '\\xff\\x9b1'"},
};
// clang-format on

TEST(ListingText, RefusesWithTheLineAndWhatIsWrong) {
    for (const RefusedCase& c : REFUSED_CASES) {
        SCOPED_TRACE(c.listing);
        std::vector<Keycode> keycodes = {3000};
        ListingError error;
        EXPECT_FALSE(ReadListing(c.listing, keycodes, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(keycodes, std::vector<Keycode>{3000});  // left as it was
    }
}

TEST(ListingText, ReadsCommentsBlankLinesAndTheDisplaysForm) {
    const char* listing =
        "\xEF\xBB\xBF# The sum of two numbers, R/S to start\r\n"
        "\n"
        "001  +        # add\r\n"
        "   \t\n"
        "002:    RCL  g  12×\n"  // a line copied off the display
        "RCL .1\n"               // no number
        "004  GTO 000";          // no newline at the end
    std::vector<Keycode> keycodes;
    ListingError error;
    ASSERT_TRUE(ReadListing(listing, keycodes, error)) << error.line << ": " << error.message;
    EXPECT_EQ(keycodes, (std::vector<Keycode>{3000, 20907, 2353, 30000}));
    EXPECT_EQ(WriteListing(keycodes), "001  +\n002  RCL g 12×\n003  RCL . 1\n004  GTO 000\n");
}

// Lines put together at random from the words a listing uses and a few it does not: whatever
// reads, its listing reads back to the same program, and that listing is the one it writes.
TEST(ListingText, WhatReadsWritesBackTheSame) {
    const char* const WORDS[] = {
        "f",  "g",   "RCL",     "STO", ".",     "+",   "−",    "-",     "×",     "*",   "÷",
        "/",  "GTO", "keycode", "1",   "9",     "012", "001:", "n",     "AMORT", "12×", "CL",
        "x",  "LST", "x<>y",    "x≷y", "←",     "BSP", "=",    "ENTER", ".5",    "R↓",  "#",
        "Σ+", "S+",  "PSE",     "R/S", "20000", "\t",  "x≤y",  "\xC3"};
    std::mt19937 random(11);
    std::uniform_int_distribution<size_t> word(0, std::size(WORDS) - 1), count(0, 4);
    int readable = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int line = 0; line < 3; ++line) {
            for (size_t k = count(random); k > 0; --k)
                text += std::string(WORDS[word(random)]) + " ";
            text += "\n";
        }
        std::vector<Keycode> keycodes;
        ListingError error;
        if (!ReadListing(text, keycodes, error)) {
            EXPECT_GE(error.line, 1) << text;
            EXPECT_FALSE(error.message.empty()) << text;
            continue;
        }
        ++readable;
        const std::string written = WriteListing(keycodes);
        std::vector<Keycode> back;
        ASSERT_TRUE(ReadListing(written, back, error)) << written << error.message;
        EXPECT_EQ(back, keycodes) << text;
        EXPECT_EQ(WriteListing(back), written);
    }
    EXPECT_GT(readable, 1000);  // the words do make lines
}

TEST(ListingText, HoldsAtMostTheLinesOfProgramMemory) {
    std::string full;
    for (int k = 0; k < MAX_PROGRAM_LINES; ++k) full += "1\n";
    std::vector<Keycode> keycodes;
    ListingError error;
    ASSERT_TRUE(ReadListing(full, keycodes, error));
    EXPECT_EQ(keycodes.size(), static_cast<size_t>(MAX_PROGRAM_LINES));
    EXPECT_FALSE(ReadListing(full + "# one more\n1\n", keycodes, error));
    EXPECT_EQ(error.line, MAX_PROGRAM_LINES + 2);
    EXPECT_EQ(error.message, "more than 999 lines: program memory holds no more");
}

TEST(ListingText, ReplacesTheProgramWhole) {
    FreshCalculator();
    PressKeys("f R/S 1 + 2 f R/S");
    MachineAccess access;
    const std::vector<Keycode> before = ProgramKeycodes();
    // A keycode no line can hold, or one line too many: nothing changes.
    EXPECT_FALSE(ReplaceProgram({3000, 99}));
    EXPECT_FALSE(ReplaceProgram(std::vector<Keycode>(MAX_PROGRAM_LINES + 1, 3000)));
    EXPECT_EQ(ProgramKeycodes(), before);

    GoToLine(2);
    EXPECT_TRUE(ReplaceProgram({30002, 2353}));
    EXPECT_EQ(ProgramListing(), "001  GTO 002\n002  RCL . 1\n");
    EXPECT_EQ(calc.programLength, 2);
    EXPECT_EQ(calc.programLine, 0);
    EXPECT_TRUE(ReplaceProgram({}));
    EXPECT_EQ(ProgramListing(), "");
}

}  // namespace
