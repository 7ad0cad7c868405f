// The terminal face's screen, 80 x 24 character cells: a title line, the display window with
// the display line, the annunciators under it and the stack window at its right end, then the
// keys as a legend in the face's own layout (four rows of ten, ENTER two rows high), each with
// its f label above (under the brackets that group some of them), its g label below and its
// keyboard key; the register windows and the hints in place of the face; and, in a smaller
// terminal, a message saying how large it must be.
#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/error_meanings.h"
#include "engine/key_facts.h"
#include "engine/text.h"
#include "finance/flow_diagram.h"
#include "finance/schedule.h"
#include "machine/history.h"
#include "platform/utf.h"
#include "presentation/annunciators.h"
#include "presentation/info_texts.h"
#include "presentation/keymap.h"
#include "run/runner.h"
#include "store/state_file.h"
#include "terminal/text_face.h"

namespace {

std::string titleNote;  // shown on the title line while not empty (under the machine's guard)

// ---------------------------------------------------------------- layout
constexpr int TITLE_LINE = 0;
constexpr int DISPLAY_TOP = 1;            // the display window's frame, five lines high
constexpr int DISPLAY_LEFT = 2;           // column of the display line's first character
constexpr int CELL_WIDTH = 8;             // seven characters and a gap
constexpr int LEGEND_COLUMNS = 10;        // keys in a row, as the face shows them
constexpr int MARK_LINE = MIN_LINES - 3;  // the marks of the information screens
constexpr int CLOSE_MARK_COLUMN = 2;
constexpr int HINTS_MARK_COLUMN = 24;
constexpr int MARK_WIDTH = 18;

// The four rows of keys under the display window. A row is its f labels, the keys' own labels,
// the g labels and the keyboard keys, one line each; the two rows whose f functions the face
// groups under brackets (BOND, DEPRECIATION, CLEAR) have a line for the brackets above.
struct LegendRow {
    int top;           // the row's first line
    int bracketLines;  // 1 when the row starts with a line of brackets
};
// clang-format off
const LegendRow LEGEND_ROWS[] = {
    // top  bracket lines   index
    {6,     0},             // 0  n, i, PV ...
    {10,    1},             // 1  y^x, 1/x ... under BOND and DEPRECIATION
    {15,    1},             // 2  R/S, SST ... under CLEAR
    {20,    0},             // 3  CLx, f, g ...
};
// clang-format on
static_assert(std::size(LEGEND_ROWS) == 4);
constexpr int LEGEND_END = MIN_LINES;  // the last row ends with the screen

int RowEnd(int row) { return row + 1 < 4 ? LEGEND_ROWS[row + 1].top : LEGEND_END; }
// The line of a row's f labels; the key's label, the g label and the keyboard key follow.
int FLine(int row) { return LEGEND_ROWS[row].top + LEGEND_ROWS[row].bracketLines; }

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

}  // namespace

// The face's print of the key from its facts; the point key's raised dot as a full stop.
std::u16string LegendLabel(int index, int selector) {
    if (index < 0 || index >= KEY_COUNT) return {};
    const KeyFacts& key = KEY_FACTS[index];
    const std::u16string text = selector == 1   ? key.printedF
                                : selector == 2 ? key.printedG
                                                : key.printed;
    return text == u"•" ? u"." : text;
}

namespace {

// ---------------------------------------------------------------- looks
// Colour pairs; without colours every look falls back to attributes that read as well.
enum Look : int {
    LookPlain = 0,
    LookF,        // f labels, the brackets and the f key: orange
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
    case LookF: return colours ? COLOR_PAIR(LookF) | (COLORS >= 256 ? A_BOLD : 0) : A_NORMAL;
    case LookG: return colours ? COLOR_PAIR(LookG) | A_BOLD : A_NORMAL;
    case LookError: return colours ? COLOR_PAIR(LookError) | A_BOLD : A_BOLD | A_REVERSE;
    case LookHeading: return colours ? COLOR_PAIR(LookHeading) | A_BOLD : A_BOLD;
    case LookDim: return A_DIM;
    case LookKey: return A_REVERSE;
    default: return A_NORMAL;
    }
}

// ---------------------------------------------------------------- drawing helpers

