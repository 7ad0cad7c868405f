// Pending: bond price and yield are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "finance/bonds.h"

#include "engine/calc_state.h"

void BondPrice() { ShowX(); FinishOperation(0); }
void BondYield() { ShowX(); FinishOperation(0); }
