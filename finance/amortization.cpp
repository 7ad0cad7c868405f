// Pending: amortization and simple interest are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "finance/amortization.h"

#include "engine/calc_state.h"

void Amortize() { ShowX(); FinishOperation(0); }
void SimpleInterest() { ShowX(); FinishOperation(0); }
