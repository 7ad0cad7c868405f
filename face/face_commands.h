// The face's own commands reached from keys: the register windows and the program's clipboard.
// The service and clipboard commands that change only the state are the dispatch's.
#pragma once

#include "dispatch/service_commands.h"

void ToggleRegisterScreen();  // g RCL; the RCL key clears the prefix
// Ctrl+C and Ctrl+V in program mode: the program copied as a listing, or replaced by the listing
// on the clipboard. False outside program mode, where Ctrl+C and Ctrl+V copy and paste X.
bool ProgramCopyCommand();
bool ProgramPasteCommand();
