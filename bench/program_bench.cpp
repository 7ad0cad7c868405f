// GTO in a full program memory: the line is a place in the array, at the same cost for line 1 as
// for line 900.
#include <benchmark/benchmark.h>

#include <mutex>

#include "engine/calc_state.h"
#include "machine/machine.h"
#include "program/program_memory.h"

namespace {

void FullProgram() {
    ClearProgram();
    for (int line = 1; line <= MAX_PROGRAM_LINES; ++line)
        AppendProgramKeycode(2300);  // the 1 key, row 3 column 2
}

void BM_GotoLine(benchmark::State& state) {
    MachineAccess access;
    FullProgram();
    const int line = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GoToLine(line);
        benchmark::DoNotOptimize(calc.programLine);
    }
    ClearProgram();
}
BENCHMARK(BM_GotoLine)->Arg(1)->Arg(500)->Arg(900);

}  // namespace
