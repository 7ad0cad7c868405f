// Timings of the long financial computations, each run as a program step runs it (on the
// calling thread, no worker): an i solve, an IRR over 30 groups of 99 periods, a YTM, and an
// AMORT of a million payments. The solves include the refinement of their last digits; the
// *Refinement benchmarks time that refinement alone, from the rate the solve accepts, so that
// the solve without it is the difference.
#include <benchmark/benchmark.h>

#include <mutex>

#include "engine/calc_state.h"
#include "finance/amortization.h"
#include "finance/bonds.h"
#include "finance/cashflow.h"
#include "finance/refine.h"
#include "finance/tvm.h"
#include "machine/machine.h"
#include "store/state_file.h"

namespace {

void Defaults() {
    SetDefaultSettings();
    ResetTransientFlags();
    calc.liftState = LiftEnabled;
    calc.solverGuess = 0;
    calc.keyDown = 0;
    calc.runActive = 1;  // the jobs compute directly, as during a program run
}

void BM_RateSolve(benchmark::State& state) {
    MachineAccess access;
    Defaults();
    for (auto _ : state) {
        calc.n = 360;
        calc.PV = 100000;
        calc.PMT = -599.55;
        calc.FV = 0;
        SolveFinancial(RegI);
        benchmark::DoNotOptimize(calc.i);
    }
    calc.runActive = 0;
}
BENCHMARK(BM_RateSolve);

void BM_InternalRateOfReturn30x99(benchmark::State& state) {
    MachineAccess access;
    Defaults();
    for (auto _ : state) {
        calc.registers[0] = -250000;
        calc.Nj[0] = 1;
        for (int j = 1; j <= 30; j++) {
            calc.registers[j] = 100 + 3 * j;
            calc.Nj[j] = 99;
        }
        calc.n = 30;
        InternalRateOfReturn();
        benchmark::DoNotOptimize(calc.i);
    }
    calc.runActive = 0;
}
BENCHMARK(BM_InternalRateOfReturn30x99);

void BM_YieldToMaturity(benchmark::State& state) {
    MachineAccess access;
    Defaults();
    for (auto _ : state) {
        calc.PMT = 6.75;
        calc.PV = 120.3795648;
        calc.Y = 4.282004;
        calc.X = 6.042018;
        BondYield();
        benchmark::DoNotOptimize(calc.i);
    }
    calc.runActive = 0;
}
BENCHMARK(BM_YieldToMaturity);

bool NoTouch() { return false; }

// The closed forms, one key each, as a program step or a key press solves them (the display
// of the result included): a 30-year mortgage at 0.5 % a month, solved for each of the four,
// and the FV of a savings plan. The mortgage's FV is what is left owing after 360 payments
// rounded to the cent: its two terms, some 6e5 each, cancel to 0.53, too far for a double to
// settle its ten digits, and it takes the exact path; the savings plan's terms do not cancel.
struct ClosedFormCase {
    int reg;
    double n, i, PV, PMT, FV;
};
const ClosedFormCase CLOSED_FORMS[] = {
    // reg     n    i    PV      PMT      FV
    {RegN, 0, 0.5, 100000, -599.55, 0}, {RegPV, 360, 0.5, 0, -599.55, 0},
    {RegPMT, 360, 0.5, 100000, 0, 0},   {RegFV, 360, 0.5, 100000, -599.55, 0},
    {RegFV, 360, 0.5, 0, -100, 0},
};

void BM_ClosedForm(benchmark::State& state) {
    const ClosedFormCase& c = CLOSED_FORMS[state.range(0)];
    MachineAccess access;
    Defaults();
    for (auto _ : state) {
        calc.n = c.n;
        calc.i = c.i;
        calc.PV = c.PV;
        calc.PMT = c.PMT;
        calc.FV = c.FV;
        SolveFinancial(c.reg);
        benchmark::DoNotOptimize(calc.X);
    }
    calc.runActive = 0;
}
BENCHMARK(BM_ClosedForm)->ArgName("nPvPmtFv")->DenseRange(0, 4);

// The rates the solves above accept, before their refinement.
void BM_RateRefinement(benchmark::State& state) {
    TvmEquation mortgage{360, 100000, -599.55, 0, false, true};
    for (auto _ : state) benchmark::DoNotOptimize(RefineRate(mortgage, 0.4999993193, NoTouch));
}
BENCHMARK(BM_RateRefinement);

void BM_InternalRateOfReturn30x99Refinement(benchmark::State& state) {
    double flows[31] = {-250000};
    double counts[31] = {1};
    for (int j = 1; j <= 30; j++) {
        flows[j] = 100 + 3 * j;
        counts[j] = 99;
    }
    CashFlowEquation groups{flows, counts};
    for (auto _ : state) {
        benchmark::DoNotOptimize(RefineRateOfReturn(groups, 0.03683464517, NoTouch));
    }
}
BENCHMARK(BM_InternalRateOfReturn30x99Refinement);

void BM_YieldToMaturityRefinement(benchmark::State& state) {
    BondEquation bond{BondSchedule({28, 4, 2004}, {4, 6, 2018}), 120.3795648, 6.75};
    for (auto _ : state) benchmark::DoNotOptimize(RefineYield(bond, 4.750000003, NoTouch));
}
BENCHMARK(BM_YieldToMaturityRefinement);

void BM_AmortizeMillionPayments(benchmark::State& state) {
    MachineAccess access;
    Defaults();
    for (auto _ : state) {
        // A loan that lasts beyond the million payments, so each one formats its interest.
        calc.i = 0.0001;
        calc.PV = 1000000000;
        calc.PMT = -1100;
        calc.n = 0;
        calc.X = 1000000;
        Amortize();
        benchmark::DoNotOptimize(calc.PV);
    }

    calc.runActive = 0;
}
BENCHMARK(BM_AmortizeMillionPayments)->Unit(benchmark::kMillisecond);

}  // namespace
