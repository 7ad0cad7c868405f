// Pending: depreciation is not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "finance/depreciation.h"

#include "engine/calc_state.h"

void DepreciateSL() { ShowX(); FinishOperation(0); }
void DepreciateSOYD() { ShowX(); FinishOperation(0); }
void DepreciateDB() { ShowX(); FinishOperation(0); }
