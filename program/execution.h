// Program execution in run mode: one line replayed through the key functions, R/S, SST and
// BST, GTO from the keyboard and as a step, the tests x≤y and x=0, and PSE. The caller holds
// the machine's guard (the window thread for keys, the program worker for a line).
#pragma once

// Executes the current line once; false when execution must not go on (line 000 or out of
// range, or an error shown before or after the line).
bool ExecuteProgramStep();
void RunStopKey();  // R/S
void PauseKey();    // g R/S, PSE
// Touch of SST: with no prefix (or during exponent entry) it saves the display line and shows
// the line SST will execute; with g it steps back and shows that line (BST). It does nothing
// while a run, a pause or a financial job goes on or an error is shown, so a touch never moves
// the program position under the worker.
void SstTouchAction();
// Release of SST with no prefix (and with the register and GTO prefixes): executes the line
// the touch showed. When the touch saved nothing (another prefix was pending, or the touch was
// skipped) it executes nothing: the prefix is dropped and X shown again.
void SstKey();
void BstKey();               // release of SST with g: X shown again
void ClearProgramPointer();  // f R-DOWN in run mode
void StartGotoKey();         // g R-DOWN
void GotoDigit(int digit);   // a digit after GTO or GTO .
void GotoKeyed();            // R-DOWN with GTO pending, and a GTO step
void TestXLessEqualY();      // g x<>y
void TestXEqualZero();       // g <-
