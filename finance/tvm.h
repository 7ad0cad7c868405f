// Time value of money: the five financial registers n, i, PV, PMT, FV, their store, solve and
// recall keys, 12x and 12/, BEGIN/END, the "C" odd-period mode and CLEAR FIN, with the discount
// helpers that the cash flows share. Rates are in percent per period.
#pragma once

#include "engine/calc_state.h"

enum FinancialRegister { RegN = 0, RegI = 1, RegPV = 2, RegPMT = 3, RegFV = 4 };

void StoreFinancial(int reg);   // X into the register; sets lastKeyWasFinancial
void SolveFinancial(int reg);   // computes the register from the other four
void RecallFinancial(int reg);  // RCL n, i, PV, PMT, FV

// n, PV, PMT and FV are solved first in plain doubles with a bound on their error, and by the
// exact path when the bound leaves the ten digits open. SolveFinancialBy solves reg (not RegI)
// by the paths given, for the tests that hold the two paths to the same results: with QuickOnly
// it returns false, changing nothing, where the quick path could not settle the digits.
enum class SolvePath { QuickThenExact, QuickOnly, ExactOnly };
bool SolveFinancialBy(int reg, SolvePath path);
bool Times12();                  // g n: n = 12 X; false when it failed
void Divide12();                 // g i: i = X / 12
void RecallNDivided12();         // RCL g n
void RecallITimes12();           // RCL g i
void SetBeginMode();             // g 7
void SetEndMode();               // g 8
void ToggleOddPeriod();          // STO EEX
void ClearFinancialKey();        // f x<>y, CLEAR FIN
void ClearFinancialRegisters();  // n = i = PV = PMT = FV = 0, no display change

// ln(1 + r) without loss for small r; 0 for r <= -1.
double LnOnePlus(double r);
// (1 + i/100)^-m; 1 for a zero rate or count, 9.999999999e99 for i <= -100.
double DiscountFactor(double i, double m);
// The present value of m payments of 1 at the ends of the periods: (1 - (1 + r)^-m) / r.
double AnnuityFactor(double i, double m);
// What the equation reads besides the rate: n, PV, PMT, FV and the two modes.
struct TvmInputs {
    CalcNumber n, PV, PMT, FV;
    Flag endMode, simpleOddPeriod;
};
TvmInputs TvmInputsNow();  // from the machine state
// The FV that satisfies the equation at the rate x with the given n, PV, PMT and modes.
double ImpliedFV(const TvmInputs& in, double x);
// The value at period 0 of the payments and FV at the rate i percent (i > -100), unrounded: the
// PV solve sets PV to its negative. Computed from the registers' decimals, right to the tenth
// digit as the solve's result is.
double ValueOfPaymentsAndFV(const TvmInputs& in, double i);
