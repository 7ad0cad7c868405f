// Pending: summation statistics are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "stats/statistics.h"

#include "engine/calc_state.h"

void SigmaPlus() { ShowX(); FinishOperation(0); }
void SigmaMinus() { ShowX(); FinishOperation(0); }
void RecallSums() { ShowX(); FinishOperation(0); }
void Mean() { ShowX(); FinishOperation(0); }
void StdDeviation() { ShowX(); FinishOperation(0); }
void EstimateX() { ShowX(); FinishOperation(0); }
void EstimateY() { ShowX(); FinishOperation(0); }
void WeightedMean() { ShowX(); FinishOperation(0); }
void ClearSums() { ShowX(); FinishOperation(0); }
