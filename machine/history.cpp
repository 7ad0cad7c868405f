// The undo steps and the tape, fed by the machine's entry at each key's touch and release.
// An operation opens at the touch of its first key (a prefix, or the function itself) and
// closes at the release of a key that leaves no prefix pending: the state kept at its opening
// is then an undo step, if the operation changed anything, and the keys make a tape line.
#include "machine/history.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "dispatch/keyboard.h"
#include "engine/calc_state.h"
#include "engine/display.h"
#include "engine/entry.h"
#include "engine/error_meanings.h"
#include "engine/key_facts.h"
#include "engine/key_names.h"
#include "machine/machine.h"
#include "machine/worker.h"
#include "platform/utf.h"
#include "store/snapshot.h"
#include "store/tape_file.h"

namespace {

struct History {
    bool undoOn = false, tapeOn = false;
    std::deque<MachineSnapshot> undo, redo;
    bool stepOpen = false;
    MachineSnapshot stepStart;

    std::deque<std::string> tape;
    uint64_t tapeVersion = 0;
    uint64_t savedVersion = 0;  // the version the tape file holds
    size_t addedThisRun = 0;    // lines this process added, the dropped ones too
    // The operation being keyed, for its tape line.
    bool lineOpen = false;
    std::string keys;    // the labels so far, "g 12÷"
    std::string number;  // the number keyed before the operation's first key, "300,000"
    CalcNumber xBefore = 0;
    bool runLine = false;      // the operation started a run or a job: its line waits for the end
    bool clearsError = false;  // the key only takes an error message away: no line
};

History history;

bool Running() { return calc.runActive || calc.pauseActive || BackgroundWorkGiven(); }

// A prefix that waits for the rest of its operation (the exponent of a number being keyed and
// the full mantissa shown belong to no operation).
bool PrefixPending() {
    return calc.prefix != PrefixNone && calc.prefix != PrefixExponent &&
           calc.prefix != PrefixMantissa;
}

std::string Trimmed(const std::u16string& text) {
    size_t first = text.find_first_not_of(u' '), last = text.find_last_not_of(u' ');
    if (first == std::u16string::npos) return "";
    return Utf16ToUtf8(text.substr(first, last - first + 1));
}

// The display line as it reads: the mantissa, then the exponent after a blank.
std::string DisplayText() {
    std::string text = Trimmed(calc.display.mantissaText);
    const std::string exponent = Trimmed(calc.display.exponentText);
    if (!exponent.empty()) text += " " + exponent;
    return text;
}

// The number being keyed as the display shows it, without the point that ends an integer.
std::string KeyedNumber() {
    std::u16string mantissa = calc.display.mantissaText;
    size_t last = mantissa.find_last_not_of(u' ');
    if (last != std::u16string::npos) mantissa.resize(last + 1);
    const std::string exponent = Trimmed(calc.display.exponentText);
    if (exponent.empty() && !mantissa.empty() && mantissa.back() == DecimalMark())
        mantissa.pop_back();
    std::string text = Trimmed(mantissa);
    if (!exponent.empty()) text += " " + exponent;
    return text;
}

// The value a number being keyed will have, the machine left keying as it was.
CalcNumber EnteredValue() {
    if (calc.entryState != Entering) return calc.X;
    const CalcNumber x = calc.X;
    const int32_t entryState = calc.entryState, prefix = calc.prefix;
    const Flag overflow = calc.overflowFlag;
    TerminateEntry(false);
    const CalcNumber value = calc.X;
    calc.X = x;
    calc.entryState = entryState;
    calc.prefix = prefix;
    calc.overflowFlag = overflow;
    return value;
}

// A key as the face labels it under the prefix pending when it is pressed.
std::string KeyLabel(int key, int prefix) {
    const KeyFacts& def = KEY_FACTS[key];

    const char16_t* label = def.label;
    if (IsFClass(prefix) && def.fLabel[0]) label = def.fLabel;
    if (IsGClass(prefix) && def.gLabel[0]) label = def.gLabel;
    // f and g wear their letter on the key's colour, not as a printed label.
    return label[0] ? Utf16ToUtf8(label) : KeyToken(key);
}

void AddTapeLine(const std::string& line) {
    history.tape.push_back(line);
    if (history.tape.size() > TAPE_LINES) history.tape.pop_front();
    ++history.addedThisRun;
    ++history.tapeVersion;
}

bool SameBits(CalcNumber a, CalcNumber b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The operation's line, from its keys and what the display shows now.
void CloseTapeLine() {
    if (history.clearsError) {
        history.lineOpen = false;
        history.keys.clear();
        return;
    }
    std::string line = history.number.empty() ? history.keys : history.number + " " + history.keys;
    // An error with its meaning ("Error 0: improper math").
    const std::string error = ShownErrorNote();
    if (!error.empty())
        line += " \u2192 " + error;
    else if (calc.programMode || !SameBits(calc.X, history.xBefore))
        line += " \u2192 " + DisplayText();
    AddTapeLine(line);
    history.lineOpen = false;
    history.runLine = false;
    history.keys.clear();
    history.number.clear();
}

void PushUndo(MachineSnapshot snapshot) {
    history.undo.push_back(std::move(snapshot));
    if (history.undo.size() > UNDO_STEPS) history.undo.pop_front();
    history.redo.clear();
}

// Puts back the top of `from`, keeping the state of now on `to`.
UndoAnswer Move(std::deque<MachineSnapshot>& from, std::deque<MachineSnapshot>& to) {
    if (from.empty()) return UndoNone;
    to.push_back(TakeSnapshot());
    if (to.size() > UNDO_STEPS) to.pop_front();
    bool look = false;
    RestoreSnapshot(from.back(), look);
    from.pop_back();
    if (look) {
        FaceFollowRotation();
        FaceFollowBrightness();
    }
    return UndoDone;
}

// A step whose effect has passed without a key (the full mantissa shown for a moment after f
// ENTER) would take nothing back: it goes.
void DropPassedStep(const MachineSnapshot& now) {
    if (!history.undo.empty() && history.undo.back() == now) history.undo.pop_back();
}

UndoAnswer Step(bool redo) {
    if (Running() || calc.keyDown) return UndoWhileRunning;
    if (!history.stepOpen) DropPassedStep(TakeSnapshot());
    // An operation half keyed (a prefix pending) is taken back first, as the last key.
    if (!redo && history.stepOpen) {
        history.stepOpen = false;
        if (TakeSnapshot() != history.stepStart) {
            history.redo.push_back(TakeSnapshot());
            bool look = false;
            RestoreSnapshot(history.stepStart, look);
            history.lineOpen = false;
            return UndoDone;
        }
    }
    history.stepOpen = false;
    history.lineOpen = false;
    UndoAnswer answer = redo ? Move(history.redo, history.undo) : Move(history.undo, history.redo);
    if (answer == UndoDone && history.tapeOn)
        AddTapeLine(std::string(redo ? "redo" : "undo") + " \u2192 " + DisplayText());
    return answer;
}

}  // namespace

void MachineKeepHistory(bool undo, bool tape) {
    MachineAccess access;
    history.undoOn = undo;
    history.tapeOn = tape;
    history.stepOpen = false;
    history.lineOpen = false;
}

UndoAnswer HistoryUndo(bool redo) { return Step(redo); }

const char* UndoAnswerText(UndoAnswer answer, bool redo) {
    switch (answer) {
    case UndoDone: return "";
    case UndoNone: return redo ? "Nothing to redo" : "Nothing to undo";
    default: return redo ? "Redo waits for the run to end" : "Undo waits for the run to end";
    }
}

size_t MachineUndoSteps() {
    MachineAccess access;
    return history.undo.size();
}

size_t MachineRedoSteps() {
    MachineAccess access;
    return history.redo.size();
}

void MachineForgetSteps() {
    MachineAccess access;
    history.undo.clear();
    history.redo.clear();
    history.stepOpen = false;
}

std::vector<std::string> TapeLines() {
    MachineAccess access;
    HistoryRunCheck(Running());
    return {history.tape.begin(), history.tape.end()};
}

std::vector<std::string> TapeLinesHeld() {
    HistoryRunCheck(Running());
    return {history.tape.begin(), history.tape.end()};
}

uint64_t TapeVersion() {
    MachineAccess access;
    HistoryRunCheck(Running());
    return history.tapeVersion;
}

std::vector<std::string> TapeLinesOfThisRun() {
    MachineAccess access;
    HistoryRunCheck(Running());
    const size_t kept = std::min(history.addedThisRun, history.tape.size());
    return {history.tape.end() - static_cast<std::ptrdiff_t>(kept), history.tape.end()};
}

std::string TapeText() {
    std::string text;
    for (const std::string& line : TapeLines()) text += line + "\n";
    return text;
}

std::string SaveTapeAsText() {
    const std::string path = TapeTextFilePath();
    if (path.empty()) return "tape not saved: no state file is in use";
    if (!WriteTapeTextFile(TapeText()))
        return "tape not saved to " + path + ": " + std::strerror(errno);
    return "tape saved to " + path;
}

void ClearTape() {
    MachineAccess access;
    history.tape.clear();
    history.addedThisRun = 0;
    ++history.tapeVersion;
}

void SetTapeLines(const std::vector<std::string>& lines) {
    MachineAccess access;
    history.tape.assign(lines.begin(), lines.end());
    while (history.tape.size() > TAPE_LINES) history.tape.pop_front();
    ++history.tapeVersion;
}

void HistoryKeyTouched(int key, bool busy) {
    // A touch during a run or a job stops it; the run's own step and line stand for it.
    if (busy || key < 0 || key >= KEY_COUNT) return;
    HistoryRunCheck(false);
    if (history.undoOn && !history.stepOpen) {
        history.stepStart = TakeSnapshot();
        history.stepOpen = true;
        DropPassedStep(history.stepStart);
    }
    if (history.tapeOn) {
        if (!history.lineOpen) {
            history.lineOpen = true;
            history.keys.clear();
            history.number = calc.entryState == Entering ? KeyedNumber() : "";
            history.clearsError = calc.entryState == ErrorShown;
            history.xBefore = EnteredValue();
        }
        if (!history.keys.empty()) history.keys += " ";
        history.keys += KeyLabel(key, calc.prefix);
    }
}

void HistoryKeyReleased(bool running) {
    if (PrefixPending() && !running) return;  // the operation goes on with its next key
    if (history.stepOpen) {
        history.stepOpen = false;
        if (TakeSnapshot() != history.stepStart) PushUndo(std::move(history.stepStart));
    }
    if (!history.lineOpen) return;
    if (running) {
        history.runLine = true;  // closed once the run or the job has ended
    } else if (calc.entryState == Entering) {
        history.lineOpen = false;  // a digit of a number: the number goes with the next key
    } else {
        CloseTapeLine();
    }
}

void HistoryRunCheck(bool running) {
    if (history.runLine && history.lineOpen && !running) CloseTapeLine();
}

void LoadTape() {
    const std::vector<std::string> lines = ReadTapeFile(TAPE_LINES);
    history.tape.assign(lines.begin(), lines.end());
    ++history.tapeVersion;
    history.savedVersion = history.tapeVersion;
    history.addedThisRun = 0;
}

bool TapeToSave(std::vector<std::string>& lines) {
    HistoryRunCheck(Running());
    if (history.tapeVersion == history.savedVersion) return false;
    lines.assign(history.tape.begin(), history.tape.end());
    return true;
}

void SaveTapeNow() {
    std::vector<std::string> lines;
    if (TapeToSave(lines) && WriteTapeFile(lines)) history.savedVersion = history.tapeVersion;
}

bool SaveTapeIfChanged() {
    std::vector<std::string> lines;
    uint64_t version;
    {
        MachineAccess access;
        HistoryRunCheck(Running());
        if (history.tapeVersion == history.savedVersion) return true;
        version = history.tapeVersion;
        lines.assign(history.tape.begin(), history.tape.end());
    }
    if (!WriteTapeFile(lines)) return false;
    MachineAccess access;
    history.savedVersion = version;
    return true;
}
