// Cash flows: group j holds the amount CFj (registers[j]) repeated Nj times (Nj[j]) in
// consecutive periods; n is the index of the last group. NPV discounts every group to period 0
// at the rate in i; IRR finds the rate at which the NPV is 0 with the solver, in the background.
#include "finance/cashflow.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "finance/solver.h"
#include "finance/tvm.h"
#include "program/background.h"

namespace {

// The last period before group k + 1 starts; group j (j >= 1) occupies the periods
// periodOffsets[j - 1] + 1 to periodOffsets[j - 1] + Nj. Written and read under CalcLock.
int32_t periodOffsets[REGISTER_COUNT - 1];

// A count truncated to an integer; counts the keys cannot give (a damaged saved state) are held
// within the 32-bit range instead of overflowing it.
int32_t WholeCount(double count) {
    double t = std::trunc(count);
    if (!(t > -1e6)) return -1000000;
    if (t > 1e6) return 1000000;
    return static_cast<int32_t>(t);
}

// n as a group index: a whole number within [low, high).
bool GroupIndexWithin(double low, double high) {
    return calc.n >= low && calc.n < high && IsInteger(calc.n);
}

// Sign test: false when the cash flows that are not 0 all have the sign of the first of them
// (a set of flows that are all 0 passes).
bool CashFlowsChangeSign() {
    int last = static_cast<int>(std::trunc(calc.n));
    double first = 0;
    for (int j = 0; j <= last; j++) {
        double flow = calc.registers[j];
        if (flow == 0) continue;
        if (first == 0) {
            first = flow;
        } else if (flow * first < 0) {
            return true;
        }
    }
    return first == 0;
}

bool RateOfReturnAccepted(double x) {
    return x > -100 && x < 2000 && std::fabs(NetPresentValue(x)) < 1e-4;
}

// The IRR solve; the rate reached is stored in any case, with "Error 3" over it when no rate
// was accepted. A touch during the first solve stores it silently.
void RateOfReturnJob() {
    {
        std::lock_guard<std::recursive_mutex> step(CalcLock());
        FillPeriodOffsets();
    }
    SolverResult result = SolveWithRetries(NetPresentValue, RateOfReturnAccepted, 1e-4);
    std::lock_guard<std::recursive_mutex> step(CalcLock());
    EndJobBlink();
    int status = Interrupted;
    if (!result.firstInterrupted) {
        status = RateOfReturnAccepted(result.x) ? result.status : StatusError3;
    }
    LiftStack();
    calc.i = RoundTo10Digits(result.x);
    calc.X = calc.i;
    ShowXAndFinish(LiftEnabled);
    if (status != Converged && status != Interrupted) ShowStatus(StatusError3, true);
}

}  // namespace

void FillPeriodOffsets() {
    int last = static_cast<int>(std::trunc(calc.n));
    periodOffsets[0] = WholeCount(calc.Nj[0]) - 1;
    for (int k = 1; k <= last - 1; k++) {
        periodOffsets[k] = WholeCount(calc.Nj[k]) + periodOffsets[k - 1];
    }
}

double NetPresentValue(double x) {
    int last = static_cast<int>(std::trunc(calc.n));
    double s = (AnnuityFactor(x, calc.Nj[0] - 1) + 1) * calc.registers[0];
    for (int j = 1; j <= last; j++) {
        s = ((calc.registers[j] * DiscountFactor(x, periodOffsets[j - 1])) *
             AnnuityFactor(x, calc.Nj[j])) +
            s;
    }
    return s;
}

void CashFlowZero() {
    calc.n = 0;
    calc.Nj[0] = 1;
    calc.registers[0] = calc.X;
    ShowXAndFinish(LiftEnabled);
}

void CashFlowJ() {
    if (!GroupIndexWithin(-1, 30)) {
        ShowStatus(StatusError6, true);
        return;
    }
    int j = static_cast<int>(std::trunc(calc.n)) + 1;
    calc.n = j;
    calc.Nj[j] = 1;
    calc.registers[j] = calc.X;
    ShowXAndFinish(LiftEnabled);
}

void RecallCashFlowJ() {
    if (!GroupIndexWithin(0, 31)) {
        ShowStatus(StatusError6, true);
        return;
    }
    LiftStack();
    calc.X = calc.registers[static_cast<int>(std::trunc(calc.n))];
    calc.n = calc.n - 1;
    ShowXAndFinish(LiftEnabled);
}

void CashFlowCount() {
    double j = std::trunc(std::fabs(calc.n));
    bool valid =
        IsInteger(calc.X) && calc.X > 0 && calc.X <= 99 && IsInteger(calc.n) && j != 0 && j < 31;
    if (!valid) {
        ShowStatus(StatusError6, true);
        return;
    }
    calc.Nj[static_cast<int>(j)] = calc.X;
    ShowXAndFinish(LiftEnabled);
}

void RecallCashFlowCount() {
    if (!GroupIndexWithin(0, 31)) {
        ShowStatus(StatusError6, true);
        return;
    }
    LiftStack();
    calc.X = calc.Nj[static_cast<int>(std::trunc(calc.n))];
    ShowXAndFinish(LiftEnabled);
}

void NetPresentValue() {
    if (calc.i <= -100) {
        ShowStatus(StatusError5, true);
        return;
    }
    if (!(calc.n <= 30 && calc.n >= 0 && IsInteger(calc.n))) {
        ShowStatus(StatusError6, true);
        return;
    }
    FillPeriodOffsets();
    LiftStack();
    calc.PV = RoundTo10Digits(NetPresentValue(calc.i));
    calc.X = calc.PV;
    ShowXAndFinish(LiftEnabled);
}

void InternalRateOfReturn() {
    if (!(calc.n >= 0 && calc.n <= 30 && IsInteger(calc.n))) {
        ShowStatus(StatusError6, true);
        return;
    }
    if (!CashFlowsChangeSign()) {
        ShowStatus(StatusError7, true);
        return;
    }
    if (calc.runActive) {
        RateOfReturnJob();
    } else {
        StartBackgroundJob(RateOfReturnJob);
    }
}
