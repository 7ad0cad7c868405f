// Solved rates to their last digit: every i, IRR and YTM of the table of roots computed
// independently (tools/solve_roots.py) is keyed and checked to one unit of its tenth digit; the
// solves that fail keep failing; and the refinement keeps the accepted rate where it must.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "finance/refine.h"
#include "tests/digit_table.h"
#include "tests/engine_fixture.h"

namespace {

struct RootCase {
    std::string kind;  // i, IRR or YTM
    std::string keys;
    std::string root;  // the root of the decimals keyed, 30 digits
    std::string ten;   // the root in doubles to ten digits as %.9e, or "-" near a tie
    std::string note;
};

std::vector<RootCase> ReadRootTable() {
    std::vector<RootCase> cases;
    for (const std::vector<std::string>& row : ReadDigitTable("solve_roots.tsv", 5))
        cases.push_back({row[0], row[1], row[2], row[3], row[4]});
    return cases;
}

TEST(SolvedRates, EveryRootToItsTenthDigit) {
    std::vector<RootCase> cases = ReadRootTable();
    ASSERT_FALSE(cases.empty()) << "no table of roots";
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.note + ": " + c.keys);
        Keys(c.keys);
        ASSERT_NE(calc.entryState, ErrorShown) << Display();
        double root = std::stod(c.root);
        EXPECT_EQ(calc.X, calc.i);
        EXPECT_LE(std::fabs(calc.i - root), root == 0 ? 0 : TenthDigitUnit(root))
            << "got " << TenDigits(calc.i) << ", root " << c.root;
        // Away from a tie the last digit is the root's own, rounded the nearest way.
        if (c.ten != "-") {
            EXPECT_EQ(TenDigits(calc.i), c.ten) << "root " << c.root;
        }
    }
}

// At the rate solved, solving the register keyed back gives its value to all ten digits.
struct RoundTrip {
    const char* keys;  // the solve of i, then a register solved at that rate
    const double* reg;
    double value;
};

// clang-format off
const RoundTrip ROUND_TRIPS[] = {
    // keys                                             register   value
    {"g 8 48 n 8000 PV 200 CHS PMT 0 FV i PMT",          &calc.PMT, -200},
    {"10 n 1000 CHS PV 0 PMT 2000 FV i FV",              &calc.FV,  2000},
    {"1000000 n 100 CHS PV 0 PMT 101 FV i FV",           &calc.FV,  101},
    {"g 7 10.5 n 5000 CHS PV 120 PMT 6000 FV i FV",      &calc.FV,  6000},
};
// clang-format on

TEST(SolvedRates, RegistersSolveBackAtTheRate) {
    for (const RoundTrip& c : ROUND_TRIPS) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(*c.reg, c.value);
    }
}

// Solves that end in an error: the refinement runs only on an accepted rate, so each keeps its
// message and leaves the rate it leaves today.
struct FailingSolve {
    const char* keys;
    const char* message;
    double rate;  // i afterwards: the last rate tried, or 0 when nothing was stored
};

// clang-format off
const FailingSolve FAILING_SOLVES[] = {
    // keys                                                   message    rate
    {"360 n 1000 PV 0 PMT 1 FV i",                            "Error 5", -8.00394779},    // no rate
    {"10 n 100 PV 10 PMT 0 FV i",                             "Error 5", 4.676925224},    // one sign
    {"1 n 1 CHS PV 0 PMT 30 FV i",                            "Error 5", 2900},           // 2900 %
    {"2 n 1000 CHS PV 0 PMT 0.01 FV i",                       "Error 5", -100},           // not reached
    {"1 n 1000 CHS PV 0 PMT 0.5 FV i",                        "Error 5", 4.226672937e16}, // not reached
    {"100 PV 0.99999 n 0 FV i",                               "Error 5", 0},              // refused
    {"100 CHS g PV 50 g PMT 100 CHS g PMT f FV",              "Error 3", 9136.790492},    // NPV < 0
    {"1 CHS g PV 30 g PMT f FV",                              "Error 3", 2899.940388},    // 2900 %
    {"100 g PV 50 g PMT f FV",                                "Error 7", 0},
    {"1 CHS g PV 2 g PMT 0.5 n f FV",                         "Error 6", 0},
    {"5 PMT 10 CHS PV 4.282004 ENTER 6.042018 f 1/x",         "Error 3", 0},
    {"1 CHS PMT 100 PV 4.282004 ENTER 6.042018 f 1/x",        "Error 5", 0},
};
// clang-format on

