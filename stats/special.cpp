// Pending: factorial and the normal distribution are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "stats/special.h"

#include "engine/calc_state.h"

void FactorialKey() { ShowX(); FinishOperation(0); }
void NormalCdfKey() { ShowX(); FinishOperation(0); }
void NormalQuantileKey() { ShowX(); FinishOperation(0); }
