// Pending: the saved state is not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "store/state_file.h"

#include "engine/calc_state.h"

void SetStateFilePath(const std::string&) {}
std::string StateFilePath() { return {}; }
bool ReadStateFile() { return false; }
bool WriteStateFile() { return false; }
void LoadState() {}
void SaveStateOnExit() {}
void ResetTransientFlags() {}
void SetDefaultSettings() {}
void ResetCalculator() {}
void UseDefaultStateFile() {}
