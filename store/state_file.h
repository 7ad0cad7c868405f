// The saved machine state: the state file, defaults, and the calculator reset.
#pragma once

#include <string>

void SetStateFilePath(const std::string& path);  // chosen by --state or VELLORAN_STATE
std::string StateFilePath();
bool ReadStateFile();
bool WriteStateFile();
void LoadState();
void SaveStateOnExit();
void ResetTransientFlags();
void SetDefaultSettings();
void ResetCalculator();
// The window program's file: $VELLORAN_STATE, or velloran150 in $XDG_STATE_HOME/velloran/.
// Until a path is chosen (here or with SetStateFilePath) no file is read or written.
void UseDefaultStateFile();
