// Bonds with semiannual coupons and a redemption value of 100: PRICE (f y^x) from the yield in
// i, and YTM (f 1/x) from the price in PV. Settlement date in Y, maturity date in X, annual
// coupon rate in PMT.
#pragma once

#include "finance/calendar.h"

// The coupon period that contains the settlement date, as day numbers and counts (all whole).
struct BondPeriods {
    double DSM;   // days from settlement to maturity
    double prev;  // coupon date on or before the settlement
    double next;  // coupon date after it
    double E;     // days in the coupon period
    double A;     // days of accrued interest
    double DSC;   // days from settlement to the next coupon
    double N;     // coupons still to be paid, the one at maturity included
    double RV;    // redemption value
};

// The coupon period of the settlement for a bond whose coupons fall on the maturity's day,
// every six months; the dates must have passed BondDatesValid.
BondPeriods BondSchedule(const CalendarDate& settlement, const CalendarDate& maturity);
// Maturity after settlement by at most 73000 days, on a day that exists six months away.
bool BondDatesValid(const CalendarDate& settlement, const CalendarDate& maturity);

void BondPrice();
void BondYield();
