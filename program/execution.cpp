// Program execution in run mode. A line is executed by replaying its key, with the prefix it
// was recorded with, through the same key function a tap runs; the program keys of run mode
// start runs, step through lines, move the program pointer and skip lines on a failed test.
#include "program/execution.h"

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/keys.h"
#include "program/program_memory.h"
#include "run/runner.h"

namespace {

// A line's keycode as a run replays it: the key, the prefix it was recorded with, its dot and a
// GTO step's target, split from the keycode once and kept beside the line. Splitting the keycode
// on every line took a tenth of a line's time. The split is used only while the line still holds
// the keycode it was made from, so a line edited, loaded or cleared is split again. Under the
// machine's guard, as every line executed is.
struct SplitLine {
    Keycode keycode = -1;  // no keycode is negative: nothing split yet
    int keyIndex = 0;
    int type = 0;
    int dot = 0;
    int gotoLine = 0;
};
SplitLine splitLines[MAX_PROGRAM_LINES + 1];

const SplitLine& LineToRun(int line) {
    SplitLine& split = splitLines[line];
    const Keycode keycode = calc.programSteps[line];
    if (split.keycode != keycode) {
        const KeycodeFields f = SplitKeycode(keycode);
        split = {keycode, KeyIndex(f.row, f.column), f.type, f.dot, f.gotoLine};
    }
    return split;
}

// Both tests: the next line runs when the condition holds and is skipped when it fails; after
// the last line comes line 000. A test keyed in run mode moves the pointer as well. As a line of
// a run or under SST it ends the number being keyed as any operation does, so that the digits of
// the lines after it key a new number.
void TestAndSkip(bool fails) {
    calc.prefix = PrefixNone;
    int next = calc.programLine == calc.programLength ? 0 : calc.programLine + 1;
    if (fails) next = next == calc.programLength ? 0 : next + 1;
    calc.jumpLine = next;
    GoToLine(next);
    ShowX();
    FinishOperation(LiftEnabled);
}

// SST released with nothing saved by its touch: no line was shown, so none is executed.
void DropSst() {
    if (TerminateEntry(false)) {
        ShowX();
        FinishOperation(LiftKeep);
    }
    calc.prefix = PrefixNone;
}

}  // namespace

bool ExecuteProgramStep() {
    if (calc.programLine == 0 || calc.programLine > calc.programLength ||
        calc.entryState == ErrorShown)
        return false;
    // What DecodeKeycode does: the line's dot and a GTO step's target go into the state.
    const SplitLine& line = LineToRun(calc.programLine);
    calc.registerDot = line.dot;
    if (line.type == PrefixGto) calc.gotoLine = line.gotoLine;
    // A line without a prefix keeps the pending one, so digits after an EEX line extend the
    // exponent.
    if (line.type != PrefixNone) calc.prefix = line.type;
    calc.jumpLine = -1;
    RunKeyFunction(line.keyIndex);
    if (calc.entryState == ErrorShown) return false;
    if (calc.jumpLine == -1)
        calc.programLine = calc.programLine >= calc.programLength ? 0 : calc.programLine + 1;
    return true;
}

void RunStopKey() {
    if (!TerminateEntry(false)) return;
    if (calc.runActive) {
        // An R/S line: the run stops after it and the next R/S goes on with the line after.
        calc.runActive = 0;
        FinishOperation(LiftKeep);
    } else if (calc.programLength > 0) {
        StartProgramRun();
    } else {
        ShowX();
        FinishOperation(LiftEnabled);
    }
}

// PSE shows X; in a run (not under SST, not on the last line) it ends the run and arms the
// pause timer, whose tick starts the run again at the next line.
void PauseKey() {
    TerminateEntry(false);
    ShowX();
    FinishOperation(LiftEnabled);
    if (!calc.singleStep && calc.runActive && calc.programLine < calc.programLength) {
        calc.pauseActive = 1;
        PlatformSetTimer(PAUSE_TIMER, 1000);
    }
    calc.runActive = 0;
}

void SstTouchAction() {
    calc.sstSaved = 0;
    // The release of this key only stops the run or the pause, or only clears the error; a
    // financial job's worker still writes the display when it ends.
    if (calc.runActive || calc.pauseActive || calc.entryState == ErrorShown ||
        BackgroundWorkerAlive())
        return;
    int p = calc.prefix;
    if (p == PrefixNone || p == PrefixExponent) {
        if (calc.programLength > 0) GoToLine(calc.programLine < 1 ? 1 : calc.programLine);
        calc.singleStep = 1;
        calc.sstSaveArea = calc.display;
        calc.sstSaved = 1;
        ShowCurrentLine();
    } else if (IsGClass(p)) {
        GoToLine(calc.programLine == 0 ? calc.programLength : calc.programLine - 1);
        ShowCurrentLine();
    }
}

void SstKey() {
    if (!calc.sstSaved) {
        calc.singleStep = 0;
        DropSst();
        return;
    }
    calc.display = calc.sstSaveArea;
    calc.sstSaved = 0;
    if (calc.programLength > 0) {
        GoToLine(calc.programLine < 1 ? 1 : calc.programLine);
        calc.runActive = 1;
        ExecuteProgramStep();
        calc.runActive = 0;
    } else if (TerminateEntry(false)) {
        ShowX();
        FinishOperation(LiftEnabled);
    }
    calc.singleStep = 0;
}

void BstKey() {
    if (TerminateEntry(false)) {
        ShowX();
    }
    calc.prefix = PrefixNone;
}

void ClearProgramPointer() {
    GoToLine(0);
    TerminateEntry(false);
    ShowX();
    FinishOperation(LiftEnabled);
}

void StartGotoKey() {
    if (!TerminateEntry(false)) return;
    StartGotoNumber(PrefixGto);
    ShowX();
}

void GotoDigit(int digit) {
    if (!AddGotoDigit(digit)) return;
    if (calc.gotoLine > calc.programLength) {
        ShowStatus(StatusError4, true);
        return;
    }
    GoToLine(calc.gotoLine);
    TerminateEntry(false);
    ShowX();
    FinishOperation(LiftEnabled);
}

void GotoKeyed() {
    calc.prefix = PrefixNone;
    if (calc.gotoLine > calc.programLength) {
        ShowStatus(StatusError4, true);
        return;
    }
    calc.jumpLine = calc.gotoLine;
    GoToLine(calc.gotoLine);
}

void TestXLessEqualY() {
    if (TerminateEntry(false)) TestAndSkip(calc.X > calc.Y);
}

void TestXEqualZero() {
    if (TerminateEntry(false)) TestAndSkip(calc.X != 0);
}
