// Continuous saving for the desktop window: the state is written shortly after each change
// settles, once a run or a job has ended, and at once when the process ends by exit(): a lost
// display and a window destroyed by another program end it so, through Xlib's error handlers.
// The window title tells when the state cannot be saved. An idle
// calculator writes nothing: a save happens only when the state differs from the file.
// Batch mode and the tests' headless window do not use it: they save once, at the end.
#pragma once

constexpr int AUTOSAVE_TIMER = 110;
constexpr int AUTOSAVE_PERIOD_MS = 500;  // how often a changed state is looked at

// Starts it for the window just opened (after FaceStartup): the atexit save and the title.
void StartAutosave();
// Tests: stops looking at the state (the atexit save stays registered but does nothing).
void StopAutosave();
// Something may have changed the state (a command such as the paste): the autosave timer runs
// until the state is saved. Does nothing unless started.
void AutosaveNoteChange();
// The autosave timer's tick, handed over by the machine's entry without the guard held: the

// state's bytes are taken under the lock, the file is written without it. A state is saved
// once it has not changed for a tick, or after a second of ticks while keys keep coming;
// never while a run, a job, a pause or a held key is going on.
void AutosaveTick();
// Writes the state now when it differs from the file (the process is ending); true when the
// file then holds it.
bool SaveStateIfChanged();
