// Timings of the long financial computations, each run as a program step runs it (on the
// calling thread, no worker): an i solve, an IRR over 30 groups of 99 periods, a YTM, and an
// AMORT of a million payments.
#include <benchmark/benchmark.h>

#include <mutex>

#include "engine/calc_state.h"
#include "finance/amortization.h"
#include "finance/bonds.h"
#include "finance/cashflow.h"
#include "finance/tvm.h"
#include "store/state_file.h"

namespace {

using Guard = std::lock_guard<CalcMutex>;

void Defaults() {
    SetDefaultSettings();
    ResetTransientFlags();
    calc.liftState = LiftEnabled;
    calc.solverGuess = 0;
    calc.keyDown = 0;
    calc.runActive = 1;  // the jobs compute directly, as during a program run
}

void BM_RateSolve(benchmark::State& state) {
    Guard lock(CalcLock());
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
    Guard lock(CalcLock());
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
    Guard lock(CalcLock());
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

void BM_AmortizeMillionPayments(benchmark::State& state) {
    Guard lock(CalcLock());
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
