// Program memory: the recorded lines, their keycodes and texts, and the program-mode handlers
// that record and edit them. The lines are plain data in the machine state: `calc.programSteps`
// holds the keycode of line 000 (always 0) and of lines 1 to `calc.programLength` after it, and
// `calc.programLine` is the current line. Putting a line in or taking one out moves the lines
// after it. Every procedure here expects the caller to hold the machine's guard.
#pragma once

#include <cstdint>
#include <string>

using Keycode = int32_t;  // one recorded line: the key and the prefix it was keyed with

constexpr Keycode GTO_KEYCODE_BASE = 30000;  // a GTO step is 30000 + its target line

// The five values a keycode is made of, and the target of a GTO step.
struct KeycodeFields {
    int type;      // PrefixState recorded with the key (10 for a GTO step)
    int row;       // KEY_TABLE row 0-9
    int column;    // KEY_TABLE column 0-3
    int selector;  // label shown: 0 primary, 1 f, 2 g
    int dot;       // "." was keyed after STO or RCL
    int gotoLine;  // target of a GTO step, 0 otherwise
};

// t + 50 d + 100 r + 1000 c + 10000 l; a GTO step (type 10) is 30000 + its target instead.
Keycode EncodeKeycode(const KeycodeFields& fields);
// The fields of a keycode, without touching the machine state.
KeycodeFields SplitKeycode(Keycode keycode);
// SplitKeycode, and the line's dot flag goes into registerDot and a GTO step's target into
// gotoLine, so that showing or executing a line leaves both as the line says.
KeycodeFields DecodeKeycode(Keycode keycode);
// True for a keycode that recording can produce: a recordable prefix type, a key of the table,
// a label selector 0-2, or a GTO step to line 000-999. The loader refuses any other.
bool IsValidKeycode(Keycode keycode);

// The key table belongs to the dispatch, above this folder. It lends program memory the
// functions a line replays when it starts, before any key is pressed; the labels a line shows
// are the key facts' (engine/key_facts.h).

struct ProgramKeys {
    void (*run)(int keyIndex);  // the key's function in run mode
};

void SetProgramKeys(const ProgramKeys& keys);
// The function of the key at keyIndex, as a tap runs it; nothing outside the table.
void RunKeyFunction(int keyIndex);

constexpr int PREFIX_TEXT_SIZE = 12;
extern const char16_t PREFIX_TEXTS[21][PREFIX_TEXT_SIZE];

void ClearProgram();  // no lines, line 000 current
// Replaces the program with count lines; false, changing nothing, when a keycode is not valid or
// there are more lines than memory holds. Line 000 becomes current.
bool SetProgramKeycodes(const Keycode* keycodes, int count);
void GoToLine(int line);  // no range check: the caller makes sure line <= programLength
void StepForward();
void StepBackward();
// Writes a line's text into the display line: the number, PREFIX_TEXTS[type], two blanks and
// the label (the dot of registerDot before it for register prefixes, gotoLine for GTO).
void ShowProgramLine(int line, int type, const char16_t* label);
void ShowCurrentLine();
void EnterProgramMode();                   // f R/S in run mode
std::u16string ProgramLineText(int line);  // the display text of line 0..programLength
Keycode ProgramKeycode(int line);          // keycode of line 1..programLength, else 0
// The line number of GTO and GTO .: three digits keyed into gotoLine. StartGotoNumber makes
// prefix (PrefixGto or PrefixGtoDot) pending with no digit yet; AddGotoDigit takes one digit and
// answers true when it was the third.
void StartGotoNumber(int prefix);
bool AddGotoDigit(int digit);
// Adds a line after the last one without moving the current line; false (nothing added) when
// memory is full or the keycode names no key.
bool AppendProgramKeycode(Keycode keycode);

// Program-mode handlers, one per kind of key; each gets the index of the key released, which it
// records.

void PrgmFinancialKey(int key);  // n i PV PMT FV
void PrgmFunctionKey(int key);   // CHS y^x 1/x %T Δ% % x<>y
void PrgmDigitKey(int key);
void PrgmOperatorKey(int key);  // ÷ × +
void PrgmMinusKey(int key);
void PrgmEexKey(int key);
void PrgmSigmaKey(int key);
void PrgmPointKey(int key);
void PrgmRunStopKey(int key);
void PrgmSstKey(int key);
void PrgmRollDownKey(int key);
void PrgmBackspaceKey(int key);
void PrgmEnterKey(int key);
void PrgmClxKey(int key);
void PrgmFKey(int key);
void PrgmGKey(int key);
void PrgmStoKey(int key);
void PrgmRclKey(int key);
