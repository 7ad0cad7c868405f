// Program execution in run mode: R/S, SST and BST, GTO, the tests and PSE.
#pragma once

bool ExecuteProgramStep();
void RunStopKey();          // R/S
void PauseKey();            // g R/S, PSE
void SstTouchAction();      // touch of SST (SST or BST by prefix)
void SstKey();              // release of SST, no prefix
void BstKey();              // release of SST with g
void ClearProgramPointer(); // f R-DOWN in run mode
void StartGotoKey();        // g R-DOWN
void GotoDigit(int digit);  // a digit after GTO or GTO .
void GotoKeyed();           // R-DOWN with GTO pending, and a GTO step
void TestXLessEqualY();     // g x<>y
void TestXEqualZero();      // g <-
