// The terminal face's own pieces, shared by its files and its tests: the keys a terminal
// reports turned into the keyboard map's names, the layout of the screen in character cells
// with its hit tests, and the drawing of each screen with ncurses.
#pragma once

#include <string>
#include <string_view>

// ---------------------------------------------------------------- keys (text_keys.cpp)
// The terminal's own commands, which press no face key.
enum TextCommand : int {
    TextNoCommand = 0,
    TextQuit = 1,        // Ctrl+Q, Ctrl+C: the calculator ends as on closing its window
    TextRedraw = 2,      // Ctrl+L: the whole screen drawn again
    TextResize = 3,      // the terminal's size changed
    TextMouse = 4,       // a mouse event waits to be read
    TextUndo = 5,        // Ctrl+Z: the last operation taken back
    TextRedo = 6,        // Ctrl+Y: put back
    TextTape = 7,        // Ctrl+T: the tape beside the face, or over its keys in 80 columns
    TextSchedule = 8,    // Ctrl+A: the amortization schedule likewise
    TextDiagram = 9,     // Ctrl+D: the cash-flow diagram (again: the cash flows, then closed)
    TextCopyTape = 10,   // Ctrl+Shift+C (or Alt+C): the whole tape to the clipboard (OSC 52)
    TextSaveTape = 11,   // Ctrl+Shift+S (or Alt+S): the tape as text beside the state file
    TextClearTape = 12,  // Ctrl+Shift+X (or Alt+X): the tape emptied
};

// What a key read from the terminal stands for: a keysym name as the keyboard map takes them
// ("v", "F", "Return", "slash", "Down", "F5"), or one of the commands. A key with neither (an
// unknown function key, a control character) gives an empty name and TextNoCommand.
struct TextKey {
    std::string keysym;
    int command = TextNoCommand;
};
TextKey TextKeyOf(int cursesKey);

// The command of what a terminal sends after an Escape, when it is one: Alt with a letter
// ("c"), or Ctrl+Shift with a letter as terminals that tell it from Ctrl report it, in xterm's
// form ("[27;6;67~") or the CSI u form ("[67;6u", "[99;6u"). TextNoCommand for anything else.
int TextCommandAfterEscape(std::string_view sequence);

// The OSC 52 sequence that asks the terminal to put text on its clipboard.
std::string ClipboardSequence(std::string_view text);

// The short text that names a keyboard key on a key cap of the legend ("Return" is "Ret",
// "slash" is "/", "shift+f" is "F"); the keysym itself where it is short already.
std::string KeyCapText(std::string_view keysym);

// The calculator's text for the terminal: UTF-8, or with ascii set each character outside ASCII
// spelled with ASCII ones ("÷" as "/", "Σ+" as "S+"), for a terminal whose locale is not UTF-8.
std::string TerminalText(std::u16string_view text, bool ascii);

// ---------------------------------------------------------------- legend (text_screen.cpp)
// What the legend prints for a face key (KEY_TABLE index) under a selector: 0 on the key, 1 its f
// label above it, 2 its g label below, as the key facts have the face's print, in the face's
// own characters (TerminalText spells them for a terminal without UTF-8). The point key's raised
// dot, which a character cell shows as a stray mark, is the terminal's full stop. The brackets
// over groups of f labels are the key facts' KEY_BRACKETS.
std::u16string LegendLabel(int index, int selector);

// ---------------------------------------------------------------- layout (text_screen.cpp)
constexpr int MIN_COLUMNS = 80;  // the smallest terminal the face is drawn in
constexpr int MIN_LINES = 24;

// The face key whose cell of the legend holds the character cell (line, column) of the screen,
// as KEY_TABLE index, or -1; both halves of ENTER answer 18.
int LegendKeyAt(int line, int column);
// The line and first column of a face key's cell in the legend (the upper half for ENTER), or
// false for an index outside the table.
bool LegendCellOf(int index, int& line, int& column);

// The marks of the information screens, as the panel has them.
enum InfoMark : int { NoMark = 0, CloseMark = 1, HintsMark = 2 };
InfoMark InfoMarkAt(int line, int column);

// ---------------------------------------------------------------- drawing (text_screen.cpp)
// Chooses colours (when the terminal has them) and ASCII texts (when its locale is not UTF-8);
// called once ncurses has started.
void SetUpDrawing();
// Draws the current screen into the ncurses screen for a terminal of lines x columns, then
// shows it: the face, a register window or the hints, or, below the smallest size, a message
// saying how large it must be. The caller holds the machine's guard.
void DrawScreen(int lines, int columns);
// A note shown on the title line in place of the keys' reminder until it is set empty again
// (the end kept when it is too long for the line). The caller holds the machine's guard.
void SetTitleNote(const std::string& note);
bool TitleNoteShown();

// The panel shown with the face (0 none, else the command that opened it: TextTape,
// TextSchedule, TextDiagram): beside the face when the terminal has PANEL_COLUMNS more columns,
// otherwise over the keys below the display. The same command again closes it (the diagram's
// first turns from the TVM registers to the cash flows).
constexpr int PANEL_COLUMNS = 44;
void ToggleTextPanel(int command);
