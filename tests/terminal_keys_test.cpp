// The terminal face's keys and layout without a terminal: what ncurses reports reaches every face
// key through the keyboard map, the legend's cells and the face keys answer each other, and every
// text the face shows has an ASCII spelling for a terminal without UTF-8.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dispatch/keyboard.h"
#include "engine/key_facts.h"
#include "presentation/annunciators.h"
#include "presentation/info_texts.h"
#include "presentation/keymap.h"
#include "terminal/text_face.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace {

struct KeyCase {
    int cursesKey;
    const char* keysym;
    int command;
    int faceKey;  // KEY_TABLE index the keysym presses, or -1
};

// clang-format off
const KeyCase KEY_CASES[] = {
    // key            keysym        command       face key     index
    {'\r',            "Return",     TextNoCommand, 18},        // 0  Enter in raw mode
    {KEY_ENTER,       "Return",     TextNoCommand, 18},        // 1
    {127,             "BackSpace",  TextNoCommand, 22},        // 2
    {KEY_BACKSPACE,   "BackSpace",  TextNoCommand, 22},        // 3
    {27,              "Escape",     TextNoCommand, 39},        // 4  CLx
    {KEY_DOWN,        "Down",       TextNoCommand, 30},        // 5  R-DOWN
    {KEY_RIGHT,       "Right",      TextNoCommand, 34},        // 6  SST
    {KEY_F(5),        "F5",         TextNoCommand, 38},        // 7  R/S
    {'F',             "F",          TextNoCommand, 20},        // 8  FV: shift+f
    {'f',             "f",          TextNoCommand, 35},        // 9
    {'^',             "asciicircum", TextNoCommand, 37},       // 10 y^x
    {'\\',            "backslash",  TextNoCommand, 33},        // 11 1/x
    {'%',             "percent",    TextNoCommand, 21},        // 12
    {'*',             "asterisk",   TextNoCommand, 1},         // 13
    {'q',             "q",          TextNoCommand, -1},        // 14 no face key
    {'Q' & 0x1F,      "",           TextQuit,      -1},        // 15 Ctrl+Q
    {'C' & 0x1F,      "",           TextQuit,      -1},        // 16 Ctrl+C
    {'L' & 0x1F,      "",           TextRedraw,    -1},        // 17 Ctrl+L
    {KEY_RESIZE,      "",           TextResize,    -1},        // 18
    {KEY_MOUSE,       "",           TextMouse,     -1},        // 19
    {'B' & 0x1F,      "",           TextNoCommand, -1},        // 20 Ctrl+B: nothing
    {KEY_F(1) + 40,   "",           TextNoCommand, -1},        // 21 beyond F24
    {KEY_A1,          "KP_7",       TextNoCommand, 12},        // 22 the keypad's corners
    {KEY_C3,          "KP_3",       TextNoCommand, 6},         // 23
    {KEY_B2,          "KP_5",       TextNoCommand, 9},         // 24
    {'Z' & 0x1F,      "",           TextUndo,      -1},        // 25 Ctrl+Z
    {'Y' & 0x1F,      "",           TextRedo,      -1},        // 26 Ctrl+Y
    {'T' & 0x1F,      "",           TextTape,      -1},        // 27 Ctrl+T
    {'A' & 0x1F,      "",           TextSchedule,  -1},        // 28 Ctrl+A
    {'D' & 0x1F,      "",           TextDiagram,   -1},        // 29 Ctrl+D
};
// clang-format on

TEST(TerminalKeysTest, KeysBecomeKeysymsAndCommands) {
    for (const KeyCase& c : KEY_CASES) {
        const TextKey key = TextKeyOf(c.cursesKey);
        EXPECT_EQ(key.keysym, c.keysym) << c.cursesKey;
        EXPECT_EQ(key.command, c.command) << c.cursesKey;
        EXPECT_EQ(key.keysym.empty() ? -1 : KeyIndexFromKeyboard(key.keysym), c.faceKey)
            << c.keysym;
    }
}

// A terminal can press every face key: some key ncurses reports gives a keysym of the map.
TEST(TerminalKeysTest, EveryFaceKeyCanBeTyped) {
    std::set<int> pressed;
    for (int code = 0; code <= KEY_MAX; ++code) {
        const TextKey key = TextKeyOf(code);
        if (!key.keysym.empty()) pressed.insert(KeyIndexFromKeyboard(key.keysym));
    }
    for (int index = 0; index < KEY_COUNT; ++index) {
        if (KeyboardKeysOf(index).empty()) continue;  // the lower half of ENTER
        EXPECT_TRUE(pressed.count(index)) << "face key " << index << " cannot be typed";
    }
}

