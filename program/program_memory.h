// Program memory: the recorded lines, their keycodes and texts, and the program-mode handlers
// that record and edit them.
#pragma once

#include <string>

void InitProgramMemory();
void ClearProgram();
void GoToLine(int line);
void ShowCurrentLine();
void EnterProgramMode();             // f R/S in run mode
std::u16string ProgramLineText(int line);  // the display text of a line, as in program mode
int ProgramKeycode(int line);        // keycode of line 1..programLength
bool AppendProgramKeycode(int keycode);  // adds a line at the end (loading a saved program)

// Program-mode handlers, one per kind of key.
void PrgmFinancialKey();
void PrgmFunctionKey();
void PrgmDigitKey();
void PrgmOperatorKey();   // / x +
void PrgmMinusKey();
void PrgmEexKey();
void PrgmSigmaKey();
void PrgmPointKey();
void PrgmRunStopKey();
void PrgmSstKey();
void PrgmRollDownKey();
void PrgmBackspaceKey();
void PrgmEnterKey();
void PrgmClxKey();
void PrgmFKey();
void PrgmGKey();
void PrgmStoKey();
void PrgmRclKey();
