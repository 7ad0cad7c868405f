// Pending: cash flows, NPV and IRR are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "finance/cashflow.h"

#include "engine/calc_state.h"

void CashFlowZero() { ShowX(); FinishOperation(0); }
void CashFlowJ() { ShowX(); FinishOperation(0); }
void RecallCashFlowJ() { ShowX(); FinishOperation(0); }
void CashFlowCount() { ShowX(); FinishOperation(0); }
void RecallCashFlowCount() { ShowX(); FinishOperation(0); }
void NetPresentValue() { ShowX(); FinishOperation(0); }
void InternalRateOfReturn() { ShowX(); FinishOperation(0); }
