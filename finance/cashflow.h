// Cash flows over R0..R30 with their counts Nj: CFo, CFj, Nj, their recalls, NPV and IRR.
#pragma once

void CashFlowZero();          // g PV, CFo
void CashFlowJ();             // g PMT, CFj
void RecallCashFlowJ();       // RCL g PMT
void CashFlowCount();         // g FV, Nj
void RecallCashFlowCount();   // RCL g FV
void NetPresentValue();       // f PV
void InternalRateOfReturn();  // f FV; RCL g R/S after solverGuess = X
