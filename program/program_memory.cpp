// Program memory: the recorded lines as an array of keycodes after line 000, the keycode of a
// line, its display text, and the program-mode handlers that record a key as a new line after
// the current one or edit and list the program.
#include "program/program_memory.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/key_facts.h"
#include "engine/keys.h"
#include "engine/text.h"

// The prefix part of a line's text, by recorded prefix type; each begins with the colon after
// the line number. The minus sign is U+2212, × U+00D7, ÷ U+00F7.
const char16_t PREFIX_TEXTS[21][PREFIX_TEXT_SIZE] = {
    // text           prefix type
    u":    ",            //  0 none
    u":    f",           //  1 f
    u":    g",           //  2 g
    u":    RCL",         //  3 RCL
    u":    STO",         //  4 STO
    u":    RCL  f",      //  5 RCL f
    u":    STO  f",      //  6 STO f
    u":    RCL  g",      //  7 RCL g
    u":    STO  g",      //  8 STO g
    u":    ",            //  9 exponent entry
    u":    GTO",         // 10 GTO
    u":    ",            // 11 full mantissa shown
    u":    STO +",       // 12 STO +
    u":    STO \u2212",  // 13 STO −
    u":    STO \u00D7",  // 14 STO ×
    u":    STO \u00F7",  // 15 STO ÷
    u":    RCL +",       // 16 RCL +
    u":    RCL \u2212",  // 17 RCL −
    u":    RCL \u00D7",  // 18 RCL ×
    u":    RCL \u00F7",  // 19 RCL ÷
    u":    ",            // 20 GTO .
};
static_assert(std::size(PREFIX_TEXTS) == PREFIX_COUNT);

namespace {

// Recording kinds beside the prefix types themselves (RecordStep).
enum RecordKind { RecordPlain = 0, RecordF = 1, RecordG = 2, RecordRclG = 7 };

bool IsArithmeticPrefix(int p) { return p >= PrefixStoAdd && p <= PrefixRclDiv; }
bool IsRegisterPrefix(int p) { return p == PrefixRcl || p == PrefixSto || IsArithmeticPrefix(p); }
// Types whose line shows the "." of an R.0-R.9 register before the label.
bool ShowsRegisterDot(int t) {
    return (t >= PrefixRcl && t <= PrefixStoG) || IsArithmeticPrefix(t);
}

// The keycode of line 0..programLength; beyond the last line the count goes on from line 000
// again, so that no line number reads past the program.
Keycode KeycodeAt(int line) {
    if (line < 0) line = 0;
    return calc.programSteps[line % (calc.programLength + 1)];
}

ProgramKeys programKeys = {};

const char16_t* KeyLabel(int row, int column, int selector) {
    if (!IsKeyPlace(row, column)) return u"";
    return KeyLabelOf(KeyIndex(row, column), selector);
}

std::u16string ThreeDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3d", value);  // at least three digits, leading zeros
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The text of a line: "000:" for line 0, otherwise the number, the prefix text, two blanks and
// the label, or the target of a GTO step.
std::u16string LineText(int line, int type, int dot, int target, const char16_t* label) {
    std::u16string text = ThreeDigits(line);
    if (line == 0) return text + u":";
    if (type < 0 || type >= PREFIX_COUNT) type = PrefixNone;
    text += PREFIX_TEXTS[type];
    text += u"  ";
    if (type == PrefixGto) return text + ThreeDigits(target);
    if (ShowsRegisterDot(type) && dot) text += u".";
    return text + TextOf(label, TEXT_SIZE);
}

// Puts a new line in at programLine, which the caller has already advanced past the current
// line: the lines from there on move one place down. When memory is full it takes programLine
// back and shows "Error 4", storing nothing.
void InsertStep(int type, int row, int column, int selector) {
    const int at = calc.programLine;
    if (calc.programLength >= MAX_PROGRAM_LINES || at < 1 || at > calc.programLength + 1) {
        calc.programLine -= 1;
        ShowStatus(StatusError4, true);
        return;
    }
    Keycode* steps = calc.programSteps;
    std::copy_backward(steps + at, steps + calc.programLength + 1, steps + calc.programLength + 2);
    steps[at] = EncodeKeycode({type, row, column, selector, calc.registerDot, calc.gotoLine});
    calc.programLength += 1;
    calc.registerDot = 0;
}

// Takes the current line out: the lines after it move one place up and the line before it
// becomes current. Nothing happens at line 000.
void DeleteStep() {
    const int at = calc.programLine;
    if (at < 1 || at > calc.programLength) return;
    Keycode* steps = calc.programSteps;
    std::copy(steps + at + 1, steps + calc.programLength + 1, steps + at);
    steps[calc.programLength] = 0;
    calc.programLength -= 1;
    calc.programLine -= 1;
}

// The common end of most handlers: records the key released as a new line after the current
// one, shows that line and clears the prefix. kind is a RecordKind or the pending prefix type
// itself (3, 4, 10, 12 to 19).
void RecordStep(int kind, int key) {
    int row = key / KEY_COLUMNS;
    int column = key % KEY_COLUMNS;
    if (row == 4 && column == 3) column = 2;  // ENTER is recorded by its first slot
    int type = calc.prefix;
    int selector = 0;
    switch (kind) {
    case RecordPlain: type = PrefixNone; break;
    case RecordF: type = PrefixF, selector = 1; break;
    case RecordG: type = PrefixG, selector = 2; break;
    case RecordRclG: type = PrefixRclG, selector = 2; break;
    default: break;
    }
    calc.programLine += 1;
    ShowProgramLine(calc.programLine, type, KeyLabel(row, column, selector));
    InsertStep(type, row, column, selector);
    calc.prefix = PrefixNone;
}

void RecordPlainStep(int key) { RecordStep(RecordPlain, key); }

int DigitOf(int key) { return key >= 0 && key < KEY_COUNT ? KEY_FACTS[key].digit : 0; }

void ClearPrefixAndShowLine() {
    ShowCurrentLine();
    calc.prefix = PrefixNone;
}

}  // namespace

