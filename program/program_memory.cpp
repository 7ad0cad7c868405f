// Pending: program memory is not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "program/program_memory.h"

#include "engine/calc_state.h"

void InitProgramMemory() {}
void ClearProgram() {}
void GoToLine(int) {}
void ShowCurrentLine() {}
void EnterProgramMode() { ShowX(); FinishOperation(0); }
std::u16string ProgramLineText(int) { return {}; }
int ProgramKeycode(int) { return 0; }
bool AppendProgramKeycode(int) { return false; }
void PrgmFinancialKey() { ShowX(); FinishOperation(0); }
void PrgmFunctionKey() { ShowX(); FinishOperation(0); }
void PrgmDigitKey() { ShowX(); FinishOperation(0); }
void PrgmOperatorKey() { ShowX(); FinishOperation(0); }
void PrgmMinusKey() { ShowX(); FinishOperation(0); }
void PrgmEexKey() { ShowX(); FinishOperation(0); }
void PrgmSigmaKey() { ShowX(); FinishOperation(0); }
void PrgmPointKey() { ShowX(); FinishOperation(0); }
void PrgmRunStopKey() { ShowX(); FinishOperation(0); }
void PrgmSstKey() { ShowX(); FinishOperation(0); }
void PrgmRollDownKey() { ShowX(); FinishOperation(0); }
void PrgmBackspaceKey() { ShowX(); FinishOperation(0); }
void PrgmEnterKey() { ShowX(); FinishOperation(0); }
void PrgmClxKey() { ShowX(); FinishOperation(0); }
void PrgmFKey() { ShowX(); FinishOperation(0); }
void PrgmGKey() { ShowX(); FinishOperation(0); }
void PrgmStoKey() { ShowX(); FinishOperation(0); }
void PrgmRclKey() { ShowX(); FinishOperation(0); }