// Columns on the screen: every character the calculator shows takes one, but a combining mark
// (the bar of x-bar, the hat of x-hat), which stands on the character before it.
size_t Width(const std::u16string& text) {
    if (asciiOnly) return TerminalText(text, true).size();
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                             [](char16_t c) { return c < 0x0300 || c > 0x036F; }));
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
    if (asciiOnly) text = Utf8ToUtf16(TerminalText(text, true));  // spelled as a whole first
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
    // An error message shown is named there with its meaning, in the error's look.
    const std::string error = ShownErrorNote();
    const std::string& note = titleNote.empty() ? error : titleNote;
    std::u16string text = note.empty() ? std::u16string(right) : Utf8ToUtf16(note);
    if (!note.empty()) {
        const size_t room = MIN_COLUMNS - 1 - (problem.empty() ? 10 : 51);
        if (text.size() > room) text = u"..." + text.substr(text.size() - (room - 3));
    }
    const int look = titleNote.empty() && !error.empty() ? LookError : LookDim;
    Put(TITLE_LINE, MIN_COLUMNS - 1 - static_cast<int>(Width(text)), text, look);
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
    const int row = index % 4;
    const int fLine = FLine(row);
    const int width = CELL_WIDTH - 1;
    // The keys whose caps the face colours (f orange, g blue) in those colours here too.
    const KeyTone tone = KEY_FACTS[index].tone;
    const int keyLook = tone == ToneF ? LookF : tone == ToneG ? LookG : LookPlain;
    PutCentred(fLine, column, width, LegendLabel(index, 1), LookF);
    PutCentred(fLine + 1, column, width, LegendLabel(index, 0), LookKey);
    if (keyLook != LookPlain) {
        // The prefix keys in their own colours, still as key caps.
        mvchgat(fLine + 1, column, width, Attributes(LookKey) | Attributes(keyLook),
                static_cast<short>(keyLook), nullptr);
    }
    // ENTER is two rows high: its g label and keyboard key go at the lower row's end.
    int gLine = fLine + 2;
    if (index == ENTER_INDEX) {
        gLine = FLine(row + 1) + 2;
        for (int k = fLine + 2; k < gLine; ++k) PutCentred(k, column, width, u"", LookKey);
    }
    PutCentred(gLine, column, width, LegendLabel(index, 2), LookG);
    PutCentred(gLine + 1, column, width, KeyboardKeyText(index), LookDim);
}

// A bracket over the f labels of the keys it groups, as the face prints it: a line with bent
// ends from the first key's cell to the last one's, its text in the middle.
void DrawBracket(const KeyBracket& bracket) {
    int line = 0, left = 0, right = 0;
    if (!LegendCellOf(bracket.firstKey, line, left) || !LegendCellOf(bracket.lastKey, line, right))
        return;
    const int end = right + CELL_WIDTH - 2;  // the last key's cell's last column
    const attr_t look = Attributes(LookF);
    attron(look);
    mvaddch(line, left, ACS_ULCORNER);
    mvhline(line, left + 1, ACS_HLINE, end - left - 1);
    mvaddch(line, end, ACS_URCORNER);
    attroff(look);
    const std::u16string text = u" " + std::u16string(bracket.text) + u" ";
    const int width = static_cast<int>(Width(text));
    Put(line, left + (end + 1 - left - width) / 2, text, LookF);
}

void DrawFace() {
    DrawTitle(u"Ctrl+Q quit  Ctrl+L redraw");
    if (StateSaveProblem().empty() && titleNote.empty())
        Put(TITLE_LINE, 11, u"f above, g below, [keyboard key]", LookDim);
    DrawDisplay();
    for (int index = 0; index < KEY_COUNT; ++index)
        if (index != ENTER_LOWER_INDEX) DrawKey(index);
    for (const KeyBracket& bracket : KEY_BRACKETS) DrawBracket(bracket);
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
    if (column < 0) return -1;
    const int legendColumn = column / CELL_WIDTH;
    if (legendColumn >= LEGEND_COLUMNS || column % CELL_WIDTH == CELL_WIDTH - 1) return -1;
    for (int row = 0; row < 4; ++row) {
        if (line < LEGEND_ROWS[row].top || line >= RowEnd(row)) continue;
        // The face's rows of four keys stand upright in the legend: the last row at the left.
        const int index = 4 * (LEGEND_COLUMNS - 1 - legendColumn) + row;
        return index == ENTER_LOWER_INDEX ? ENTER_INDEX : index;
    }
    return -1;
}

bool LegendCellOf(int index, int& line, int& column) {
    if (index < 0 || index >= KEY_COUNT) return false;
    if (index == ENTER_LOWER_INDEX) index = ENTER_INDEX;
    line = LEGEND_ROWS[index % 4].top;
    column = CELL_WIDTH * (LEGEND_COLUMNS - 1 - index / 4);
    return true;
}

