// Pending: background runs are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "program/background.h"

#include "engine/calc_state.h"

void StartBackgroundJob(void (*job)()) { job(); }
void StartProgramRun() { ShowX(); FinishOperation(0); }
void BackgroundTimerTick(int) {}
bool BackgroundWorkerAlive() { return false; }
void WaitForBackgroundIdle() {}
void WaitForJobToFinish() {}