TEST(TerminalKeysTest, KeyCapsAreShort) {
    EXPECT_EQ(KeyCapText("Return"), "Ret");
    EXPECT_EQ(KeyCapText("slash"), "/");
    EXPECT_EQ(KeyCapText("shift+f"), "F");
    EXPECT_EQ(KeyCapText("v"), "v");
    // Every first keyboard key of the map fits a cell with its brackets.
    for (int index = 0; index < KEY_COUNT; ++index) {
        std::string_view keys = KeyboardKeysOf(index);
        const std::string cap = KeyCapText(keys.substr(0, keys.find(',')));
        EXPECT_LE(cap.size() + 2, 7u) << keys;
    }
}

// The legend has the face's layout: four rows of ten with n at the top left and ÷ at the top
// right; every line and column of a key's cell answers that key, the gaps none.
TEST(TerminalLayoutTest, LegendCellsAndKeysAnswerEachOther) {
    int line = 0, column = 0;
    ASSERT_TRUE(LegendCellOf(36, line, column));  // n
    const int top = line;
    EXPECT_EQ(column, 0);
    ASSERT_TRUE(LegendCellOf(0, line, column));  // ÷
    EXPECT_EQ(line, top);
    EXPECT_EQ(column, 72);
    for (int index = 0; index < KEY_COUNT; ++index) {
        ASSERT_TRUE(LegendCellOf(index, line, column));
        const int expected = index == 19 ? 18 : index;
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 7; ++dx)
                EXPECT_EQ(LegendKeyAt(line + dy, column + dx), expected) << index;
        EXPECT_EQ(LegendKeyAt(line, column + 7), -1) << "the gap after key " << index;
    }
    // ENTER's cell goes on into the row below.
    int enterLine = 0, enterColumn = 0;
    ASSERT_TRUE(LegendCellOf(18, enterLine, enterColumn));
    EXPECT_EQ(LegendKeyAt(enterLine + 4, enterColumn), 18);
    EXPECT_EQ(LegendKeyAt(top - 1, 0), -1);
    EXPECT_EQ(LegendKeyAt(MIN_LINES - 1, 0), 39);  // the legend fills the screen: CLx
    EXPECT_EQ(LegendKeyAt(MIN_LINES, 0), -1);
    EXPECT_EQ(LegendKeyAt(top, 80), -1);
    EXPECT_EQ(LegendKeyAt(top, -1), -1);
    EXPECT_FALSE(LegendCellOf(40, line, column));
    EXPECT_FALSE(LegendCellOf(-1, line, column));
}

TEST(TerminalLayoutTest, MarksOfTheInformationScreens) {
    int markLine = -1;
    for (int line = 0; line < MIN_LINES && markLine < 0; ++line)
        if (InfoMarkAt(line, 3) == CloseMark) markLine = line;
    ASSERT_GE(markLine, 0);
    EXPECT_EQ(InfoMarkAt(markLine, 25), HintsMark);
    EXPECT_EQ(InfoMarkAt(markLine, 60), NoMark);
    EXPECT_EQ(InfoMarkAt(markLine - 1, 3), NoMark);
}

// Every text the face shows reads in ASCII: no character is left without a spelling.
TEST(TerminalTextTest, EveryShownTextHasAnAsciiSpelling) {
    std::vector<std::u16string> texts;
    for (int index = 0; index < KEY_COUNT; ++index) {
        for (int selector = 0; selector < 3; ++selector)
            texts.push_back(LegendLabel(index, selector));
    }
    for (const KeyBracket& bracket : KEY_BRACKETS) texts.push_back(bracket.text);
    for (const auto& slots : PREFIX_ANNUNCIATORS)
        for (const char16_t* slot : slots) texts.push_back(slot);
    for (const char16_t* hint : HINT_TEXTS) texts.push_back(hint);
    texts.push_back(u"←");
    for (const std::u16string& text : texts) {
        const std::string ascii = TerminalText(text, true);
        EXPECT_EQ(ascii.find('?'), std::string::npos) << TerminalText(text, false);
        for (unsigned char c : ascii) EXPECT_LT(c, 0x80) << TerminalText(text, false);
    }
    EXPECT_EQ(TerminalText(u"Σ+", true), "S+");
    EXPECT_EQ(TerminalText(u"STO ÷", true), "STO /");
    EXPECT_EQ(TerminalText(u"Σ+", false), "Σ+");
    // The labels with marks: the same characters as the face's in UTF-8, readable words in ASCII.
    EXPECT_EQ(TerminalText(LegendLabel(5, 2), false), "x\u0304w");
    EXPECT_EQ(TerminalText(LegendLabel(5, 2), true), "x-bar w");
    EXPECT_EQ(TerminalText(LegendLabel(10, 2), true), "y-hat,r");
    EXPECT_EQ(TerminalText(LegendLabel(14, 2), true), "x-hat,r");
    EXPECT_EQ(TerminalText(LegendLabel(28, 2), true), "CF0");
    EXPECT_EQ(TerminalText(LegendLabel(20, 2), true), "Nj");
    EXPECT_EQ(TerminalText(LegendLabel(30, 0), true), "R-DOWN");
}

