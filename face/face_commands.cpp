// Pending: face commands are not built yet. Each key ends the operation and leaves the
// machine state as it was.
#include "face/face_commands.h"

#include "engine/calc_state.h"

void ToggleRegisterScreen() { ShowX(); FinishOperation(0); }
void ToggleStackWindow() { ShowX(); FinishOperation(0); }
void StepBrightness(int) { ShowX(); FinishOperation(0); }
void RotateCommand() { ShowX(); FinishOperation(0); }
void SetColorsFromRegisters() { ShowX(); FinishOperation(0); }
void CopyX() { ShowX(); FinishOperation(0); }
void PasteX() { ShowX(); FinishOperation(0); }