void SetProgramKeys(const ProgramKeys& keys) { programKeys = keys; }

void RunKeyFunction(int keyIndex) {
    if (keyIndex >= 0 && keyIndex < KEY_COUNT && programKeys.run) programKeys.run(keyIndex);
}

Keycode EncodeKeycode(const KeycodeFields& f) {
    if (f.type == PrefixGto) return GTO_KEYCODE_BASE + f.gotoLine;
    return f.type + 50 * f.dot + 100 * f.row + 1000 * f.column + 10000 * f.selector;
}

KeycodeFields SplitKeycode(Keycode k) {
    KeycodeFields f = {k % 100, (k % 1000) / 100, (k % 10000) / 1000, k / 10000, 0, 0};
    if (f.selector == 3) return {PrefixGto, 7, 2, 2, 0, k - GTO_KEYCODE_BASE};
    if (f.type >= 50) f.dot = 1, f.type -= 50;
    return f;
}

KeycodeFields DecodeKeycode(Keycode k) {
    KeycodeFields f = SplitKeycode(k);
    calc.registerDot = f.dot;
    if (f.type == PrefixGto) calc.gotoLine = f.gotoLine;
    return f;
}

bool IsValidKeycode(Keycode k) {
    if (k < 0 || k > GTO_KEYCODE_BASE + MAX_PROGRAM_LINES) return false;
    if (k >= GTO_KEYCODE_BASE) return true;
    KeycodeFields f = SplitKeycode(k);
    if (f.column > 3) return false;
    switch (f.type) {
    case PrefixNone:
    case PrefixF:
    case PrefixG:
    case PrefixRcl:
    case PrefixSto:
    case PrefixRclG: return true;
    default: return IsArithmeticPrefix(f.type);
    }
}

// ------------------------------------------------------------------ the lines and the position

void ClearProgram() {
    std::fill(std::begin(calc.programSteps), std::end(calc.programSteps), 0);
    calc.programLine = 0;
    calc.programLength = 0;
}

bool SetProgramKeycodes(const Keycode* keycodes, int count) {
    if (count < 0 || count > MAX_PROGRAM_LINES) return false;
    if (!std::all_of(keycodes, keycodes + count, IsValidKeycode)) return false;
    ClearProgram();
    std::copy(keycodes, keycodes + count, calc.programSteps + 1);
    calc.programLength = count;
    return true;
}

void GoToLine(int line) { calc.programLine = line < 0 ? 0 : line; }

