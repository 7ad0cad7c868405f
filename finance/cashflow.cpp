// Cash flows: group j holds the amount CFj (registers[j]) repeated Nj times (Nj[j]) in
// consecutive periods; n is the index of the last group. NPV discounts every group to period 0
// at the rate in i; IRR finds the rate at which the NPV is 0 with the solver, in the background.
#include "finance/cashflow.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "finance/double_double.h"
#include "finance/refine.h"
#include "finance/solver.h"
#include "finance/tvm.h"
#include "run/runner.h"

namespace {

// The largest count of a group that the exact NPV takes; a damaged saved state may hold others.
constexpr double LARGEST_EXACT_GROUP = 1e4;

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

bool RateOfReturnAccepted(const CashFlows& flows, double x) {
    return x > -100 && x < 2000 && std::fabs(NetPresentValue(flows, x)) < 1e-4;
}

// The IRR solve; the rate reached is stored in any case, with "Error 3" over it when no rate
// was accepted. A touch during the first solve stores it silently.
class RateOfReturnJob : public BackgroundJob {
public:
    RateOfReturnJob() : flows_(CashFlowsNow()), guess_(calc.solverGuess) {}

    void Compute() override {
        const CashFlows& flows = flows_;
        result_ = SolveWithRetries([&flows](double x) { return NetPresentValue(flows, x); },
                                   [&flows](double x) { return RateOfReturnAccepted(flows, x); },
                                   1e-4, guess_);
        status_ = Interrupted;
        if (!result_.firstInterrupted)
            status_ = RateOfReturnAccepted(flows, result_.x) ? result_.status : StatusError3;
        // The accepted root, polished to its last digits, is what Commit stores.
        if (status_ == Converged) {
            const size_t groups = static_cast<size_t>(flows.last) + 1;
            CashFlowEquation equation{std::span<const double>(flows.amounts, groups),
                                      std::span<const double>(flows.counts, groups)};
            result_.x = RefineRateOfReturn(equation, result_.x, JobStopRequested);
        }
    }

    void Commit() override {
        if (!result_.firstInterrupted) calc.solverGuess = 0;
        LiftStack();
        calc.i = RoundTo10Digits(result_.x);
        calc.X = calc.i;
        ShowXAndFinish(LiftEnabled);
        if (status_ != Converged && status_ != Interrupted) ShowStatus(StatusError3, true);
    }

private:
    CashFlows flows_;
    double guess_;
    SolverResult result_{};
    int status_ = Interrupted;
};

}  // namespace

CashFlows CashFlowsNow() { return CashFlowsFrom(calc.n, calc.registers, calc.Nj); }

CashFlows CashFlowsFrom(CalcNumber n, const CalcNumber* amounts, const CalcNumber* counts) {
    CashFlows flows{};
    flows.last = static_cast<int>(std::trunc(n));
    for (int j = 0; j < REGISTER_COUNT; j++) {
        flows.amounts[j] = amounts[j];
        flows.counts[j] = counts[j];
    }
    flows.periodOffsets[0] = WholeCount(counts[0]) - 1;
    for (int k = 1; k <= flows.last - 1; k++) {
        flows.periodOffsets[k] = WholeCount(counts[k]) + flows.periodOffsets[k - 1];
    }
    return flows;
}

int32_t WholeCashFlowCount(double count) { return WholeCount(count); }

double NetPresentValue(const CashFlows& flows, double x) {
    double s = (AnnuityFactor(x, flows.counts[0] - 1) + 1) * flows.amounts[0];
    for (int j = 1; j <= flows.last; j++) {
        s = ((flows.amounts[j] * DiscountFactor(x, flows.periodOffsets[j - 1])) *
             AnnuityFactor(x, flows.counts[j])) +
            s;
    }
    return s;
}

double NetPresentValueAtRate(const CashFlows& flows, double i) {
    // Group j of c flows from period s on adds CFj (v^s + ... + v^(s+c-1)) with v = 1/(1 + r),
    // which is CFj (1 + r) G(c) / ((1 + G(c)) (1 + r)^s r) with G(c) = (1 + r)^c - 1.
    const Dd r = Divide(DecimalValue(i), 100);
    const Dd u = Add(r, 1);
    Dd sum{0, 0};
    Dd lead{1, 0};  // (1 + r)^s, s the first period of the group
    double lastCount = -1;
    Dd grown{0, 0};  // G(c) of the last count met: groups of the same count share it
    for (int j = 0; j <= flows.last; j++) {
        const double count = flows.counts[j];
        if (!(count >= 1 && count <= LARGEST_EXACT_GROUP && std::trunc(count) == count))
            return NetPresentValue(flows, i);
        const Dd flow = DecimalValue(flows.amounts[j]);
        if (i == 0) {
            sum = SumOf(sum, Multiply(flow, count));
            continue;
        }
        if (count != lastCount) {
            grown = GrowthLessOne(r, static_cast<uint64_t>(count));
            lastCount = count;
        }
        const Dd group = Divide(Multiply(u, grown), Multiply(Multiply(Add(grown, 1), lead), r));
        sum = SumOf(sum, Multiply(group, flow));
        lead = Multiply(lead, Add(grown, 1));
    }
    if (!IsFinite(sum)) return NetPresentValue(flows, i);
    return Value(sum);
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
    CashFlows flows = CashFlowsNow();
    LiftStack();
    calc.PV = RoundTo10Digits(NetPresentValueAtRate(flows, calc.i));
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
    RunBackgroundJob(std::make_unique<RateOfReturnJob>());
}
