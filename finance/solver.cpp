// The iterative solver. Every formula is evaluated in the order written, with IEEE comparisons
// (a comparison with NaN is false), so that equal inputs always give the same bits. The main
// loop has no cap of its own; it reads the stop request after every step so that a touch ends
// it. Nothing here touches the machine state: a job runs the solve off the machine's guard.
#include "finance/solver.h"

#include <algorithm>
#include <cmath>

#include "run/runner.h"

namespace {

// Working state of one Solve; nothing carries over from one solve to the next.
struct SolveState {
    const SolverFunction* function;
    double f(double x) const { return (*function)(x); }
    double tolerance;
    double a, b, c;     // previous point, best point, trial point
    double fa, fb, fc;  // fa is the kept value, refreshed only by an accepted secant step
    bool done;
    bool flatRun;      // the previous step was a flat step of the same run
    bool parabolaRun;  // the previous step was a parabola step of the same run
    int flatCount;
    double flatFactor;
    int parabolaCount;
};

bool StopRequested() { return JobStopRequested(); }

// Expands the interval [x0, x0 + 1] by 1.6 on the side with the larger |f| until f changes sign.
bool BracketOutward(const SolverFunction& f, double& x0, double& partner) {
    double a = x0;
    double b = x0 + 1;
    double fa = f(a);
    double fb = f(b);
    for (int tries = 0; tries < 100; tries++) {
        if (!(fa * fb > 0)) break;
        if (!(a > -100)) return false;
        if (!(b > -100)) break;
        if (std::fabs(fa) < std::fabs(fb)) {
            a = (a - b) * 1.6 + a;
            fa = f(a);
        } else {
            b = (b - a) * 1.6 + b;
            fb = f(b);
        }
    }
    if (a > -100 && b > -100 && fa * fb <= 0) {
        x0 = a;
        partner = b;
        return true;
    }
    return false;
}

// Tries points 16 apart on alternating sides of the guess: x0 - 16, x0 + 17.6, x0 - 32, ...
bool BracketZigzag(const SolverFunction& f, double& x0, double& partner) {
    double a = x0;
    double b = x0 + 1.6;
    double fa = f(a);
    double fb = f(b);
    if (!(a > -100)) return false;
    double s = -16;
    int count = 0;
    while (b > -100 && fa * fb > 0 && count < 100) {
        double far = ((a - b) + s) + b;
        a = b;
        b = far;
        s = -s;
        fa = f(a);
        fb = f(b);
        count = count + 1;
        if (!(a > -100)) break;
    }
    if (a > -100 && b > -100 && fa * fb <= 0) {
        x0 = a;
        partner = b;
        return true;
    }
    return false;
}

// f is flat between a and b: jump 95.53 times the interval, then back by half, alternately; the
// 20th step of a run gives up.
bool FlatStep(SolveState& s) {
    if (!s.flatRun) {
        s.flatRun = true;
        s.flatFactor = -0.5;
        s.flatCount = 1;
    } else {
        s.flatCount = s.flatCount + 1;
    }
    if (s.flatCount >= 20) return true;
    s.flatFactor = s.flatFactor == 95.53 ? -0.5 : 95.53;
    double old = s.a;
    s.a = s.b;
    s.b = (s.b - old) * s.flatFactor + s.b;
    return false;
}

// A secant step made |f| no smaller: move a to the vertex of the parabola through a, c and b.
// The third step of a run gives up with a as the result point.
bool ParabolaStep(SolveState& s) {
    double faFresh = s.f(s.a);
    double fc = s.f(s.c);
    double fb = s.f(s.b);
    if (!s.parabolaRun) {
        s.parabolaRun = true;
        s.parabolaCount = 1;
    } else {
        s.parabolaCount = s.parabolaCount + 1;
    }
    if (s.parabolaCount >= 3) {
        s.b = s.a;
        return true;
    }
    double d1 = s.c - s.a;
    double d2 = fc - fb;
    double d3 = s.c - s.b;
    double d4 = fc - faFresh;
    double den = d2 * d1 - d4 * d3;
    double v = den == 0 ? s.c : s.c - ((d2 * d1 * d1 - d4 * d3 * d3) / den) * 0.5;
    s.a = v;
    if (std::fabs(s.a - s.b) <= 3e-12) {
        s.b = s.a;
        return true;
    }
    return false;
}

// Brent's method on the bracket [a, b]; moves a and b and answers whether |f(b)| reached the
// tolerance within 500 iterations. Its values are its own: the solver's kept fa is not touched.
bool BrentPhase(SolveState& s) {
    const SolverFunction& f = *s.function;
    double a = s.a;
    double b = s.b;
    double fa = f(a);
    double fb = f(b);
    double c = b;
    double fc = fb;
    double d = 0;
    double e = 0;
    for (int iteration = 0; iteration < 500; iteration++) {
        if (fb * fc > 0) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        if (!(std::fabs(fb) > s.tolerance)) {
            s.a = a;
            s.b = b;
            return true;
        }
        double tol1 = std::fabs(b) * 6e-12 + 5e-11;
        double xm = (c - b) * 0.5;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double sr = fb / fa;
            double p;
            double q;
            if (a == c) {
                p = sr * xm * 2;
                q = 1 - sr;
            } else {
                double w = 1 / fc;
                q = w * fa;
                double r = w * fb;
                p = ((q - r) * q * xm * 2 - (b - a) * (r - 1)) * sr;
                q = (q - 1) * (sr - 1) * (r - 1);
            }
            if (p > 0) q = -q;
            p = std::fabs(p);
            double min1 = q * xm * 3 - std::fabs(q * tol1);
            double min2 = std::fabs(q * e);
            if (p * 2 < std::min(min1, min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = xm;
            }
        } else {
            d = xm;
            e = xm;
        }
        a = b;
        fa = fb;
        if (std::fabs(d) > tol1) {
            b = b + d;
        } else {
            b = xm >= 0 ? b + tol1 : b - tol1;
        }
        fb = f(b);
    }
    s.a = a;
    s.b = b;
    return false;
}

// One step of the main loop; answers false when the loop must end.
bool MainLoopStep(SolveState& s) {
    if (s.done) return false;
    if (!(std::fabs(s.fb) > s.tolerance)) return false;
    if (std::fabs((s.b - s.a) * 0.5) < std::fabs(s.b) * 6e-12 + 5e-11) return false;
    if (s.fb * s.fa < 0) {
        s.done = BrentPhase(s);
        s.fb = s.f(s.b);
    } else if (std::fabs(s.fb - s.fa) <= std::fabs(s.fb) * 3e-12) {
        s.parabolaRun = false;
        s.done = FlatStep(s);
        s.fb = s.f(s.b);
    } else {
        double step = ((s.a - s.b) * s.fb) / (s.fb - s.fa);
        // The clamped step is positive whatever the direction of the secant.
        if (std::fabs(step) > std::fabs(s.a - s.b) * 95.53) step = std::fabs(s.a - s.b) * 95.53;
        s.c = step + s.b;
        s.fc = s.f(s.c);
        if (s.fb * s.fc >= 0 && std::fabs(s.fc) >= std::fabs(s.fb)) {
            s.flatRun = false;
            s.done = ParabolaStep(s);
            s.fb = s.f(s.b);
        } else {
            s.a = s.b;
            s.fa = s.fb;
            s.b = s.c;
            s.fb = s.fc;
            s.parabolaRun = false;
        }
    }
    return true;
}

}  // namespace