TEST(SolvedRates, FailingSolvesStillFail) {
    for (const FailingSolve& c : FAILING_SOLVES) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(Display(), c.message);
        EXPECT_EQ(calc.i, RoundTo10Digits(c.rate));
    }
}

bool Never() { return false; }
bool Always() { return true; }

// A touch that comes after the first evaluation.
int polls = 0;
bool SecondPoll() { return ++polls >= 2; }

const double FLOWS[] = {-1000, 300};
const double COUNTS[] = {1, 4};
const CashFlowEquation FOUR_RETURNS{FLOWS, COUNTS};
constexpr double FOUR_RETURNS_ROOT = 7.71384729520835511;
constexpr double SOLVER_ROOT = 7.71384801;  // where the solve stops

TEST(Refinement, MovesTheSolversRateToTheRoot) {
    double x = RefineRateOfReturn(FOUR_RETURNS, SOLVER_ROOT, Never);
    EXPECT_NEAR(x, FOUR_RETURNS_ROOT, 4e-15);
}

TEST(Refinement, TouchKeepsTheAcceptedRate) {
    EXPECT_EQ(RefineRateOfReturn(FOUR_RETURNS, SOLVER_ROOT, Always), SOLVER_ROOT);
    polls = 0;
    EXPECT_EQ(RefineRateOfReturn(FOUR_RETURNS, SOLVER_ROOT, SecondPoll), SOLVER_ROOT);
    EXPECT_EQ(polls, 2);  // the second poll came before the second evaluation
}

// A touch at the last poll, the one that weighs a tiny rate against 0, keeps the accepted rate.
int pollsToGo = 0;
bool Counted() { return --pollsToGo < 0; }
bool Counting() {
    ++polls;
    return false;
}

TEST(Refinement, TouchAtTheLastPollKeepsTheAcceptedRate) {
    const double even[] = {-100, 100};
    const double ones[] = {1, 1};
    const CashFlowEquation nearZero{even, ones};
    polls = 0;
    ASSERT_EQ(RefineRateOfReturn(nearZero, 3e-9, Counting), 0);
    pollsToGo = polls - 1;  // every poll but the last answers false
    EXPECT_EQ(RefineRateOfReturn(nearZero, 3e-9, Counted), 3e-9);
}

TEST(Refinement, KeepsWhatCannotBeImproved) {
    // An exact root stays bit for bit.
    const double half[] = {-10000, 5000};
    const double ones[] = {1, 1};
    EXPECT_EQ(RefineRateOfReturn({half, ones}, -50, Never), -50);
    // A root at 0 reached from a rate near it is 0 itself.
    const double even[] = {-100, 100};
    EXPECT_EQ(RefineRateOfReturn({even, ones}, 3e-9, Never), 0);
    TvmEquation kept{10, -1000, 0, 1000, false, true};
    EXPECT_EQ(RefineRate(kept, -2e-7, Never), 0);
    // A flat residual: every rate is a root of flows that are all 0.
    const double zeros[] = {0, 0};
    EXPECT_EQ(RefineRateOfReturn({zeros, ones}, 4.5, Never), 4.5);
    // A rate outside the range, or not finite, is not touched.
    EXPECT_EQ(RefineRateOfReturn(FOUR_RETURNS, 2500, Never), 2500);
    EXPECT_TRUE(std::isnan(RefineRateOfReturn(FOUR_RETURNS, NAN, Never)));
    // Counts a damaged state could hold leave the rate alone.
    const double broken[] = {1, 2.5};
    EXPECT_EQ(RefineRateOfReturn({FLOWS, broken}, SOLVER_ROOT, Never), SOLVER_ROOT);
    // A residual that overflows at every rate near the given one.
    TvmEquation huge{1, 1e308, 0, 1e308, false, true};
    EXPECT_EQ(RefineRate(huge, 1e-3, Never), 1e-3);
}

// A rate the solve accepts because the residual is small there, with no root anywhere (every
// term of the equation is positive): the steps do not settle and the rate stays as it is.
TEST(Refinement, SmallResidualWithoutRootKeepsTheRate) {
    TvmEquation none{60, 1e8, 2e-6, 0, false, true};
    EXPECT_EQ(RefineRate(none, -37.52189825, Never), -37.52189825);
    const double flows[] = {-100, 50, -100};  // a negative NPV at every rate
    const double counts[] = {1, 1, 1};
    EXPECT_EQ(RefineRateOfReturn({flows, counts}, 10, Never), 10);
}

}  // namespace
