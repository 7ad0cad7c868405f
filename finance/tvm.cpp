// Pending: time value of money are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "finance/tvm.h"

#include "engine/calc_state.h"

void StoreFinancial(int) { ShowX(); FinishOperation(0); }
void SolveFinancial(int) { ShowX(); FinishOperation(0); }
void RecallFinancial(int) { ShowX(); FinishOperation(0); }
bool Times12() { return false; }
void Divide12() { ShowX(); FinishOperation(0); }
void RecallNDivided12() { ShowX(); FinishOperation(0); }
void RecallITimes12() { ShowX(); FinishOperation(0); }
void SetBeginMode() { ShowX(); FinishOperation(0); }
void SetEndMode() { ShowX(); FinishOperation(0); }
void ToggleOddPeriod() { ShowX(); FinishOperation(0); }
void ClearFinancialKey() { ShowX(); FinishOperation(0); }
void ClearFinancialRegisters() {}