SolverResult Solve(const SolverFunction& f, double x0, double tolerance) {
    SolveState s{};
    s.function = &f;
    s.tolerance = tolerance;
    double partner = 0;
    double p;
    if (BracketOutward(f, x0, partner) || BracketZigzag(f, x0, partner)) {
        p = partner;
    } else {
        p = x0 + 0.1;
    }
    s.a = x0;
    if (p != x0) {
        s.c = p;
    } else {
        s.c = x0 == 0 ? 0.01 : 0.99 * x0;
    }
    // b is the point with the smaller |f|; the first point wins a tie.
    double f0 = f(s.a);
    double fp = f(s.c);
    if (std::fabs(f0) > std::fabs(fp)) {
        s.b = s.c;
        s.fa = f0;
        s.fb = fp;
    } else {
        s.b = s.a;
        s.a = s.c;
        s.fa = fp;
        s.fb = f0;
    }
    s.done = false;
    s.flatRun = false;
    s.parabolaRun = false;
    if (!StopRequested()) {
        for (;;) {
            if (!MainLoopStep(s)) break;
            if (StopRequested()) break;
        }
    }
    SolverResult result{s.b, NotConverged, false};
    double fx = f(s.b);
    if (StopRequested()) {
        result.status = Interrupted;
    } else if (std::fabs(fx) <= tolerance) {
        result.status = Converged;
    }
    return result;
}

SolverResult SolveWithRetries(const SolverFunction& f, const SolverAcceptance& accept,
                              double tolerance, double guess) {
    SolverResult result = Solve(f, guess, tolerance);
    if (result.status == Interrupted) {
        result.firstInterrupted = true;
        return result;
    }
    double v = -10;
    while (v < 10) {
        if (result.status == Converged && accept(result.x)) break;
        v = v + 1;
        result = Solve(f, v, tolerance);
        if (result.status == Interrupted) break;
    }
    return result;
}

SolverResult SolveWithRetries(const SolverFunction& f, const SolverAcceptance& accept,
                              double tolerance) {
    SolverResult result = SolveWithRetries(f, accept, tolerance, calc.solverGuess);
    if (!result.firstInterrupted) calc.solverGuess = 0;
    return result;
}
