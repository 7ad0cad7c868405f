// The cash-flow diagrams as data. Each series of equal arrows is a run; a run of more than
// FLOW_RUN_SHOWN arrows keeps its first two and its last one. The periods kept are then put in
// order, arrows at the same period side by side, and a gap goes wherever whole periods were
// left out between two kept ones.
#include "finance/flow_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/arithmetic.h"
#include "finance/cashflow.h"
#include "finance/tvm.h"
#include "platform/utf.h"

namespace {

struct Run {
    double start;  // the first period
    long count;    // arrows at start, start + 1, ...
    CalcNumber amount;
    std::string label;
};

// The periods kept, by a key that equal periods reached by different sums share.
using Kept = std::map<long long, FlowSlot>;

long long PeriodKey(double period) { return std::llround(period * 1e6); }

void Keep(Kept& kept, double period, const Run& run) {
    FlowSlot& slot = kept[PeriodKey(period)];
    slot.period = period;
    if (run.amount != 0) slot.arrows.push_back(FlowArrow{run.amount, run.label});
}

void KeepRun(Kept& kept, const Run& run) {
    if (run.count <= FLOW_RUN_SHOWN) {
        for (long k = 0; k < run.count; ++k) Keep(kept, run.start + static_cast<double>(k), run);
        return;
    }
    Keep(kept, run.start, run);
    Keep(kept, run.start + 1, run);
    Keep(kept, run.start + static_cast<double>(run.count - 1), run);
}

void Lay(FlowDiagram& diagram, const std::vector<Run>& runs) {
    Kept kept;
    for (const Run& run : runs) {
        KeepRun(kept, run);
        if (run.amount != 0 && run.count > 0)
            diagram.runs.push_back(FlowRun{run.label, run.amount, run.start, run.count});
    }
    bool first = true;
    double previous = 0;
    for (auto& [key, slot] : kept) {
        (void)key;
        if (!first) {
            const double left = std::floor(slot.period - previous - 1 + 1e-9);
            if (left >= 1) {
                FlowSlot gap;
                gap.period = previous + 1;
                gap.omitted = static_cast<long>(left);
                diagram.slots.push_back(gap);
            }
        }
        for (const FlowArrow& arrow : slot.arrows)
            diagram.largest = std::max(diagram.largest, std::fabs(arrow.amount));
        previous = slot.period;
        first = false;
        diagram.slots.push_back(std::move(slot));
    }
    diagram.lastPeriod = previous;
}

void MakeTvm(const FlowInputs& in, FlowDiagram& diagram) {
    if (!(in.n >= 0)) {
        diagram.error = "n must not be negative";
        return;
    }
    if (in.PV == 0 && in.PMT == 0 && in.FV == 0) {
        diagram.error = "PV, PMT and FV are all 0";
        return;
    }
    const double N = IntegerPart(in.n), f = FractionPart(in.n);
    std::vector<Run> runs;
    runs.push_back(Run{0, 1, in.PV, "PV"});
    if (N >= 1 && in.PMT != 0) {
        // Whole periods follow the odd fraction; payments at their ends, or their starts.
        const double start = in.endMode ? f + 1 : f;
        runs.push_back(Run{start, static_cast<long>(std::min(N, 1e15)), in.PMT, "PMT"});
    }
    runs.push_back(Run{f + N, 1, in.FV, "FV"});
    Lay(diagram, runs);
    diagram.lastPeriod = std::max(diagram.lastPeriod, f + N);
    if (in.i > -100) {
        // The value at 0 of everything after PV, as the PV solve forms it; the NPV is PV plus it,
        // 0 when the five registers agree.
        const TvmInputs tvm{in.n, in.PV, in.PMT, in.FV, in.endMode, in.simpleOddPeriod};
        const double v = ValueOfPaymentsAndFV(tvm, in.i);
        diagram.hasNpv = true;
        diagram.npv = AddRounded(in.PV, RoundTo10Digits(v));
    }
}

void MakeCashFlows(const FlowInputs& in, FlowDiagram& diagram) {
    if (!(in.n >= 0 && in.n <= 30 && IsInteger(in.n))) {
        diagram.error = "n must be the index of the last cash-flow group, 0 to 30";
        return;
    }
    const int last = static_cast<int>(in.n);
    std::vector<Run> runs;
    double next = 0;
    bool any = false;
    for (int j = 0; j <= last; ++j) {
        const long count = std::max<long>(0, WholeCashFlowCount(in.counts[j]));
        runs.push_back(Run{next, count, in.amounts[j], "CF" + std::to_string(j)});
        next += static_cast<double>(count);
        any = any || (count > 0 && in.amounts[j] != 0);
    }
    if (!any) {
        diagram.error = "the cash flows CF0 to CF" + std::to_string(last) + " are all 0";
        return;
    }
    Lay(diagram, runs);
    if (in.i > -100) {
        CashFlows flows = CashFlowsFrom(in.n, in.amounts, in.counts);
        diagram.hasNpv = true;
        diagram.npv = RoundTo10Digits(NetPresentValueAtRate(flows, in.i));
    }
}

}  // namespace

