// Summation statistics over R1..R6.
#pragma once

void SigmaPlus();      // S+
void SigmaMinus();     // g S+
void RecallSums();     // RCL S+
void Mean();           // g 0, x-bar
void StdDeviation();   // g ., s
void EstimateX();      // g 1, x-hat,r
void EstimateY();      // g 2, y-hat,r
void WeightedMean();   // g 6, xw
void ClearSums();      // f SST, CLEAR S
