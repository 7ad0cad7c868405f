// The keys of a terminal: what ncurses reports (a character or a KEY_ code) named as the keyboard
// map names keys, so that a key typed in the terminal presses the same face key as in the
// window; the short names on the legend's key caps; the texts in ASCII for a terminal without
// UTF-8.
#include <curses.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/text.h"
#include "platform/platform.h"
#include "terminal/text_face.h"

namespace {

constexpr int Control(char letter) { return letter & 0x1F; }

// Keys that type no character, by the code ncurses gives them (or the control character a
// terminal sends for them), with the short text of their key cap.
struct NamedKey {
    int key;
    const char* keysym;
    const char* cap;
};
// clang-format off
const NamedKey NAMED_KEYS[] = {
    // key            keysym        cap        index
    {'\r',            "Return",     "Ret"},    // 0  Enter in raw mode
    {'\n',            "Return",     "Ret"},    // 1
    {KEY_ENTER,       "Return",     "Ret"},    // 2  Enter of the keypad
    {127,             "BackSpace",  "Bksp"},   // 3
    {Control('h'),    "BackSpace",  "Bksp"},   // 4
    {KEY_BACKSPACE,   "BackSpace",  "Bksp"},   // 5
    {27,              "Escape",     "Esc"},    // 6
    {KEY_DC,          "Delete",     "Del"},    // 7
    {KEY_IC,          "Insert",     "Ins"},    // 8
    {KEY_DOWN,        "Down",       "Down"},   // 9
    {KEY_UP,          "Up",         "Up"},     // 10
    {KEY_RIGHT,       "Right",      "Right"},  // 11
    {KEY_LEFT,        "Left",       "Left"},   // 12
    {KEY_HOME,        "Home",       "Home"},   // 13
    {KEY_END,         "End",        "End"},    // 14
    {KEY_NPAGE,       "Next",       "PgDn"},   // 15
    {KEY_PPAGE,       "Prior",      "PgUp"},   // 16
    {'\t',            "Tab",        "Tab"},    // 17
};
// clang-format on
static_assert(std::size(NAMED_KEYS) == 18);

// The keys of the numeric keypad in application mode, by the name the terminal's description
// gives them (ncurses hands the keys it knows only by such a name a code of its own).
struct KeypadKey {
    int key;           // the standard code, or 0 for a key known by its name only
    const char* name;  // the terminal description's name
    const char* keysym;
};
// clang-format off
const KeypadKey KEYPAD_KEYS[] = {
    // key     name      keysym           index
    {KEY_A1,   "ka1",    "KP_7"},         // 0
    {KEY_A3,   "ka3",    "KP_9"},         // 1
    {KEY_B2,   "kb2",    "KP_5"},         // 2
    {KEY_C1,   "kc1",    "KP_1"},         // 3
    {KEY_C3,   "kc3",    "KP_3"},         // 4
    {0,        "kpADD",  "KP_Add"},       // 5
    {0,        "kpSUB",  "KP_Subtract"},  // 6
    {0,        "kpMUL",  "KP_Multiply"},  // 7
    {0,        "kpDIV",  "KP_Divide"},    // 8
    {0,        "kpDOT",  "KP_Decimal"},   // 9
    {0,        "kpZRO",  "KP_0"},         // 10
    {0,        "kp5",    "KP_5"},         // 11
};
// clang-format on
static_assert(std::size(KEYPAD_KEYS) == 12);

// The terminal's own commands.
struct CommandKey {
    int key;
    int command;
};
// clang-format off
const CommandKey COMMAND_KEYS[] = {
    // key            command      index
    {Control('q'),    TextQuit},    // 0
    {Control('c'),    TextQuit},    // 1
    {Control('l'),    TextRedraw},  // 2
    {KEY_RESIZE,      TextResize},  // 3
    {KEY_MOUSE,       TextMouse},   // 4
    {Control('z'),    TextUndo},    // 5
    {Control('y'),    TextRedo},    // 6
    {Control('t'),    TextTape},    // 7
    {Control('a'),    TextSchedule},// 8
    {Control('d'),    TextDiagram}, // 9
};
// clang-format on
static_assert(std::size(COMMAND_KEYS) == 10);

// The tape's commands, by the letter that goes with Ctrl+Shift (or Alt).
struct LetterCommand {
    char letter;
    int command;
};
// clang-format off
const LetterCommand LETTER_COMMANDS[] = {
    // letter  command          index
    {'c',      TextCopyTape},   // 0
    {'s',      TextSaveTape},   // 1
    {'x',      TextClearTape},  // 2
};
// clang-format on
static_assert(std::size(LETTER_COMMANDS) == 3);

int CommandOfLetter(int letter) {
    for (const LetterCommand& row : LETTER_COMMANDS)
        if (row.letter == letter) return row.command;
    return TextNoCommand;
}

// The numbers of a CSI sequence's parameters ("27;6;67"); false for anything but digits
// between semicolons.
bool CsiNumbers(std::string_view text, std::vector<int>& numbers) {
    numbers.assign(1, 0);
    for (const char c : text) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
            numbers.back() = numbers.back() * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

// Characters outside ASCII in the labels, the annunciators and the hints, spelled in ASCII.
struct AsciiSpelling {
    char16_t character;
    const char* ascii;
};
// clang-format off
const AsciiSpelling ASCII_SPELLINGS[] = {
    // character  ascii    index
    {u'÷',        "/"},     // 0
    {u'×',        "*"},     // 1
    {u'−',        "-"},     // 2
    {u'Σ',        "S"},     // 3
    {u'Δ',        "D"},     // 4
    {u'²',        "^2"},    // 5
    {u'≤',        "<="},    // 6
    {u'√',        "sqrt"},  // 7
    {u'’',        "'"},     // 8
    {u'←',        "<-"},    // 9
    {u'↓',        "v"},     // 10
    {u'ˣ',        "^x"},    // 11 the superscript x of y^x and e^x
    {u'≷',        "<>"},    // 12
    {u'₀',        "0"},     // 13 the subscripts of CF0, CFj and Nj
    {u'ⱼ',        "j"},     // 14
    {u'ŷ',        "y-hat"}, // 15
    {u'\u0302',   "-hat"},  // 16 a combining circumflex: x-hat
    {u'\u0304',   "-bar"},  // 17 a combining macron: x-bar
    {u'→',        "->"},    // 18 the tape's arrow to a result
    {u'▲',        "^"},     // 19 the heads of the diagram's arrows
    {u'▼',        "v"},     // 20
    {u'│',        "|"},     // 21 their shafts
    {u'─',        "-"},     // 22 the time line
    {u'…',        "..."},   // 23
    {u'–',        "-"},     // 24 a range of periods
};
// clang-format on
static_assert(std::size(ASCII_SPELLINGS) == 25);

// Whole texts whose spelling character by character would not read well.
struct AsciiText {
    std::u16string_view text;
    const char* ascii;
};
// clang-format off
const AsciiText ASCII_TEXTS[] = {
    // text            ascii        index
    {u"x\u0304w",      "x-bar w"},  // 0
    {u"R↓",            "R-DOWN"},   // 1
    {u"ΔDYS",          "D DYS"},    // 2
};
// clang-format on
static_assert(std::size(ASCII_TEXTS) == 3);

}  // namespace

TextKey TextKeyOf(int key) {
    for (const CommandKey& row : COMMAND_KEYS)
        if (row.key == key) return {"", row.command};
    for (const NamedKey& row : NAMED_KEYS)
        if (row.key == key) return {row.keysym, TextNoCommand};
    for (const KeypadKey& row : KEYPAD_KEYS)
        if (row.key != 0 && row.key == key) return {row.keysym, TextNoCommand};
    if (key > KEY_MAX) {
        const char* name = keyname(key);
        for (const KeypadKey& row : KEYPAD_KEYS)
            if (name && std::string_view(name) == row.name) return {row.keysym, TextNoCommand};
        return {};
    }
    if (key >= KEY_F(1) && key <= KEY_F(24))
        return {std::string("F") + std::to_string(key - KEY_F0), 0};
    // The printable characters of ASCII; the bytes of other characters press no face key.
    if (key >= ' ' && key < 127) return {KeysymNameOfCharacter(static_cast<char32_t>(key)), 0};
    return {};
}

int TextCommandAfterEscape(std::string_view sequence) {
    if (sequence.size() == 1) return CommandOfLetter(sequence[0]);
    if (sequence.size() < 3 || sequence[0] != '[') return TextNoCommand;
    constexpr int CTRL_SHIFT = 6;  // 1 + Shift (1) + Ctrl (4)
    std::vector<int> numbers;
    if (!CsiNumbers(sequence.substr(1, sequence.size() - 2), numbers)) return TextNoCommand;
    int code = 0;
    if (sequence.back() == '~' && numbers.size() == 3 && numbers[0] == 27 &&
        numbers[1] == CTRL_SHIFT) {
        code = numbers[2];
    } else if (sequence.back() == 'u' && numbers.size() == 2 && numbers[1] == CTRL_SHIFT) {
        code = numbers[0];
    } else {
        return TextNoCommand;
    }
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    return CommandOfLetter(code);
}

std::string ClipboardSequence(std::string_view text) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\033]52;c;";
    size_t k = 0;
    for (; k + 2 < text.size(); k += 3) {
        const unsigned v = static_cast<unsigned char>(text[k]) << 16 |
                           static_cast<unsigned char>(text[k + 1]) << 8 |
                           static_cast<unsigned char>(text[k + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += DIGITS[(v >> shift) & 63];
    }
    if (k < text.size()) {
        unsigned v = static_cast<unsigned char>(text[k]) << 16;
        if (k + 1 < text.size()) v |= static_cast<unsigned char>(text[k + 1]) << 8;
        out += DIGITS[(v >> 18) & 63];
        out += DIGITS[(v >> 12) & 63];
        out += k + 1 < text.size() ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
    out += "\a";
    return out;
}

std::string KeyCapText(std::string_view keysym) {
    if (keysym.substr(0, 6) == "shift+" && keysym.size() == 7) {
        const char letter = keysym[6];
        if (letter >= 'a' && letter <= 'z') return std::string(1, static_cast<char>(letter - 32));
    }
    const char32_t typed = CharacterOfKeysymName(keysym);
    if (typed > U' ' && typed < 127) return std::string(1, static_cast<char>(typed));
    for (const NamedKey& row : NAMED_KEYS)
        if (keysym == row.keysym) return row.cap;
    return std::string(keysym);
}

std::string TerminalText(std::u16string_view text, bool ascii) {
    if (!ascii) return Utf16ToUtf8(std::u16string(text));
    for (const AsciiText& row : ASCII_TEXTS)
        if (row.text == text) return row.ascii;
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const char* spelling = "?";
        for (const AsciiSpelling& row : ASCII_SPELLINGS)
            if (row.character == c) spelling = row.ascii;
        out += spelling;
    }
    return out;
}
