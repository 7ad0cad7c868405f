// The terminal face's screen, 80 x 24 character cells: a title line, the display window with
// the display line, the annunciators under it and the stack window at its right end, then the
// keys as a legend in the face's own layout (four rows of ten, ENTER two rows high), each with
// its f label above, its g label below and its keyboard key; the register windows and the hints
// in place of the face; and, in a smaller terminal, a message saying how large it must be.
#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/annunciators.h"
#include "engine/calc_state.h"
#include "engine/info_texts.h"
#include "engine/keymap.h"
#include "engine/text.h"
#include "program/background.h"
#include "store/state_file.h"
#include "terminal/text_face.h"

namespace {

std::string titleNote;  // shown on the title line while not empty (under CalcLock)

// ---------------------------------------------------------------- layout
constexpr int TITLE_LINE = 0;
constexpr int DISPLAY_TOP = 1;            // the display window's frame, five lines high
constexpr int DISPLAY_LEFT = 2;           // column of the display line's first character
constexpr int LEGEND_TOP = 7;             // the first line of the keys
constexpr int LINES_PER_ROW = 4;          // f label, key label, g label, keyboard key
constexpr int CELL_WIDTH = 8;             // seven characters and a gap
constexpr int LEGEND_COLUMNS = 10;        // keys in a row, as the face shows them
constexpr int HELP_LINE = MIN_LINES - 1;  // the last line
constexpr int MARK_LINE = MIN_LINES - 3;  // the marks of the information screens
constexpr int CLOSE_MARK_COLUMN = 2;
constexpr int HINTS_MARK_COLUMN = 24;
constexpr int MARK_WIDTH = 18;

// Where the display window's texts stand, in columns after DISPLAY_LEFT: the places along the
// face's display line scaled to the width of the terminal's.
constexpr int EXPONENT_COLUMN = 36;
constexpr int STACK_COLUMN = 50;  // "T " and the value of T, Z and Y on the three lines

// The annunciators' places under the display line; the third prefix slot (RCL, STO, GTO and
// their arithmetic) takes the place of any text not listed.
struct AnnunciatorPlace {
    const char16_t* text;
    int column;
};
// clang-format off
const AnnunciatorPlace ANNUNCIATOR_PLACES[] = {
    // text     column   index
    {u"PEND",   0},      // 0
    {u"f",      10},     // 1  prefix slot 1
    {u"g",      12},     // 2  prefix slot 2
    {u"BEGIN",  26},     // 3
    {u"D.MY",   37},     // 4
    {u"C",      46},     // 5
    {u"ALG",    59},     // 6  ALG and PRGM share a place
    {u"PRGM",   59},     // 7
};
// clang-format on
static_assert(std::size(ANNUNCIATOR_PLACES) == 8);
constexpr int THIRD_SLOT_COLUMN = 14;

// Labels of the keys whose face shows a picture instead of a text, by KEY_TABLE index.
struct PictureLabel {
    int index;
    const char16_t* label;
};
// clang-format off
const PictureLabel PICTURE_LABELS[] = {
    // index  label     face key
    {22,      u"←"},    // backspace
    {31,      u"g"},    // g
    {34,      u"SST"},  // SST
    {35,      u"f"},    // f
};
// clang-format on
static_assert(std::size(PICTURE_LABELS) == 4);

constexpr int F_KEY_INDEX = 35;
constexpr int G_KEY_INDEX = 31;

// ---------------------------------------------------------------- looks
// Colour pairs; without colours every look falls back to attributes that read as well.
enum Look : int {
    LookPlain = 0,
    LookF,        // f labels and the f key: gold
    LookG,        // g labels and the g key: blue
    LookError,    // the display line while an error is shown: red
    LookHeading,  // headings of the information screens: blue
    LookDim,      // keyboard keys, the annunciators, the stack window
    LookKey,      // a key's own label: a key cap
    LOOK_COUNT
};

bool asciiOnly = false;
bool colours = false;

attr_t Attributes(int look) {
    switch (look) {
    case LookF: return colours ? COLOR_PAIR(LookF) | A_BOLD : A_NORMAL;
    case LookG: return colours ? COLOR_PAIR(LookG) | A_BOLD : A_NORMAL;
    case LookError: return colours ? COLOR_PAIR(LookError) | A_BOLD : A_BOLD | A_REVERSE;
    case LookHeading: return colours ? COLOR_PAIR(LookHeading) | A_BOLD : A_BOLD;
    case LookDim: return A_DIM;
    case LookKey: return A_REVERSE;
    default: return A_NORMAL;
    }
}

// ---------------------------------------------------------------- drawing helpers

// Columns on the screen: every character the calculator shows takes one.
size_t Width(const std::u16string& text) {
    return asciiOnly ? TerminalText(text, true).size() : text.size();
}

// The look of a colour the calculator keeps (the display text, the annunciators, the stack
// window, set by 12 RCL g CHS): the terminal colour of its strongest channels; black, grey and
// other colours without a hue are the terminal's own text, grey dimmed.
constexpr short COLOUR_PAIR_BASE = LOOK_COUNT;  // pairs for the eight terminal colours

attr_t ColourAttributes(Color colour) {
    const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const int strongest = std::max({red, green, blue}), weakest = std::min({red, green, blue});
    if (strongest - weakest < 64) return strongest >= 96 ? A_DIM : A_NORMAL;
    if (!colours) return A_BOLD;
    const int half = (strongest + weakest) / 2;
    const short terminalColour =
        static_cast<short>((red > half ? COLOR_RED : 0) | (green > half ? COLOR_GREEN : 0) |
                           (blue > half ? COLOR_BLUE : 0));
    return COLOR_PAIR(COLOUR_PAIR_BASE + terminalColour);
}

void PutWith(int line, int column, const std::u16string& text, attr_t attributes) {
    if (text.empty()) return;
    attron(attributes);
    mvaddstr(line, column, TerminalText(text, asciiOnly).c_str());
    attroff(attributes);
}

void Put(int line, int column, const std::u16string& text, int look = LookPlain) {
    PutWith(line, column, text, Attributes(look));
}

// Centred in a field of width characters (the text cut when it is longer).
void PutCentred(int line, int column, int width, std::u16string text, int look) {
    while (static_cast<int>(Width(text)) > width) text.pop_back();
    const int pad = width - static_cast<int>(Width(text));
    const std::u16string field =
        std::u16string(pad / 2, u' ') + text + std::u16string(pad - pad / 2, u' ');
    Put(line, column, field, look);
}

// ---------------------------------------------------------------- the face

// The name, with what keeps the state from being saved when something does, and the note (F1's)
// when one is shown, else the reminder given.
void DrawTitle(const char16_t* right) {
    const std::string problem = StateSaveProblem();
    Put(TITLE_LINE, 1, u"Velloran", LookHeading);
    if (!problem.empty()) Put(TITLE_LINE, 10, Utf8ToUtf16(problem).substr(0, 40), LookError);
    std::u16string text = titleNote.empty() ? std::u16string(right) : Utf8ToUtf16(titleNote);
    if (!titleNote.empty()) {
        const size_t room = MIN_COLUMNS - 1 - (problem.empty() ? 10 : 51);
        if (text.size() > room) text = u"..." + text.substr(text.size() - (room - 3));
    }
    Put(TITLE_LINE, MIN_COLUMNS - 1 - static_cast<int>(Width(text)), text, LookDim);
}

void DrawFrame(int top, int height) {
    mvaddch(top, 0, ACS_ULCORNER);
    mvhline(top, 1, ACS_HLINE, MIN_COLUMNS - 2);
    mvaddch(top, MIN_COLUMNS - 1, ACS_URCORNER);
    for (int line = top + 1; line < top + height - 1; ++line) {
        mvaddch(line, 0, ACS_VLINE);
        mvaddch(line, MIN_COLUMNS - 1, ACS_VLINE);
    }
    mvaddch(top + height - 1, 0, ACS_LLCORNER);
    mvhline(top + height - 1, 1, ACS_HLINE, MIN_COLUMNS - 2);
    mvaddch(top + height - 1, MIN_COLUMNS - 1, ACS_LRCORNER);
}

int AnnunciatorColumn(const std::u16string& text) {
    for (const AnnunciatorPlace& place : ANNUNCIATOR_PLACES)
        if (text == place.text) return place.column;
    return THIRD_SLOT_COLUMN;
}

// The display line (the blink alone while "Running" blinks) on the middle line of the window, the
// annunciators under it and T, Z and Y
// at the right end when the stack window is on (never in ALG or program mode).
void DrawDisplay() {
    DrawFrame(DISPLAY_TOP, 5);
    const int lineT = DISPLAY_TOP + 1, lineX = DISPLAY_TOP + 2, lineStrip = DISPLAY_TOP + 3;
    const DisplayLine& d = calc.display;
    const attr_t look = calc.entryState == ErrorShown ? Attributes(LookError)
                                                      : ColourAttributes(calc.displayTextColor);
    if (const char16_t* blink = BlinkText()) {
        PutWith(lineX, DISPLAY_LEFT, TextOf(blink, TEXT_SIZE), look);
    } else {
        PutWith(lineX, DISPLAY_LEFT, TextOf(d.mantissaText, MANTISSA_SIZE), look);
        PutWith(lineX, DISPLAY_LEFT + EXPONENT_COLUMN, TextOf(d.exponentText, EXPONENT_SIZE), look);
    }
    for (const std::u16string& text : AnnunciatorTexts())
        PutWith(lineStrip, DISPLAY_LEFT + AnnunciatorColumn(text), text,
                ColourAttributes(calc.annunciatorColor));
    if (calc.stackWindowOn && !calc.algMode && !calc.programMode) {
        const CalcNumber values[3] = {calc.T, calc.Z, calc.Y};
        const char16_t* const names[3] = {u"T ", u"Z ", u"Y "};
        for (int k = 0; k < 3; ++k)
            PutWith(lineT + k, DISPLAY_LEFT + STACK_COLUMN, names[k] + ValueText(values[k]),
                    ColourAttributes(calc.infoTextColor));
    }
}

std::u16string KeyLabelText(int index) {
    for (const PictureLabel& picture : PICTURE_LABELS)
        if (picture.index == index) return picture.label;
    return TextOf(KEY_TABLE[index].label, TEXT_SIZE);
}

// The first keyboard key of a face key, as its key cap names it.
std::u16string KeyboardKeyText(int index) {
    std::string_view keys = KeyboardKeysOf(index);
    const std::string first(keys.substr(0, keys.find(',')));
    if (first.empty()) return {};
    return Utf8ToUtf16(std::string("[") + KeyCapText(first) + "]");
}

void DrawKey(int index) {
    int line = 0, column = 0;
    if (!LegendCellOf(index, line, column)) return;
    const KeyDef& key = KEY_TABLE[index];
    const int width = CELL_WIDTH - 1;
    const int keyLook = index == F_KEY_INDEX ? LookF : index == G_KEY_INDEX ? LookG : LookPlain;
    // The digits' f label is the digit itself (f and a digit set FIX): shown once is enough.
    const std::u16string fLabel = TextOf(key.fLabel, TEXT_SIZE);
    if (fLabel != KeyLabelText(index)) PutCentred(line, column, width, fLabel, LookF);
    PutCentred(line + 1, column, width, KeyLabelText(index), LookKey);
    if (keyLook != LookPlain) {
        // The prefix keys in their own colours, still as key caps.
        mvchgat(line + 1, column, width, Attributes(LookKey) | Attributes(keyLook),
                static_cast<short>(keyLook), nullptr);
    }
    // ENTER is two rows high: its g label and keyboard key go at its lower end.
    const int lower = index == ENTER_INDEX ? LINES_PER_ROW : 0;
    if (index == ENTER_INDEX) {
        for (int k = 2; k < LINES_PER_ROW + 2; ++k)
            PutCentred(line + k, column, width, u"", LookKey);
    }
    PutCentred(line + lower + 2, column, width, TextOf(key.gLabel, TEXT_SIZE), LookG);
    PutCentred(line + lower + 3, column, width, KeyboardKeyText(index), LookDim);
}

void DrawFace() {
    DrawTitle(u"Ctrl+Q quit  Ctrl+L redraw");
    DrawDisplay();
    for (int index = 0; index < KEY_COUNT; ++index)
        if (index != ENTER_LOWER_INDEX) DrawKey(index);
    Put(HELP_LINE, 1, u"f above a key, g below it, [ ] its keyboard key; a mouse click presses it",
        LookDim);
}

// ---------------------------------------------------------------- information screens

void DrawMarks() {
    Put(MARK_LINE, CLOSE_MARK_COLUMN, u"[X] close (Esc)", LookHeading);
    if (calc.screen != HintsScreen)
        Put(MARK_LINE, HINTS_MARK_COLUMN, u"[?] hints (h)", LookHeading);
}

void DrawRegister(int line, int column, const std::u16string& label, CalcNumber value) {
    std::u16string padded = label;
    padded.resize(4, u' ');
    Put(line, column, padded + u": " + ValueText(value));
}

constexpr int FIRST_COLUMN = 4;
constexpr int SECOND_COLUMN = 40;

void DrawRegisters() {
    DrawTitle(u"g RCL: register windows");
    DrawFrame(DISPLAY_TOP, MARK_LINE - DISPLAY_TOP);
    int line = DISPLAY_TOP + 1;
    Put(line++, 2, u"FINANCIAL REGISTERS", LookHeading);
    DrawRegister(line, FIRST_COLUMN, u"N", calc.n);
    DrawRegister(line++, SECOND_COLUMN, u"FV", calc.FV);
    DrawRegister(line, FIRST_COLUMN, u"I", calc.i);
    DrawRegister(line++, SECOND_COLUMN, u"PMT", calc.PMT);
    DrawRegister(line, FIRST_COLUMN, u"PV", calc.PV);
    Put(line++, SECOND_COLUMN, calc.endMode ? u"PMT MODE : END" : u"PMT MODE : BEGIN");
    ++line;
    // R0 to R9 and R.0 to R.9; the cash-flow registers 20 to 30 are not shown.
    Put(line++, 2, u"DATA STORAGE", LookHeading);
    for (int k = 0; k < 10; ++k, ++line) {
        const char16_t digit = static_cast<char16_t>(u'0' + k);
        DrawRegister(line, FIRST_COLUMN, std::u16string(u"R") + digit, calc.registers[k]);
        DrawRegister(line, SECOND_COLUMN, std::u16string(u"R.") + digit, calc.registers[10 + k]);
    }
    DrawMarks();
}

// The hints but the last, which tells of the desktop window's F1.
void DrawHints() {
    DrawTitle(u"hints");
    DrawFrame(DISPLAY_TOP, MARK_LINE - DISPLAY_TOP);
    for (size_t k = 0; k + 1 < HINT_COUNT; ++k)
        Put(DISPLAY_TOP + 2 + static_cast<int>(k), 3, HINT_TEXTS[k], LookHeading);
    DrawMarks();
}

// ---------------------------------------------------------------- a terminal too small

// The words of text in lines of at most width characters.
std::vector<std::string> Wrapped(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        while (static_cast<int>(word.size()) > width) {  // a word longer than a line is cut
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, width));
            word = word.substr(width);
        }
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width)
            lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void DrawTooSmall(int lines, int columns) {
    const std::string text = "Velloran needs a terminal of at least " +
                             std::to_string(MIN_COLUMNS) + " x " + std::to_string(MIN_LINES) +
                             " characters; this one is " + std::to_string(columns) + " x " +
                             std::to_string(lines) + ". Make it larger, or press Ctrl+Q to quit.";
    const std::vector<std::string> wrapped = Wrapped(text, std::max(columns, 1));
    for (int k = 0; k < static_cast<int>(wrapped.size()) && k < lines; ++k)
        mvaddnstr(k, 0, wrapped[k].c_str(), columns);
}

}  // namespace

