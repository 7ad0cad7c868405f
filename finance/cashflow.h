// Cash flows over R0..R30 with their counts Nj: CFo, CFj, Nj, their recalls, NPV and IRR. The
// register n holds the index of the last group entered.
#pragma once

void CashFlowZero();          // g PV, CFo
void CashFlowJ();             // g PMT, CFj
void RecallCashFlowJ();       // RCL g PMT
void CashFlowCount();         // g FV, Nj
void RecallCashFlowCount();   // RCL g FV
void NetPresentValue();       // f PV
void InternalRateOfReturn();  // f FV; RCL g R/S after solverGuess = X

// Fills the period offsets of groups 0 to n from the counts Nj.
void FillPeriodOffsets();
// The net present value of groups 0 to n at the rate x in percent, not rounded; the offsets
// must have been filled for the current n and counts.
double NetPresentValue(double x);
