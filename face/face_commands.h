// The face's own commands reached from keys: information screens, the look of the face,
// and the clipboard.
#pragma once

void ToggleRegisterScreen();    // g RCL; the RCL key clears the prefix
void ToggleStackWindow();       // 12 RCL g /
void StepBrightness(int step);  // 12 RCL g + (step +1) and - (step -1)
void RotateCommand();           // 12 RCL g f
void SetColorsFromRegisters();  // 12 RCL g CHS
void CopyX();                   // STO g <-
void PasteX();                  // RCL g <-
// Ctrl+C and Ctrl+V in program mode: the program copied as a listing, or replaced by the listing
// on the clipboard. False outside program mode, where Ctrl+C and Ctrl+V copy and paste X.
bool ProgramCopyCommand();
bool ProgramPasteCommand();
