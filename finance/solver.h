// The root finder behind the rates that have no closed form (i, IRR, YTM): bracket searches, a
// secant iteration with two rescue steps, and Brent's method on a bracket, restarted from fixed
// guesses by SolveWithRetries. Rates are in percent.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/calc_state.h"

// Results of a solve; the numbers are the STATUS_MESSAGES indices the callers show.
enum SolverStatus : int32_t {
    Converged = StatusOk,
    Interrupted = StatusInterrupted,
    NotConverged = StatusNotConverged
};

// The function whose root is sought: a trial rate in percent in, a value out. A job's solve
// runs off the machine's guard, so the function reads the job's copy of its inputs, not the
// machine.
using SolverFunction = std::function<double(double x)>;
// The caller's acceptance test on a final rate, with the same inputs.
using SolverAcceptance = std::function<bool(double x)>;

struct SolverResult {
    double x;               // the best point reached, whatever the status
    int32_t status;         // SolverStatus of the last Solve
    bool firstInterrupted;  // a touch stopped the first solve: no retries, solverGuess kept
};

// One solve from x0 until |f(x)| <= tolerance, the points meet, a rescue step gives up, or the
// job is asked to stop (JobStopRequested: a key touched). Two runs with equal inputs give
// bit-identical results.
SolverResult Solve(const SolverFunction& f, double x0, double tolerance);
// Solve from guess, then, unless it converged to an accepted rate or was interrupted, from -9,
// -8, ..., 10 until one is accepted. The caller turns the result into its own final status and
// sets solverGuess to 0 unless the first solve was interrupted.
SolverResult SolveWithRetries(const SolverFunction& f, const SolverAcceptance& accept,
                              double tolerance, double guess);
// The same from solverGuess, setting it to 0 unless the first solve was interrupted, for a
// caller that holds the machine state.
SolverResult SolveWithRetries(const SolverFunction& f, const SolverAcceptance& accept,
                              double tolerance);