int LegendKeyAt(int line, int column) {
    const int offset = line - LEGEND_TOP;
    if (offset < 0 || offset >= 4 * LINES_PER_ROW || column < 0) return -1;
    const int legendColumn = column / CELL_WIDTH;
    if (legendColumn >= LEGEND_COLUMNS || column % CELL_WIDTH == CELL_WIDTH - 1) return -1;
    // The face's rows of four keys stand upright in the legend: the last row at the left.
    const int index = 4 * (LEGEND_COLUMNS - 1 - legendColumn) + offset / LINES_PER_ROW;
    return index == ENTER_LOWER_INDEX ? ENTER_INDEX : index;
}

bool LegendCellOf(int index, int& line, int& column) {
    if (index < 0 || index >= KEY_COUNT) return false;
    if (index == ENTER_LOWER_INDEX) index = ENTER_INDEX;
    line = LEGEND_TOP + LINES_PER_ROW * (index % 4);
    column = CELL_WIDTH * (LEGEND_COLUMNS - 1 - index / 4);
    return true;
}

InfoMark InfoMarkAt(int line, int column) {
    if (line != MARK_LINE) return NoMark;
    if (column >= CLOSE_MARK_COLUMN && column < CLOSE_MARK_COLUMN + MARK_WIDTH) return CloseMark;
    if (column >= HINTS_MARK_COLUMN && column < HINTS_MARK_COLUMN + MARK_WIDTH) return HintsMark;
    return NoMark;
}

void SetUpDrawing() {
    const std::string codeset = nl_langinfo(CODESET);
    asciiOnly = codeset != "UTF-8";
    colours = has_colors();
    if (!colours) return;
    start_color();
    use_default_colors();
    init_pair(LookF, COLOR_YELLOW, -1);
    init_pair(LookG, COLOR_BLUE, -1);
    init_pair(LookError, COLOR_RED, -1);
    init_pair(LookHeading, COLOR_BLUE, -1);
    for (short colour = 0; colour < 8; ++colour)
        init_pair(static_cast<short>(COLOUR_PAIR_BASE + colour), colour, -1);
}

void DrawScreen(int lines, int columns) {
    erase();
    if (lines < MIN_LINES || columns < MIN_COLUMNS) {
        DrawTooSmall(lines, columns);
    } else if (calc.screen == RegistersScreen) {
        DrawRegisters();
    } else if (calc.screen == HintsScreen) {
        DrawHints();
    } else {
        DrawFace();
    }
    refresh();
}

void SetTitleNote(const std::string& note) { titleNote = note; }

bool TitleNoteShown() { return !titleNote.empty(); }
