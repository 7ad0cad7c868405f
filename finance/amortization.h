// Amortization (f n) and simple interest (f i).
#pragma once

// Amortizes the X payments that follow the n already made, in the background: interest and
// principal totals into X and Y, the balance into PV, n advanced by the payments processed.
void Amortize();
// Simple interest on PV for n days at the annual rate i: 360-day basis in X, 365-day in Z.
void SimpleInterest();
