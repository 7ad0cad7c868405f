// Pending: calendar functions are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "finance/calendar.h"

#include "engine/calc_state.h"

void DateKey() { ShowX(); FinishOperation(0); }
void DeltaDays() { ShowX(); FinishOperation(0); }
void SetDmyDates() { ShowX(); FinishOperation(0); }
void SetMdyDates() { ShowX(); FinishOperation(0); }