InfoMark InfoMarkAt(int line, int column) {
    if (line != MARK_LINE) return NoMark;
    if (column >= CLOSE_MARK_COLUMN && column < CLOSE_MARK_COLUMN + MARK_WIDTH) return CloseMark;
    if (column >= HINTS_MARK_COLUMN && column < HINTS_MARK_COLUMN + MARK_WIDTH) return HintsMark;
    return NoMark;
}

// The colours of the labels read on a light background (xterm's black on white) as on a dark
// one, since the terminal's background is not known: with 256 colours an orange and a blue of
// middle lightness, each with a contrast of about 4 to 1 against both white and black; with
// eight, red for the f labels (yellow would vanish on white) and blue, made bright by bold, for
// the g labels. NO_COLOR set to anything but the empty text turns colours off.
struct LabelColours {
    short f, g, heading;
};
constexpr LabelColours COLOURS_256 = {166, 32, 32};
constexpr LabelColours COLOURS_8 = {COLOR_RED, COLOR_BLUE, COLOR_BLUE};

void SetUpDrawing() {
    const std::string codeset = nl_langinfo(CODESET);
    asciiOnly = codeset != "UTF-8";
    const char* noColour = std::getenv("NO_COLOR");
    colours = has_colors() && !(noColour && *noColour);
    if (!colours) return;
    start_color();
    use_default_colors();
    const LabelColours& labels = COLORS >= 256 ? COLOURS_256 : COLOURS_8;
    init_pair(LookF, labels.f, -1);
    init_pair(LookG, labels.g, -1);
    init_pair(LookError, COLOR_RED, -1);
    init_pair(LookHeading, labels.heading, -1);
    for (short colour = 0; colour < 8; ++colour)
        init_pair(static_cast<short>(COLOUR_PAIR_BASE + colour), colour, -1);
}

// ---------------------------------------------------------------- panels

namespace {

struct TextPanels {
    int shown = 0;  // TextTape, TextSchedule, TextDiagram, or 0
    int diagram = TvmDiagram;
};
TextPanels textPanels;

// The panel's box: beside the face, or over the keys below the display.
struct PanelBox {
    int top, left, width, height;
};

PanelBox PanelBoxFor(int lines, int columns) {
    if (columns >= MIN_COLUMNS + PANEL_COLUMNS)
        return {1, MIN_COLUMNS + 1, columns - MIN_COLUMNS - 2, lines - 1};
    const int top = DISPLAY_TOP + 5;
    return {top, 0, MIN_COLUMNS, lines - top};
}

void PutCut(int line, int column, int width, const std::string& text, int look = LookPlain) {
    std::u16string shown = Utf8ToUtf16(text);
    if (asciiOnly) shown = Utf8ToUtf16(TerminalText(shown, true));
    while (!shown.empty() && static_cast<int>(Width(shown)) > width) shown.pop_back();
    Put(line, column, shown, look);
}

// Right-aligned in a field ending before column end.
void PutRight(int line, int end, const std::string& text, int look = LookPlain) {
    std::u16string shown = Utf8ToUtf16(text);
    if (asciiOnly) shown = Utf8ToUtf16(TerminalText(shown, true));
    Put(line, end - static_cast<int>(Width(shown)), shown, look);
}

void DrawTapeText(const PanelBox& box) {
    PutCut(box.top, box.left + 1, box.width, "Tape (Ctrl+T closes)", LookHeading);
    const std::vector<std::string> lines = TapeLinesHeld();
    const int rows = box.height - 1;
    const size_t first = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
    int line = box.top + 1;
    for (size_t k = first; k < lines.size(); ++k, ++line) {
        const bool error = lines[k].find("Error") != std::string::npos;
        PutCut(line, box.left + 1, box.width - 1, lines[k], error ? LookError : LookPlain);
    }
}

void DrawScheduleText(const PanelBox& box) {
    PutCut(box.top, box.left + 1, box.width, "Amortization (Ctrl+A closes)", LookHeading);
    const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc));
    if (!schedule.error.empty()) {
        PutCut(box.top + 2, box.left + 1, box.width - 1, "No schedule: " + schedule.error);
        return;
    }
    const int step = std::max(12, (box.width - 12) / 3);
    const int ends[] = {box.left + 11, box.left + 11 + step, box.left + 11 + 2 * step,
                        box.left + 11 + 3 * step};
    const auto Row = [&](int line, const std::string(&cells)[4], int look) {
        for (int c = 0; c < 4; ++c) PutRight(line, ends[c], cells[c], look);
    };
    Row(box.top + 1, {"Pmts", "Interest", "Principal", "Balance"}, LookDim);
    const DisplayFormat& f = schedule.format;
    int line = box.top + 2;
    const int last = box.top + box.height - 1;
    for (const ScheduleGroup& g : schedule.groups) {
        if (line >= last) break;
        Row(line++,
            {std::to_string(g.first) + "-" + std::to_string(g.last), ShownNumber(f, g.interest),
             ShownNumber(f, g.principal), ShownNumber(f, g.balance)},
            LookPlain);
    }
    Row(line,
        {"Total", ShownNumber(f, schedule.interest), ShownNumber(f, schedule.principal),
         ShownNumber(f, schedule.balance)},
        LookF);
}