void StepForward() {
    calc.programLine = calc.programLine >= calc.programLength ? 0 : calc.programLine + 1;
}

void StepBackward() {
    calc.programLine = calc.programLine <= 0 ? calc.programLength : calc.programLine - 1;
}

void ShowProgramLine(int line, int type, const char16_t* label) {
    std::u16string text = LineText(line, type, calc.registerDot, calc.gotoLine, label);
    CopyText(calc.display.mantissaText, MANTISSA_SIZE, text.c_str());
    calc.display.exponentText[0] = 0;
}

void ShowCurrentLine() {
    KeycodeFields f = DecodeKeycode(KeycodeAt(calc.programLine));
    ShowProgramLine(calc.programLine, f.type, KeyLabel(f.row, f.column, f.selector));
}

void EnterProgramMode() {
    if (!TerminateEntry(false)) return;
    calc.programMode = 1;
    calc.prefix = PrefixNone;
    ShowCurrentLine();
}

std::u16string ProgramLineText(int line) {
    if (line < 0 || line > calc.programLength) return {};
    KeycodeFields f = SplitKeycode(KeycodeAt(line));
    return LineText(line, f.type, f.dot, f.gotoLine, KeyLabel(f.row, f.column, f.selector));
}

Keycode ProgramKeycode(int line) {
    if (line < 1 || line > calc.programLength) return 0;
    return calc.programSteps[line];
}

void StartGotoNumber(int prefix) {
    calc.prefix = prefix;
    calc.gotoLine = 0;
    calc.entryDigitCount = 0;
}

bool AddGotoDigit(int digit) {
    calc.entryDigitCount += 1;
    calc.gotoLine = 10 * calc.gotoLine + digit;
    return calc.entryDigitCount >= 3;
}

bool AppendProgramKeycode(Keycode keycode) {
    if (calc.programLength >= MAX_PROGRAM_LINES || !IsValidKeycode(keycode)) return false;
    calc.programLength += 1;
    calc.programSteps[calc.programLength] = keycode;
    return true;
}

// ------------------------------------------------------------------ program-mode handlers

void PrgmFinancialKey(int key) {
    int p = calc.prefix;
    if (IsFClass(p)) {
        RecordStep(RecordF, key);
    } else if (p == PrefixG || p == PrefixStoG) {
        RecordStep(RecordG, key);
    } else if (p == PrefixRclG) {
        RecordStep(RecordRclG, key);
    } else if (p == PrefixRcl || p == PrefixSto) {
        RecordStep(p, key);
    } else {
        RecordPlainStep(key);
    }
}

void PrgmFunctionKey(int key) {
    int p = calc.prefix;
    RecordStep(IsFClass(p) ? RecordF : IsGClass(p) ? RecordG : RecordPlain, key);
}

// The digit rule: f-class records FIX d, a register prefix records the register, three digits
// after GTO record a GTO step and after GTO . move to that line.
void PrgmDigitKey(int key) {
    int p = calc.prefix;
    if (IsGClass(p)) {
        RecordStep(RecordG, key);
    } else if (IsFClass(p)) {
        RecordStep(RecordF, key);
    } else if (IsRegisterPrefix(p)) {
        RecordStep(p, key);
    } else if (p == PrefixGto || p == PrefixGtoDot) {
        if (!AddGotoDigit(DigitOf(key))) return;
        if (p == PrefixGto) {
            RecordStep(PrefixGto, key);
        } else if (calc.gotoLine > calc.programLength) {
            ShowStatus(StatusError4, true);
        } else {
            GoToLine(calc.gotoLine);
            ClearPrefixAndShowLine();
        }
    } else {
        RecordPlainStep(key);
    }
}

void PrgmOperatorKey(int key) {
    int p = calc.prefix;
    int column = key % KEY_COLUMNS;  // ÷ 0, × 1, + 3

    int offset = column == 0 ? 3 : column == 1 ? 2 : 0;
    if (IsGClass(p)) {
        RecordStep(RecordG, key);
    } else if (p == PrefixRcl) {
        calc.prefix = PrefixRclAdd + offset;
    } else if (p == PrefixSto) {
        calc.prefix = PrefixStoAdd + offset;
    } else {
        RecordPlainStep(key);
    }
}