// The legend carries what the face prints: the f functions without a key table label (P/R,
// PRGM, REG, PREFIX, OFF) and SHOW under RCL; every label fits its cell of seven characters in
// either spelling, and each bracket spans keys of one row, from left to right.
TEST(TerminalLegendTest, TheFacesLabelsFitTheirCells) {
    EXPECT_EQ(LegendLabel(38, 1), u"P/R");
    EXPECT_EQ(LegendLabel(30, 1), u"PRGM");
    EXPECT_EQ(LegendLabel(22, 1), u"REG");
    EXPECT_EQ(LegendLabel(18, 1), u"PREFIX");
    EXPECT_EQ(LegendLabel(39, 1), u"OFF");
    EXPECT_EQ(LegendLabel(23, 2), u"SHOW");
    for (int index = 0; index < KEY_COUNT; ++index)
        for (int selector = 0; selector < 3; ++selector) {
            const std::u16string text = LegendLabel(index, selector);
            EXPECT_LE(TerminalText(text, true).size(), 7u) << index;
            std::u16string shown(text);
            std::erase_if(shown, [](char16_t c) { return c >= 0x0300 && c <= 0x036F; });
            EXPECT_LE(shown.size(), 7u) << index;
        }
    for (const KeyBracket& bracket : KEY_BRACKETS) {
        EXPECT_EQ(bracket.firstKey % 4, bracket.lastKey % 4) << "one row";
        EXPECT_GT(bracket.firstKey, bracket.lastKey) << "the face's higher rows at the left";
    }
}

// What follows an Escape: Alt with a letter, and Ctrl+Shift with a letter in xterm's form and
// the CSI u form (either case of the letter), are the tape's commands; other modifiers, other
// letters and broken sequences are nothing.
TEST(TerminalKeysTest, SequencesAfterEscapeGiveTheTapesCommands) {
    const struct {
        const char* sequence;
        int command;
    } cases[] = {
        {"c", TextCopyTape},          {"s", TextSaveTape},
        {"x", TextClearTape},         {"[27;6;67~", TextCopyTape},
        {"[27;6;83~", TextSaveTape},  {"[27;6;120~", TextClearTape},
        {"[67;6u", TextCopyTape},     {"[115;6u", TextSaveTape},
        {"[88;6u", TextClearTape},    {"q", TextNoCommand},
        {"C", TextNoCommand},         {"[27;5;67~", TextNoCommand},
        {"[67;5u", TextNoCommand},    {"[27;6;81~", TextNoCommand},
        {"[6;7;8;9~", TextNoCommand}, {"[1;6A", TextNoCommand},
        {"[6", TextNoCommand},        {"[;;u", TextNoCommand},
        {"", TextNoCommand},          {"[99999999999;6u", TextNoCommand},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCommandAfterEscape(c.sequence), c.command) << c.sequence;
}

// The clipboard's sequence carries the text in base64, padded, UTF-8 bytes as they are.
TEST(TerminalKeysTest, ClipboardSequenceIsOsc52WithBase64) {
    EXPECT_EQ(ClipboardSequence(""), "\033]52;c;\a");
    EXPECT_EQ(ClipboardSequence("f"), "\033]52;c;Zg==\a");
    EXPECT_EQ(ClipboardSequence("fo"), "\033]52;c;Zm8=\a");
    EXPECT_EQ(ClipboardSequence("foo"), "\033]52;c;Zm9v\a");
    EXPECT_EQ(ClipboardSequence("7 \u00d7 \u2192 42.00\n"), "\033]52;c;NyDDlyDihpIgNDIuMDAK\a");
}

}  // namespace
