// Pending: program execution is not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "program/execution.h"

#include "engine/calc_state.h"

bool ExecuteProgramStep() { return false; }
void RunStopKey() { ShowX(); FinishOperation(0); }
void PauseKey() { ShowX(); FinishOperation(0); }
void SstTouchAction() { ShowX(); FinishOperation(0); }
void SstKey() { ShowX(); FinishOperation(0); }
void BstKey() { ShowX(); FinishOperation(0); }
void ClearProgramPointer() { ShowX(); FinishOperation(0); }
void StartGotoKey() { ShowX(); FinishOperation(0); }
void GotoDigit(int) { ShowX(); FinishOperation(0); }
void GotoKeyed() { ShowX(); FinishOperation(0); }
void TestXLessEqualY() { ShowX(); FinishOperation(0); }
void TestXEqualZero() { ShowX(); FinishOperation(0); }