FlowInputs FlowInputsOf(const CalcState& state) {
    FlowInputs in{};
    in.n = state.n;
    in.i = state.i;
    in.PV = state.PV;
    in.PMT = state.PMT;
    in.FV = state.FV;
    in.endMode = state.endMode;
    in.simpleOddPeriod = state.simpleOddPeriod;
    for (int j = 0; j < REGISTER_COUNT; ++j) {
        in.amounts[j] = state.registers[j];
        in.counts[j] = state.Nj[j];
    }
    in.format = DisplayFormatOf(state);
    return in;
}

FlowDiagram MakeFlowDiagram(const FlowInputs& in, FlowDiagramKind kind) {
    // The roundings below touch nothing of the machine state, not even its overflow flag.
    OffLockComputation offLock;
    FlowDiagram diagram;
    diagram.kind = kind;
    diagram.format = in.format;
    diagram.rate = in.i;
    if (kind == TvmDiagram)
        MakeTvm(in, diagram);
    else
        MakeCashFlows(in, diagram);
    if (!diagram.error.empty()) {
        diagram.slots.clear();
        diagram.runs.clear();
    }
    return diagram;
}

std::string ShownNumber(const DisplayFormat& format, CalcNumber v) {
    char16_t mantissa[MANTISSA_SIZE] = {};
    char16_t exponent[EXPONENT_SIZE] = {};
    FormatNumber(format, v, mantissa, exponent);
    std::u16string text(mantissa);
    // A fixed display shows a number beyond its room as SCI; the exponent belongs to it.
    std::u16string power(exponent);
    if (!power.empty()) text += u"e" + power;
    while (!text.empty() && text.back() == u' ') text.pop_back();
    return Utf16ToUtf8(text);
}

std::string PeriodText(double period) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", period);
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

std::string FlowDiagramText(const FlowDiagram& diagram) {
    const char* title = diagram.kind == TvmDiagram ? "Time value of money" : "Cash flows";
    if (!diagram.error.empty()) return std::string(title) + ": no diagram, " + diagram.error + ".";
    std::string text = std::string(title) + ":";
    for (size_t k = 0; k < diagram.runs.size(); ++k) {
        const FlowRun& run = diagram.runs[k];
        text += (k ? "; " : " ") + run.label + " " + ShownNumber(diagram.format, run.amount) +
                (run.amount > 0 ? " received" : " paid");
        if (run.count == 1)
            text += " at period " + PeriodText(run.first);
        else
            text += " at periods " + PeriodText(run.first) + " to " +
                    PeriodText(run.first + static_cast<double>(run.count - 1)) + " (" +
                    std::to_string(run.count) + " times)";
    }
    text += ".";
    if (diagram.hasNpv)
        text += " NPV at i " + ShownNumber(diagram.format, diagram.rate) +
                " %: " + ShownNumber(diagram.format, diagram.npv) + ".";
    return text;
}
