// Scripted input for batch mode and tests: touches and lifts of the keys of the headless window
// by index, delivered as the keyboard's keys arrive and handed to the machine's entry.

#pragma once

#include <string>

#include "engine/error_meanings.h"

// Opens the headless window on the default machine state (no state file is read unless a path
// was set with SetStateFilePath before). The loaded state is written back at once, as a window
// writes it, or else only when the window closes.
bool ScriptOpen(bool writeLoadedState = true);
void ScriptTouch(int keyIndex);
void ScriptLift();
// Waits until no background run is going on: a financial job or a program run has ended and no
// pause is armed (pauses pass on the virtual clock). A run still going after maxRunMs of real
// time (a program run or a job) is stopped as a tap stops it, but without running a key's
// function; the answer is then false.
bool ScriptWaitIdle(int maxRunMs);
// The display line as shown: the mantissa, then the exponent after a blank when there is one.
std::string ScriptDisplayText();
// Whether keys are being recorded as program lines.
bool ScriptProgramMode();
// The error shown when it is a failure ("Error 0" to "Error 8"; not "Pr Error", which the reset
// asked for shows), or nullptr.
const ErrorMeaning* ScriptFailureShown();
// The number in X; a number still being keyed is first ended as ENTER would end it, which
// changes the machine: for the end of a script, once its state is saved.
double ScriptX();
