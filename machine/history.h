// What the machine's entry remembers of the keys it hands over: the undo steps and the tape.
//
// Undo: before each operation the whole machine state is kept (store/snapshot.h), and an
// operation that changed it becomes a step that MachineUndo takes back and MachineRedo puts
// back, up to UNDO_STEPS of them. A step is one key, or one function keyed with its prefixes
// (f 2, STO + 1, RCL g CFj), or one digit of a number being keyed; a key that starts a program
// run or a job (a solve, AMORT, SL) is one step with everything the run or job then does.
// Undo and redo are refused while a run, a pause or a job goes on. A new operation after an
// undo drops the steps that redo would have put back.
//
// The tape: one line per completed operation, the keys as the face labels them and the display
// that resulted when the operation changed X ("6.5 g 12÷ → 0.54", "300,000 PV",
// "PMT → -1,896.20"); an error with its meaning; a program run or a job as one line with its
// result. At most TAPE_LINES lines are kept, the oldest dropped first.
//
// Each face turns on what it shows (batch mode only the tape, and only when it is asked for:
// the history costs a copy of the state per key). Every call takes the machine's guard; none
// may be made while holding a MachineAccess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t UNDO_STEPS = 1000;
constexpr size_t TAPE_LINES = 10000;

void MachineKeepHistory(bool undo, bool tape);

enum UndoAnswer : int {
    UndoDone = 0,         // the state is the one before (after) the step
    UndoNone = 1,         // there is no step to take back (put back)
    UndoWhileRunning = 2  // refused: a run, a pause or a job goes on
};
UndoAnswer MachineUndo();
UndoAnswer MachineRedo();
// What a face shows for an answer other than UndoDone: "Nothing to undo", "Undo waits for the
// run to end". Empty for UndoDone.
const char* UndoAnswerText(UndoAnswer answer, bool redo);
size_t MachineUndoSteps();
size_t MachineRedoSteps();
// Forgets every step (a new state loaded from outside, the tests).
void MachineForgetSteps();

// The tape's lines, oldest first; version grows with every change of the tape, so a face can
// tell when to draw it again.
std::vector<std::string> TapeLines();
uint64_t TapeVersion();
// TapeLines for a holder of a MachineAccess (a face drawing its tape).
std::vector<std::string> TapeLinesHeld();
// The lines this process added (batch mode's --tape), oldest first, as far as they are kept.
std::vector<std::string> TapeLinesOfThisRun();
// The whole tape as text, a line each, for the clipboard and a file.
std::string TapeText();
void ClearTape();
// Saves the whole tape as text beside the state file (STATE.tape.txt) on a person's request;
// what a face says of it: "tape saved to PATH", or why it was not. Takes the guard for the lines
// only, not while writing.
std::string SaveTapeAsText();
// Replaces the tape with lines read from its file at the start.
void SetTapeLines(const std::vector<std::string>& lines);
// The tape beside the state file (store/tape_file.h): read at a face's start, after the state,
// by a holder of a MachineAccess; written when it has changed since, by the continuous save
// (SaveTapeIfChanged, without the guard) and at the end (SaveTapeNow, under it).
void LoadTape();
bool SaveTapeIfChanged();
void SaveTapeNow();
// Under the guard: the lines to write when the tape has changed since it was last written.
bool TapeToSave(std::vector<std::string>& lines);

// The entry's own calls, under the guard: a key about to go down (busy: a run or a job goes
// on, so the touch only stops it), the key's release done, and a look at a run or job that has
// ended since (its tape line).
void HistoryKeyTouched(int key, bool busy);
void HistoryKeyReleased(bool running);
void HistoryRunCheck(bool running);
// MachineUndo and MachineRedo under the guard.
UndoAnswer HistoryUndo(bool redo);
