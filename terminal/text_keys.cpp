// The keys of a terminal: what ncurses reports (a character or a KEY_ code) named as the keyboard
// map names keys, so that a key typed in the terminal presses the same face key as in the
// window; the short names on the legend's key caps; the texts in ASCII for a terminal without
// UTF-8.
#include <curses.h>

#include <iterator>

#include "engine/text.h"
#include "terminal/text_face.h"

namespace {

constexpr int Control(char letter) { return letter & 0x1F; }

// Characters whose keysym is a word: the punctuation of a keyboard.
struct NamedCharacter {
    char character;
    const char* keysym;
};
// clang-format off
const NamedCharacter NAMED_CHARACTERS[] = {
    // typed  keysym          index
    {' ',     "space"},        // 0
    {'!',     "exclam"},       // 1
    {'"',     "quotedbl"},     // 2
    {'#',     "numbersign"},   // 3
    {'$',     "dollar"},       // 4
    {'%',     "percent"},      // 5
    {'&',     "ampersand"},    // 6
    {'\'',    "apostrophe"},   // 7
    {'(',     "parenleft"},    // 8
    {')',     "parenright"},   // 9
    {'*',     "asterisk"},     // 10
    {'+',     "plus"},         // 11
    {',',     "comma"},        // 12
    {'-',     "minus"},        // 13
    {'.',     "period"},       // 14
    {'/',     "slash"},        // 15
    {':',     "colon"},        // 16
    {';',     "semicolon"},    // 17
    {'<',     "less"},         // 18
    {'=',     "equal"},        // 19
    {'>',     "greater"},      // 20
    {'?',     "question"},     // 21
    {'@',     "at"},           // 22
    {'[',     "bracketleft"},  // 23
    {'\\',    "backslash"},    // 24
    {']',     "bracketright"}, // 25
    {'^',     "asciicircum"},  // 26
    {'_',     "underscore"},   // 27
    {'`',     "grave"},        // 28
    {'{',     "braceleft"},    // 29
    {'|',     "bar"},          // 30
    {'}',     "braceright"},   // 31
    {'~',     "asciitilde"},   // 32
};
// clang-format on
static_assert(std::size(NAMED_CHARACTERS) == 33);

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
};
// clang-format on
static_assert(std::size(COMMAND_KEYS) == 5);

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
};
// clang-format on
static_assert(std::size(ASCII_SPELLINGS) == 11);

}  // namespace

TextKey TextKeyOf(int key) {
    for (const CommandKey& row : COMMAND_KEYS)
        if (row.key == key) return {"", row.command};
    for (const NamedKey& row : NAMED_KEYS)
        if (row.key == key) return {row.keysym, TextNoCommand};
    if (key >= KEY_F(1) && key <= KEY_F(24)) return {"F" + std::to_string(key - KEY_F0), 0};
    if ((key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'))
        return {std::string(1, static_cast<char>(key)), TextNoCommand};
    for (const NamedCharacter& row : NAMED_CHARACTERS)
        if (row.character == key) return {row.keysym, TextNoCommand};
    return {};
}

std::string KeyCapText(std::string_view keysym) {
    if (keysym.substr(0, 6) == "shift+" && keysym.size() == 7) {
        const char letter = keysym[6];
        if (letter >= 'a' && letter <= 'z') return std::string(1, static_cast<char>(letter - 32));
    }
    for (const NamedCharacter& row : NAMED_CHARACTERS)
        if (keysym == row.keysym) return std::string(1, row.character);
    for (const NamedKey& row : NAMED_KEYS)
        if (keysym == row.keysym) return row.cap;
    return std::string(keysym);
}

std::string TerminalText(std::u16string_view text, bool ascii) {
    if (!ascii) return Utf16ToUtf8(std::u16string(text));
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
