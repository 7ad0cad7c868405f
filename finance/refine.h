// The last digits of a solved rate. The solves for i, IRR and YTM stop as soon as their residual
// is within the tolerance, often before the tenth digit is right; these functions take the
// accepted rate and polish it with secant steps on the same equation, evaluated in double-double
// arithmetic, so that the ten digits stored are the root's own. Rates are in percent.
#pragma once

#include <span>

#include "engine/calc_state.h"
#include "finance/bonds.h"

// Polled before every evaluation: true asks the refinement to stop and keep the rate it was given.
using RefineStop = bool (*)();

// The time-value-of-money equation behind the i solve:
//   PV*K*(1 + r)^N + (1 + r*S)*PMT*((1 + r)^N - 1)/r + FV = 0
// with N and f the whole and fractional parts of n and K = 1 + r*f (simple odd period) or
// (1 + r)^f (compound).
struct TvmEquation {
    double n, PV, PMT, FV;
    bool begin;      // payments at the beginning of the periods (S = 1)
    bool simpleOdd;  // simple interest over the odd fraction of a period
};

// The cash flows behind IRR: group j holds flows[j] repeated counts[j] times in consecutive
// periods, group 0 starting at period 0.
struct CashFlowEquation {
    std::span<const double> flows;
    std::span<const double> counts;
};

// The bond behind YTM: the coupon period of the settlement, the price (without accrued
// interest) and the annual coupon rate in percent. With only the maturity coupon left
// (DSM <= DSC) the price is simple interest over the days to maturity.
struct BondEquation {
    BondPeriods periods;
    double price;
    double coupon;
};

// The refined root near the accepted rate x, or x itself when the refinement cannot improve it
// (a flat or non-finite residual, a step out of the range of rates, steps that do not settle)
// or when stop answers true. Each stops once a step moves the rate by less than
// a millionth of a unit in its tenth digit, so its ten-digit value no longer changes. i and IRR
// keep to -100 < x < 2000, YTM to -100 <= x <= 2000.
double RefineRate(const TvmEquation& equation, double x, RefineStop stop);
double RefineRateOfReturn(const CashFlowEquation& equation, double x, RefineStop stop);
double RefineYield(const BondEquation& equation, double x, RefineStop stop);