void PrgmMinusKey(int key) {
    if (calc.prefix == PrefixRcl) {
        calc.prefix = PrefixRclSub;
    } else if (calc.prefix == PrefixSto) {
        calc.prefix = PrefixStoSub;
    } else {
        RecordPlainStep(key);
    }
}

void PrgmEexKey(int key) {
    int p = calc.prefix;
    if (p == PrefixSto) return;  // STO stays pending
    RecordStep(IsFClass(p) ? RecordF : IsGClass(p) ? RecordG : RecordPlain, key);
}

void PrgmSigmaKey(int key) {
    int p = calc.prefix;
    if (IsGClass(p)) {
        RecordStep(RecordG, key);  // Σ-
    } else if (p == PrefixRcl) {
        RecordStep(PrefixRcl, key);  // RCL Σ+ recalls the sums
    } else {
        RecordPlainStep(key);
    }
}

void PrgmPointKey(int key) {
    int p = calc.prefix;
    if (IsFClass(p)) {
        RecordStep(RecordF, key);
    } else if (IsGClass(p)) {
        RecordStep(RecordG, key);
    } else if (IsRegisterPrefix(p)) {
        calc.registerDot = 1;
    } else if (p == PrefixGto) {
        StartGotoNumber(PrefixGtoDot);
    } else {
        RecordPlainStep(key);
    }
}

void PrgmRunStopKey(int key) {
    int p = calc.prefix;
    if (IsGClass(p)) {
        RecordStep(RecordG, key);  // PSE
    } else if (IsFClass(p)) {
        // Leaves program mode at line 000 and shows X again.
        calc.programMode = 0;
        calc.jumpLine = 0;
        GoToLine(0);
        ShowX();
        FinishOperation(LiftKeep);
    } else {
        RecordPlainStep(key);
    }
}

void PrgmSstKey(int key) {
    int p = calc.prefix;
    if (IsFClass(p)) {
        RecordStep(RecordF, key);  // CLEAR Σ
        return;
    }
    if (IsGClass(p)) {
        StepBackward();
    } else {
        StepForward();
    }
    ClearPrefixAndShowLine();
}

void PrgmRollDownKey(int key) {
    int p = calc.prefix;
    if (IsFClass(p)) {
        ClearProgram();  // CLEAR PRGM
        ClearPrefixAndShowLine();
    } else if (IsGClass(p)) {
        StartGotoNumber(PrefixGto);
    } else {
        RecordPlainStep(key);
    }
}

void PrgmBackspaceKey(int key) {
    int p = calc.prefix;
    if (IsGClass(p)) {
        RecordStep(RecordG, key);  // x=0
    } else if (p == PrefixNone) {
        DeleteStep();
        ShowCurrentLine();
    } else {
        calc.prefix = PrefixNone;
    }
}

void PrgmEnterKey(int key) {
    int p = calc.prefix;
    if (IsFClass(p)) {
        calc.prefix = PrefixNone;
        calc.gotoLine = 0;
        calc.entryDigitCount = 0;
        calc.registerDot = 0;
    } else {
        RecordStep(IsGClass(p) ? RecordG : RecordPlain, key);  // g ENTER is =
    }
}

void PrgmClxKey(int key) {
    if (IsFClass(calc.prefix)) {
        calc.prefix = PrefixNone;
    } else {
        RecordPlainStep(key);
    }
}

void PrgmFKey(int) {
    int p = calc.prefix;
    calc.prefix = p == PrefixF     ? PrefixNone
                  : p == PrefixRcl ? PrefixRclF
                  : p == PrefixSto ? PrefixStoF
                                   : PrefixF;
}

void PrgmGKey(int) {
    int p = calc.prefix;
    calc.prefix = p == PrefixG     ? PrefixNone
                  : p == PrefixRcl ? PrefixRclG
                  : p == PrefixSto ? PrefixStoG
                                   : PrefixG;
}

void PrgmStoKey(int) {
    calc.prefix = calc.prefix == PrefixSto ? PrefixNone : PrefixSto;
    calc.registerDot = 0;
}

void PrgmRclKey(int) {
    calc.prefix = calc.prefix == PrefixRcl ? PrefixNone : PrefixRcl;
    calc.registerDot = 0;
}
