// The quick path of the n, PV, PMT and FV solves against the exact path: over many registers
// drawn at random (ordinary loans; tiny, negative and huge rates; long counts; values from 1e-90
// to 1e90; zeros; both modes) and over cases built to sit on a rounding boundary (ties in the
// eleventh digit, results nudged to half a unit of their tenth digit, n at the 0.005 part-period
// rule), every solve the quick path settles leaves the machine exactly as the exact path leaves
// it, bit for bit, and the key itself does too. Errors and odd periods go by the exact path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/calc_state.h"
#include "finance/tvm.h"
#include "tests/engine_fixture.h"

namespace {

struct Registers {
    double n, i, PV, PMT, FV;
    bool begin;
    bool compoundOdd;
};

// What a solve may change, compared bit for bit (so -0 is not 0).
struct Outcome {
    double X, Y, Z, T, n, i, PV, PMT, FV;
    int32_t entryState, liftState, prefix;
    Flag overflowFlag, lastKeyWasFinancial;
    char16_t mantissa[MANTISSA_SIZE];
    char16_t exponent[EXPONENT_SIZE];
};

Outcome Now() {
    Outcome o;
    std::memset(&o, 0, sizeof o);
    o.X = calc.X, o.Y = calc.Y, o.Z = calc.Z, o.T = calc.T;
    o.n = calc.n, o.i = calc.i, o.PV = calc.PV, o.PMT = calc.PMT, o.FV = calc.FV;
    o.entryState = calc.entryState, o.liftState = calc.liftState, o.prefix = calc.prefix;
    o.overflowFlag = calc.overflowFlag, o.lastKeyWasFinancial = calc.lastKeyWasFinancial;
    std::memcpy(o.mantissa, calc.display.mantissaText, sizeof o.mantissa);
    std::memcpy(o.exponent, calc.display.exponentText, sizeof o.exponent);
    return o;
}

bool Same(const Outcome& a, const Outcome& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Describe(const Registers& r, int reg) {
    char text[256];
    std::snprintf(text, sizeof text, "solve %d: n %.17g i %.17g PV %.17g PMT %.17g FV %.17g %s%s",
                  reg, r.n, r.i, r.PV, r.PMT, r.FV, r.begin ? "BEGIN" : "END",
                  r.compoundOdd ? " C" : "");
    return text;
}

void Load(const Registers& r) {
    ResetMachine();
    FreshCalculator();
    calc.n = r.n, calc.i = r.i, calc.PV = r.PV, calc.PMT = r.PMT, calc.FV = r.FV;
    calc.endMode = r.begin ? 0 : 1;
    calc.simpleOddPeriod = r.compoundOdd ? 0 : 1;
    calc.X = 7, calc.Y = 8, calc.Z = 9, calc.T = 10;
    calc.overflowFlag = 1;  // a solve must set it as the exact one does
}

// How the quick path fared on one solve.
enum Settled { Refused, Agreed };

// Solves reg by the quick path alone, by the exact path alone and by the key, each from the same
// registers; every outcome the quick path gives must be the exact path's, and the key's too.
Settled Compare(const Registers& r, int reg) {
    Load(r);
    const bool quick = SolveFinancialBy(reg, SolvePath::QuickOnly);
    const Outcome quickOutcome = Now();
    Load(r);
    EXPECT_TRUE(SolveFinancialBy(reg, SolvePath::ExactOnly));
    const Outcome exact = Now();
    Load(r);
    SolveFinancial(reg);
    const Outcome key = Now();
    EXPECT_TRUE(Same(key, exact)) << Describe(r, reg);
    if (!quick) return Refused;
    EXPECT_TRUE(Same(quickOutcome, exact))
        << Describe(r, reg) << ": quick X " << quickOutcome.X << " Y " << quickOutcome.Y
        << ", exact X " << exact.X << " Y " << exact.Y;
    return Agreed;
}

// A value as the calculator holds it: `digits` significant digits, then the ten-digit rounding.
double Keyed(std::mt19937_64& random, int digits, int lowExponent, int highExponent) {
    std::uniform_int_distribution<int> exponent(lowExponent, highExponent);
    std::uniform_real_distribution<double> mantissa(1, 10);
    char text[64];
    std::snprintf(text, sizeof text, "%.*fe%d", digits - 1, mantissa(random), exponent(random));
    return RoundTo10Digits(std::strtod(text, nullptr));
}

double Sign(std::mt19937_64& random) { return random() & 1 ? 1 : -1; }

const int REGS[] = {RegN, RegPV, RegPMT, RegFV};

TEST(QuickSolves, OrdinaryLoansSettleQuicklyAndAgree) {
    std::mt19937_64 random(20270102);
    int solves = 0, agreed = 0;
    for (int k = 0; k < 1500; ++k) {
        Registers r{};
        r.n = static_cast<double>(1 + random() % 480);
        r.i = Keyed(random, 1 + static_cast<int>(random() % 4), -2, 1);
        r.PV = Keyed(random, 2 + static_cast<int>(random() % 5), 2, 6);
        r.PMT = -Keyed(random, 2 + static_cast<int>(random() % 4), 0, 4);
        r.FV = random() % 3 == 0 ? 0 : Sign(random) * Keyed(random, 3, 0, 5);
        r.begin = random() % 2 == 0;
        for (int reg : REGS) {
            ++solves;
            if (Compare(r, reg) == Agreed) ++agreed;
        }
    }
    // The quick path is the one ordinary solves take: the comparison above is not empty.
    EXPECT_GT(agreed, solves * 8 / 10);
}

TEST(QuickSolves, WideRangesAgree) {
    std::mt19937_64 random(7);
    const double counts[] = {0, 1, 2, 12, 360, 1e4, 1e6, 16777216, 16777217, 1e9, 1e12};
    for (int k = 0; k < 1200; ++k) {
        Registers r{};
        r.n = counts[random() % std::size(counts)];
        switch (random() % 6) {
        case 0: r.i = Sign(random) * Keyed(random, 10, -40, -5); break;  // tiny
        case 1: r.i = -Keyed(random, 4, -1, 1); break;                   // negative
        case 2: r.i = -Keyed(random, 10, 1, 1) * 0.99; break;            // towards -100 %
        case 3: r.i = Keyed(random, 10, 1, 3); break;                    // large
        default: r.i = Keyed(random, 10, -3, 1); break;
        }
        r.i = RoundTo10Digits(r.i);
        auto value = [&random]() {
            if (random() % 5 == 0) return 0.0;
            return Sign(random) * Keyed(random, 1 + static_cast<int>(random() % 10), -90, 90);
        };
        r.PV = value(), r.PMT = value(), r.FV = value();
        r.begin = random() % 2 == 0;
        for (int reg : REGS) Compare(r, reg);
    }
}

// Results on a tie in their eleventh digit: a ten-digit PV over one or two periods at rates
// with short decimals gives FV and PMT whose exact values end in a 5.
TEST(QuickSolves, TiesInTheEleventhDigitAgree) {
    std::mt19937_64 random(11);
    const double rates[] = {50, 25, 10, 20, 5, 100, 12.5};
    for (int k = 0; k < 400; ++k) {
        Registers r{};
        r.n = static_cast<double>(1 + random() % 2);
        r.i = rates[random() % std::size(rates)];
        r.PV = Sign(random) * Keyed(random, 10, -3, 6);
        r.PMT = random() % 2 ? 0 : Sign(random) * Keyed(random, 10, -3, 6);
        r.FV = random() % 2 ? 0 : Sign(random) * Keyed(random, 10, -3, 6);
        r.begin = random() % 2 == 0;
        for (int reg : REGS) Compare(r, reg);
    }
}

// PV solves nudged to within a tenth-digit unit's 1e-9 of half a unit: an FV that moves the
// unrounded value onto the rounding boundary. The quick path must refuse them or agree.
TEST(QuickSolves, ValuesOnTheRoundingBoundaryAgree) {
    std::mt19937_64 random(13);
    int refused = 0;
    for (int k = 0; k < 400; ++k) {
        Registers r{};
        r.n = static_cast<double>(1 + random() % 360);
        r.i = Keyed(random, 1 + static_cast<int>(random() % 4), -2, 1);
        r.PMT = -Keyed(random, 1 + static_cast<int>(random() % 10), 0, 4);
        r.begin = random() % 2 == 0;
        const TvmInputs in{r.n, 0, r.PMT, 0, static_cast<Flag>(r.begin ? 0 : 1), 1};
        const double v = ValueOfPaymentsAndFV(in, r.i);
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 9);
        const double rounded = RoundTo10Digits(v);
        const double boundary = rounded + (v > rounded ? 0.5 : -0.5) * unit;
        const double growth = std::pow(1 + r.i / 100, r.n);
        r.FV = RoundTo10Digits((boundary - v) * growth);
        for (int reg : REGS) {
            if (Compare(r, reg) == Refused && reg == RegPV) ++refused;
        }
    }
    // Many of them are too near the boundary for the quick path.
    EXPECT_GT(refused, 100);
}

// n where the last part-period is within a hair of 0.005: the quick path must leave the rule to
// the exact path or decide it as the exact path does.
TEST(QuickSolves, PartPeriodRuleAgrees) {
    std::mt19937_64 random(17);
    const double offsets[] = {0, 1e-12, -1e-12, 1e-9, -1e-9, 1e-7, -1e-7, 1e-5, -1e-5, 0.5};
    for (int k = 0; k < 500; ++k) {
        Registers r{};
        r.i = Keyed(random, 1 + static_cast<int>(random() % 4), -2, 1);
        r.PMT = -Keyed(random, 3, 1, 3);
        r.begin = random() % 2 == 0;
        const double periods = static_cast<double>(1 + random() % 400) + 0.005 +
                               offsets[random() % std::size(offsets)];
        const double rate = r.i / 100;
        const double w = r.begin ? 1 + rate : 1;
        r.PV = RoundTo10Digits(-r.PMT * w * (1 - std::pow(1 + rate, -periods)) / rate);
        Compare(r, RegN);
    }
}

// Errors and the modes the quick path leaves alone give what the exact path gives.
TEST(QuickSolves, ErrorsAndOddPeriodsGoTheExactWay) {
    const Registers cases[] = {
        // n      i     PV       PMT     FV    BEGIN  C
        {0, 5, 1000, 0, 0, false, false},        // PMT over no periods: Error 5
        {12, -100, 1000, -10, 0, false, false},  // a rate of -100 %
        {12, 0, 1000, 0, 0, false, false},       // n at 0 % without payments
        {0, 1, 1000, -10, 0, false, false},      // n: den = PMT + PV r = 0
        {0, 1, 1000, -5, 0, false, false},       // n: no count pays it off
        {12.5, 1, 1000, -10, 0, false, false},   // odd period, simple
        {12.5, 1, 1000, -10, 0, true, true},     // odd period, compound
        {0, 10, -100, 0, 200, false, false},     // n from PV and FV alone
        {12, 0, 1000, -10, 0, true, false},      // zero rate
    };
    for (const Registers& r : cases) {
        for (int reg : REGS) Compare(r, reg);
    }
    Load(cases[0]);
    const Outcome before = Now();
    EXPECT_FALSE(SolveFinancialBy(RegPMT, SolvePath::QuickOnly));
    EXPECT_TRUE(Same(Now(), before)) << "a refused quick solve changed the state";
    Load(cases[0]);
    SolveFinancial(RegPMT);
    EXPECT_EQ(calc.entryState, ErrorShown);
}

}  // namespace
