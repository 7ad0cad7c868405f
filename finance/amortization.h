// Amortization (f n) and simple interest (f i).
#pragma once

#include "engine/display.h"

// Amortizes the X payments that follow the n already made, in the background: interest and
// principal totals into X and Y, the balance into PV, n advanced by the payments processed.
void Amortize();
// Simple interest on PV for n days at the annual rate i: 360-day basis in X, 365-day in Z.
void SimpleInterest();

// One payment as AMORT makes the first of its count, before the 10-digit rounding of what it
// stores: the interest (signed as PMT is), the principal and the new balance. pv and pmt are
// PV and PMT, r the rate as a fraction; interestDue is false only for a payment made at once at
// the start of a loan (BEGIN mode with n at 0). Repeated 1 f AMORT is this once a key.
struct AmortizedPayment {
    double interest, principal, balance;
};
AmortizedPayment AmortizeFirstPayment(const DisplayFormat& format, double pv, double pmt, double r,
                                      bool interestDue);
