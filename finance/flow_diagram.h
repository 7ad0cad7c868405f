// The cash flows as a picture, before anything is drawn: which arrows stand at which period of
// a time line, for the time-value-of-money registers (PV at 0, a PMT at each period, FV at n)
// or for the cash-flow registers (CF0, then each CFj repeated Nj times), with the NPV at the
// rate i. Long runs of equal payments are compressed to their first two and their last arrow
// around a gap that says how many are left out. The faces draw from this (an SVG, the desktop's
// canvas, text arrows in the terminal); it reads a copy of the registers and changes nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/display.h"

enum FlowDiagramKind : int { TvmDiagram = 0, CashFlowDiagram = 1 };

// What the diagrams are made of, copied from the machine state (under the caller's lock).
struct FlowInputs {
    CalcNumber n, i, PV, PMT, FV;
    Flag endMode, simpleOddPeriod;
    CalcNumber amounts[REGISTER_COUNT];  // CF0 to CF30
    CalcNumber counts[REGISTER_COUNT];   // N0 to N30
    DisplayFormat format;
};
FlowInputs FlowInputsOf(const CalcState& state);

struct FlowArrow {
    CalcNumber amount;  // above 0 received (drawn up), below 0 paid (drawn down)
    std::string label;  // "PV", "PMT", "FV", "CF0", "CF3"
};

// One place on the time line: a period with its arrows, or a gap standing for left-out periods.
struct FlowSlot {
    double period = 0;  // the period (for a gap: the first period left out)
    long omitted = 0;   // a gap: the periods it stands for; 0 for a period
    std::vector<FlowArrow> arrows;
};

// A series of equal arrows in consecutive periods, as the registers give it.
struct FlowRun {
    std::string label;
    CalcNumber amount;
    double first;  // its first period
    long count;
};

struct FlowDiagram {
    FlowDiagramKind kind = TvmDiagram;
    std::string error;          // empty, or why there is no diagram
    std::vector<FlowRun> runs;  // those with an amount, in the order of the registers
    std::vector<FlowSlot> slots;
    double lastPeriod = 0;   // where the time line ends
    CalcNumber largest = 0;  // the largest amount in magnitude, the arrows' scale
    CalcNumber rate = 0;     // i
    bool hasNpv = false;
    CalcNumber npv = 0;  // the net present value of all the arrows at i
    DisplayFormat format{};
};

// Runs of more than this many equal arrows are compressed.
constexpr long FLOW_RUN_SHOWN = 5;

FlowDiagram MakeFlowDiagram(const FlowInputs& in, FlowDiagramKind kind);

// v as the display shows it (grouping marks, the decimal mark of the setting, "e" and the
// exponent in SCI), as UTF-8.
std::string ShownNumber(const DisplayFormat& format, CalcNumber v);
// A period as the time line labels it: a whole number, or with up to four decimals.
std::string PeriodText(double period);
// The diagram told as text, for a screen reader and for the tape: each arrow or run of arrows
// with its periods, then the NPV.
std::string FlowDiagramText(const FlowDiagram& diagram);
