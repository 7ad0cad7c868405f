// Continuous saving for the desktop window and the terminal: the state is written shortly
// after each change settles; while a run or a job goes on, the state it began on (everything
// keyed before it) is written at the next tick and its own result once it has ended; and at
// once when the process ends by exit(): a lost display and a window destroyed by another
// program end it so, through Xlib's error handlers. The window title tells when the state
// cannot be saved. An idle calculator writes nothing: a save happens only when the state
// differs from the file.
// Batch mode and the tests' headless window do not use it: they save once, at the end.
#pragma once

#include <string>

constexpr int AUTOSAVE_TIMER = 110;
constexpr int AUTOSAVE_PERIOD_MS = 500;  // how often a changed state is looked at

// Starts it for the window just opened (after FaceStartup): the atexit save and the title.
void StartAutosave();
// The error message shown, with its meaning ("Error 0: improper math"), beside the name in the
// title; the empty note when none is shown. Called on the window thread without the guard.
void ShowErrorInTitle(const std::string& note);
// Tests: stops looking at the state (the atexit save stays registered but does nothing).
void StopAutosave();
// Something may have changed the state (a command such as the paste): the autosave timer runs
// until the state is saved. Does nothing unless started.
void AutosaveNoteChange();
// The autosave timer's tick, handed over by the machine's entry without the guard held: the

// state's bytes are taken under the lock, the file is written without it. A state is saved
// once it has not changed for a tick, or after a second of ticks while keys keep coming. While
// a run, a job or a pause goes on only the state it began on is saved, once.
void AutosaveTick();
// A key starts a run or a job (the guard held, just before the run or the job changes
// anything): what was keyed up to now is saved at the next tick, whatever the run does
// meanwhile. The machine's worker tells it so; not when a run goes on after a pause, nor for a
// job that a line of a running program starts.
void AutosaveWorkStarts();
// Writes the state now when it differs from the file (the process is ending); true when the
// file then holds it.
bool SaveStateIfChanged();