// The diagram in text: a column of four characters per kept period, arrows of │ with a head
// of ▲ or ▼ to scale, the time line of ─ and the periods under it.
void DrawDiagramText(const PanelBox& box) {
    const FlowDiagram diagram =
        MakeFlowDiagram(FlowInputsOf(calc), static_cast<FlowDiagramKind>(textPanels.diagram));
    PutCut(box.top, box.left + 1, box.width,
           std::string(diagram.kind == TvmDiagram ? "Time value of money" : "Cash flows") +
               " (Ctrl+D)",
           LookHeading);
    if (!diagram.error.empty()) {
        PutCut(box.top + 2, box.left + 1, box.width - 1, "No diagram: " + diagram.error);
        return;
    }
    if (diagram.hasNpv)
        PutCut(box.top + 1, box.left + 1, box.width - 1,
               "NPV at i " + ShownNumber(diagram.format, diagram.rate) +
                   " %: " + ShownNumber(diagram.format, diagram.npv));
    const int reach = std::max(1, (box.height - 4) / 2);
    const int axis = box.top + 2 + reach;
    const int slots = std::min<int>(static_cast<int>(diagram.slots.size()), (box.width - 2) / 4);
    for (int column = box.left + 1; column < box.left + 1 + 4 * slots; ++column)
        Put(axis, column, u"─", LookDim);
    for (int k = 0; k < slots; ++k) {
        const FlowSlot& slot = diagram.slots[static_cast<size_t>(k)];
        const int column = box.left + 2 + 4 * k;
        const std::string label = slot.omitted ? "\u2026" : PeriodText(slot.period);
        PutCut(axis + reach + 1 <= box.top + box.height - 1 ? axis + reach + 1 : axis + 1,
               column - 1, 4, label, LookDim);
        int offset = 0;
        for (const FlowArrow& arrow : slot.arrows) {
            const double share =
                diagram.largest > 0 ? std::fabs(arrow.amount) / diagram.largest : 0;
            const int length = std::max(1, static_cast<int>(std::lround(share * reach)));
            const bool up = arrow.amount > 0;
            const int look = up ? LookG : LookF;
            for (int r = 1; r <= length; ++r) {
                const int line = up ? axis - r : axis + r;
                Put(line, column + offset, r == length ? (up ? u"▲" : u"▼") : u"│", look);
            }
            ++offset;
        }
    }
    if (slots < static_cast<int>(diagram.slots.size()))
        Put(axis, box.left + 1 + 4 * slots, u"…", LookDim);
}

void DrawTextPanel(int lines, int columns) {
    const PanelBox box = PanelBoxFor(lines, columns);
    for (int line = box.top; line < box.top + box.height; ++line)
        mvhline(line, box.left, ' ', box.width + (box.left == 0 ? 0 : 1));
    switch (textPanels.shown) {
    case TextTape: DrawTapeText(box); break;
    case TextSchedule: DrawScheduleText(box); break;
    default: DrawDiagramText(box); break;
    }
}

}  // namespace

void ToggleTextPanel(int command) {
    if (command == TextDiagram && textPanels.shown == TextDiagram &&
        textPanels.diagram == TvmDiagram) {
        textPanels.diagram = CashFlowDiagram;
    } else if (textPanels.shown == command) {
        textPanels.shown = 0;
    } else {
        textPanels.shown = command;
        textPanels.diagram = TvmDiagram;
    }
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
        if (textPanels.shown) DrawTextPanel(lines, columns);
    }
    refresh();
}

void SetTitleNote(const std::string& note) { titleNote = note; }

bool TitleNoteShown() { return !titleNote.empty(); }
