// What an i, an IRR or a YTM key costs in batch mode, beside what its computation alone costs
// (BM_RateSolve, BM_InternalRateOfReturn30x99 and BM_YieldToMaturity in finance_bench.cpp, in
// the same run). Each iteration runs `velloran --batch` twice on scripts of the same keys, once
// with 20 000 of the key and once with a key that computes nothing in its place; the difference
// divided by 20 000 is the time of one key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int KEYS = 20000;

// The real time of one batch run of script, in seconds.
double RunBatch(const std::string& script) {
    const std::string path = "/tmp/velloran_bench_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream out(path);
        out << script;
    }
    const std::string command =
        std::string(VELLORAN_BINARY) + " --batch < " + path + " > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int code = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::remove(path.c_str());
    return code == 0 ? took.count() : -1;
}

// setup, then KEYS times the key and, for the comparison, KEYS times the stand-in.
void KeyCost(benchmark::State& state, const std::string& setup, const std::string& key,
             const std::string& standIn) {
    std::string keys = setup, standIns = setup;
    for (int k = 0; k < KEYS; ++k) {
        keys += " " + key;
        standIns += " " + standIn;
    }
    for (auto _ : state) {
        const double with = RunBatch(keys), without = RunBatch(standIns);
        if (with < 0 || without < 0) {
            state.SkipWithError("the batch run failed");
            return;
        }
        state.SetIterationTime((with - without) / KEYS);
    }
}

// i after n, PV, PMT and FV: each i solves again (a financial key follows a financial key); the
// stand-in CHS is one key as i is.
void BM_BatchRateKey(benchmark::State& state) {
    KeyCost(state, "360 n 100000 PV 599.55 CHS PMT 0 FV i", "i", "CHS");
}
BENCHMARK(BM_BatchRateKey)->UseManualTime()->Iterations(5);

// f IRR over 30 groups of 99 periods; the stand-in f f keys two keys as f IRR does.
std::string CashFlows() {
    std::string flows = "250000 CHS g PV";
    for (int j = 1; j <= 30; ++j) flows += " " + std::to_string(100 + 3 * j) + " g PMT 99 g FV";
    return flows;
}

void BM_BatchInternalRateOfReturnKey(benchmark::State& state) {
    KeyCost(state, CashFlows(), "f FV", "f f");
}
BENCHMARK(BM_BatchInternalRateOfReturnKey)->UseManualTime()->Iterations(5);

// f YTM: the two dates keyed again before each one, as the stand-in does.
void BM_BatchYieldToMaturityKey(benchmark::State& state) {
    const std::string dates = "4.282004 ENTER 6.042018";
    KeyCost(state, "6.75 PMT 120.3795648 PV", dates + " f 1/x", dates + " f f");
}
BENCHMARK(BM_BatchYieldToMaturityKey)->UseManualTime()->Iterations(5);

}  // namespace
