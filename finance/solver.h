// The root finder behind the rates that have no closed form (i, IRR, YTM): bracket searches, a
// secant iteration with two rescue steps, and Brent's method on a bracket, restarted from fixed
// guesses by SolveWithRetries. Rates are in percent.
#pragma once

#include <cstdint>

#include "engine/calc_state.h"

// Results of a solve; the numbers are the STATUS_MESSAGES indices the callers show.
enum SolverStatus : int32_t {
    Converged = StatusOk,
    Interrupted = StatusInterrupted,
    NotConverged = StatusNotConverged
};

// The function whose root is sought: a trial rate in percent in, a value out. It reads the
// machine state; the solver calls it with CalcLock held.
using SolverFunction = double (*)(double x);
// The caller's acceptance test on a final rate, also called with CalcLock held.
using SolverAcceptance = bool (*)(double x);

struct SolverResult {
    double x;               // the best point reached, whatever the status
    int32_t status;         // SolverStatus of the last Solve
    bool firstInterrupted;  // a touch stopped the first solve: no retries, solverGuess kept
};

// One solve from x0 until |f(x)| <= tolerance, the points meet, a rescue step gives up, or a
// key is touched (keyDown). Two runs with equal inputs give bit-identical results.
SolverResult Solve(SolverFunction f, double x0, double tolerance);
// Solve from solverGuess, then, unless it converged to an accepted rate or was interrupted,
// from -9, -8, ..., 10 until one is accepted. Sets solverGuess to 0 unless the first solve was
// interrupted. The caller turns the result into its own final status.
SolverResult SolveWithRetries(SolverFunction f, SolverAcceptance accept, double tolerance);
