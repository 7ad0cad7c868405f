// How soon a touch stops what runs in the background, on the headless window as scripts and
// tests drive it: a program run (a tap: its lift stops the run), an AMORT of 10^9 payments and
// an IRR solve over 30 groups of 99 periods (the touch stops the job). Each time is from the
// touch to the end of the worker. A solve seldom runs a millisecond: it is touched at once, and
// when it has ended by then the time is 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"
#include "machine/worker.h"
#include "run/runner.h"

namespace {

using Clock = std::chrono::steady_clock;

void Tap(int keyIndex) {
    ScriptTouch(keyIndex);
    ScriptLift();
    ScriptWaitIdle(60000);
}

// Keys the tokens of `keys`: a number digit by digit, any other token as its one key.
void Type(const std::string& keys) {
    std::istringstream in(keys);
    std::string token;
    while (in >> token) {
        if (token.find_first_not_of("0123456789.") != std::string::npos) {
            Tap(KeyIndexFromToken(token));
            continue;
        }
        for (char c : token) Tap(KeyIndexFromToken(std::string(1, c)));
    }
}

// setup, then `start` begins the work; after `runningMs` a touch on g (and for a run its lift)
// stops it.
void StopLatency(benchmark::State& state, const char* setup, const char* start, int runningMs,
                 bool liftStops, bool mayEnd = false) {
    ScriptOpen();
    for (auto _ : state) {
        Type(setup);
        ScriptTouch(KeyIndexFromToken(start));
        ScriptLift();
        std::this_thread::sleep_for(std::chrono::milliseconds(runningMs));
        if (!mayEnd && !BackgroundWorkerAlive()) {
            state.SkipWithError("the work ended before the touch");
            break;
        }
        const auto touched = Clock::now();
        ScriptTouch(KeyIndexFromToken("g"));
        if (liftStops) ScriptLift();
        WaitForBackgroundIdle();
        const auto stopped = Clock::now();
        if (!liftStops) ScriptLift();
        ScriptWaitIdle(60000);
        state.SetIterationTime(std::chrono::duration<double>(stopped - touched).count());
        Type("g");  // the g the touch left pending
    }
}

void BM_TapStopsAProgramRun(benchmark::State& state) {
    StopLatency(state, "f R/S 1 - g BSP g RDN 000 g RDN 001 f R/S CLx 1 EEX 9", "R/S", 20, true);
}
BENCHMARK(BM_TapStopsAProgramRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TouchStopsAnAmortization(benchmark::State& state) {
    StopLatency(state, "CLx 0.5 i 100000 PV 599.55 CHS PMT 0 n 1 EEX 9 f", "n", 20, false);
}
BENCHMARK(BM_TouchStopsAnAmortization)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_TouchStopsASolve(benchmark::State& state) {
    std::string setup = "CLx 250000 CHS g PV";
    for (int j = 1; j <= 30; ++j) {
        setup += ' ';  // built from the left: a literal joined in front trips GCC's -Wrestrict
        setup += std::to_string(100 + 3 * j);
        setup += " g PMT 99 g FV";
    }
    StopLatency(state, (setup + " f").c_str(), "FV", 0, false, true);
}
BENCHMARK(BM_TouchStopsASolve)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
