// The cash-flow diagrams: where the arrows of the TVM registers and of the cash-flow groups
// stand, how long runs are compressed, the NPV beside them against the calculator's own NPV,
// the text alternative, and the SVG batch mode prints (read back as XML).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "face/flow_picture.h"
#include "finance/flow_diagram.h"
#include "store/state_file.h"
#include "tests/engine_fixture.h"
#include "tests/run_command.h"

namespace {

// The diagram's slots as text: "0:PV" for a period and its arrows, "[3-359]" for a gap.
std::string Slots(const FlowDiagram& diagram) {
    std::string text;
    for (const FlowSlot& slot : diagram.slots) {
        if (!text.empty()) text += " ";
        if (slot.omitted) {
            text += "[" + PeriodText(slot.period) + "-" +
                    PeriodText(slot.period + static_cast<double>(slot.omitted - 1)) + "]";
            continue;
        }
        text += PeriodText(slot.period) + ":";
        for (size_t k = 0; k < slot.arrows.size(); ++k)
            text += (k ? "+" : "") + slot.arrows[k].label;
    }
    return text;
}

FlowDiagram DiagramAfter(const std::string& keys, FlowDiagramKind kind) {
    Keys(keys);
    const std::vector<uint8_t> before = StateImage();
    FlowDiagram diagram = MakeFlowDiagram(FlowInputsOf(calc), kind);
    EXPECT_EQ(StateImage(), before) << "the diagram changed the machine";
    return diagram;
}

TEST(FlowDiagram, TvmArrowsWhereThePaymentsFall) {
    struct Case {
        const char* keys;
        const char* slots;
    };
    const Case cases[] = {
        // A mortgage: PV at 0, the 360 payments at the periods' ends compressed.
        {"30 g n 6.5 g i 300000 PV 0 FV PMT", "0:PV 1:PMT 2:PMT [3-359] 360:PMT"},
        // BEGIN: the first payment beside PV at 0, the last at 359, FV alone at the end.
        {"g 7 30 g n 6.5 g i 300000 PV 1000 FV PMT", "0:PV+PMT 1:PMT [2-358] 359:PMT 360:FV"},
        // END with a balloon: the last payment and FV share period 5; runs of five are kept.
        {"5 n 1 i 1000 PV 200 CHS FV PMT", "0:PV 1:PMT 2:PMT 3:PMT 4:PMT 5:PMT+FV"},
        // An odd half period before the whole ones.
        {"3.5 n 1 i 1000 PV PMT", "0:PV 1.5:PMT 2.5:PMT 3.5:PMT"},
        // No payment: a gap between PV and FV.
        {"10 n 5 i 1000 CHS PV FV", "0:PV [1-9] 10:FV"},
    };
    for (const Case& c : cases) {
        FlowDiagram diagram = DiagramAfter(c.keys, TvmDiagram);
        EXPECT_EQ(diagram.error, "") << c.keys;
        EXPECT_EQ(Slots(diagram), c.slots) << c.keys;
        // The registers agree with each other, so the NPV at i is nought.
        EXPECT_TRUE(diagram.hasNpv);
        EXPECT_NEAR(diagram.npv, 0, 1e-3) << c.keys;
    }
}

TEST(FlowDiagram, CashFlowGroupsInTheirPeriods) {
    FlowDiagram diagram =
        DiagramAfter("500 CHS g PV 100 g PMT 2 g FV 200 g PMT 3 g FV 0 g PMT 50 g PMT 9 g FV 10 i",
                     CashFlowDiagram);
    ASSERT_EQ(diagram.error, "");
    // The zero flow keeps its period without an arrow; the nine 50s are compressed.
    EXPECT_EQ(Slots(diagram), "0:CF0 1:CF1 2:CF1 3:CF2 4:CF2 5:CF2 6: 7:CF4 8:CF4 [9-14] 15:CF4");
    ASSERT_EQ(diagram.runs.size(), 4u);
    EXPECT_EQ(diagram.runs[3].first, 7);
    EXPECT_EQ(diagram.runs[3].count, 9);
    // The NPV beside the diagram is the one f NPV computes.
    const CalcNumber npv = diagram.npv;
    PressKeys("f PV");
    EXPECT_EQ(npv, calc.X);
    EXPECT_EQ(FlowDiagramText(diagram).rfind("Cash flows: CF0 -500.00 paid at period 0; CF1 "
                                             "100.00 received at periods 1 to 2 (2 times);",
                                             0),
              0u)
        << FlowDiagramText(diagram);
}

// At a tiny rate as well the NPV beside a diagram is what the keys compute: nought once PV is
// solved, and the NPV of the cash flows as f NPV gives it.
TEST(FlowDiagram, TheNpvAtATinyRateIsTheKeysOwn) {
    EXPECT_EQ(DiagramAfter("12 n 1 EEX 9 CHS i 100 CHS PMT 0 FV PV", TvmDiagram).npv, 0);
    const FlowDiagram flows =
        DiagramAfter("1000 CHS g PV 83.33333334 g PMT 12 g FV 1 EEX 9 CHS i", CashFlowDiagram);
    PressKeys("f PV");
    EXPECT_EQ(flows.npv, calc.X);
    EXPECT_EQ(calc.X, RoundTo10Digits(1.5e-8));
}

TEST(FlowDiagram, TheBookExampleNpv) {
    FlowDiagram diagram = DiagramAfter("1000 CHS g PV 300 g PMT 4 g FV 10 i", CashFlowDiagram);
    EXPECT_EQ(ShownNumber(diagram.format, diagram.npv), "-49.04");
    EXPECT_EQ(Slots(diagram), "0:CF0 1:CF1 2:CF1 3:CF1 4:CF1");
}

TEST(FlowDiagram, RefusesWhatItCannotDraw) {
    struct Case {
        const char* keys;
        FlowDiagramKind kind;
        const char* error;
    };
    const Case cases[] = {
        {"5 CHS n 100 PV", TvmDiagram, "n must not be negative"},
        {"12 n 1 i", TvmDiagram, "PV, PMT and FV are all 0"},
        {"100 g PV 2.5 n", CashFlowDiagram,
         "n must be the index of the last cash-flow group, 0 to 30"},
        {"0 n", CashFlowDiagram, "the cash flows CF0 to CF0 are all 0"},
    };
    for (const Case& c : cases) {
        FlowDiagram diagram = DiagramAfter(c.keys, c.kind);
        EXPECT_EQ(diagram.error, c.error) << c.keys;
        EXPECT_TRUE(diagram.slots.empty());
        EXPECT_NE(FlowDiagramText(diagram).find(c.error), std::string::npos);
    }
    // A rate at -100 % or below has no NPV, but the arrows are drawn.
    FlowDiagram noRate = DiagramAfter("100 CHS i 5 n 100 PV", TvmDiagram);
    EXPECT_EQ(noRate.error, "");
    EXPECT_FALSE(noRate.hasNpv);
}

TEST(FlowPicture, ArrowsToScaleUpForReceivedDownForPaid) {
    FlowDiagram diagram = DiagramAfter("5 n 1 i 1000 PV 200 CHS FV PMT", TvmDiagram);
    FlowPlaces places = PlaceFlowDiagram(diagram, 400, 260);
    ASSERT_EQ(places.arrows.size(), 7u);
    const FlowArrowPlace& pv = places.arrows[0];
    EXPECT_TRUE(pv.received);
    EXPECT_LT(pv.toY, places.axisY);
    const FlowArrowPlace& fv = places.arrows[6];
    EXPECT_EQ(fv.label, "FV");
    EXPECT_FALSE(fv.received);
    EXPECT_GT(fv.toY, places.axisY);
    // PV is the largest amount: the longest arrow; FV's length is its share of PV's.
    const double pvLength = places.axisY - pv.toY, fvLength = fv.toY - places.axisY;
    EXPECT_NEAR(fvLength / pvLength, 200.0 / 1000.0, 0.02);
    // Arrows sharing a period stand apart; the amount is written once per run.
    EXPECT_NE(places.arrows[5].x, fv.x);
    EXPECT_EQ(places.arrows[1].amount, ShownNumber(diagram.format, calc.PMT));
    EXPECT_EQ(places.arrows[2].amount, "");
}

CommandOutput Batch(const std::string& args, bool withErrors = false) {
    return RunShellCommand(std::string(VELLORAN_BINARY) + " " + args + " < /dev/null" +
                           (withErrors ? " 2>&1" : " 2>/dev/null"));
}

// The SVG batch mode prints is well-formed XML with a title, a text alternative and one arrow
// group per arrow drawn.
TEST(FlowPicture, BatchPrintsSvgThatParses) {
    CommandOutput batch = Batch("--batch --diagram cf 1000 CHS g PV 300 g PMT 4 g FV 10 i");
    ASSERT_EQ(batch.status, 0);
    const std::string path =
        testing::TempDir() + "velloran_diagram_test_" + std::to_string(getpid()) + ".svg";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(batch.out.c_str(), file);
    std::fclose(file);
    CommandOutput check = RunShellCommand(
        "python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "n = '{http://www.w3.org/2000/svg}'; print(r.find(n + 'title').text); "
        "print(r.find(n + 'desc').text); print(len(r.findall(n + 'g')))\" " +
        path + " 2>&1");
    std::remove(path.c_str());
    EXPECT_EQ(check.out,
              "Cash flows\n"
              "Cash flows: CF0 -1,000.00 paid at period 0; CF1 300.00 received at periods 1 to 4 "
              "(4 times). NPV at i 10.00 %: -49.04.\n"
              "5\n");

    CommandOutput none = Batch("--batch --diagram tvm 1 i", true);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("no diagram: PV, PMT and FV are all 0"), std::string::npos);
    EXPECT_EQ(Batch("--batch --diagram pie 1").status, 2);
    EXPECT_EQ(Batch("--batch --diagram tvm --schedule 1").status, 2);
}

}  // namespace
