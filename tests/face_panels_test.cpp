// The panels beside the face in the window's picture: the tape, the amortization schedule and
// both cash-flow diagrams against reference pictures in tests/data (VELLORAN_UPDATE_REFERENCES=1
// writes this build's as the new ones), the panel's width added to the window's, the keys that
// open, turn and close them, and nothing of the machine changed by drawing one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "face/face.h"
#include "face/panels.h"
#include "face/window.h"
#include "finance/flow_diagram.h"
#include "machine/history.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "store/snapshot.h"
#include "tests/face_fixture.h"

namespace {

struct PanelCase {
    const char* name;  // the reference is tests/data/panel_<name>.png
    const char* keys;
    PanelKind panel;
    int turns;  // further presses of the panel's key (the diagram: TVM, then the cash flows)
    int scale;
};

constexpr const char* MORTGAGE = "f 2 30 g n 6.5 g i 300000 PV 0 FV PMT";

// clang-format off
const PanelCase PANEL_CASES[] = {
    // name          keys                                                              panel          turns scale
    {"tape_x2",      "f 2 360 n 6.5 g i 300000 PV 0 FV PMT 2 ENTER 0 / CLx 5 STO 1",  TapePanel,     0,    2},
    {"schedule_x2",  MORTGAGE,                                                         SchedulePanel, 0,    2},
    {"tvm_x1",       MORTGAGE,                                                         DiagramPanel,  0,    1},
    {"cf_x2",        "1000 CHS g PV 300 g PMT 4 g FV 500 CHS g PMT 200 g PMT 20 g FV 10 i",
                                                                                       DiagramPanel,  1,    2},
};
// clang-format on

std::string TempPath(const std::string& name) {
    return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".png";
}

long Differing(const Image* a, const Image* b) {
    if (ImageWidth(a) != ImageWidth(b) || ImageHeight(a) != ImageHeight(b)) return -1;
    long differing = 0;
    for (int y = 0; y < ImageHeight(a); ++y)
        for (int x = 0; x < ImageWidth(a); ++x)
            if (ImagePixel(a, x, y) != ImagePixel(b, x, y)) ++differing;
    return differing;
}

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class FacePanels : public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override {
        MachineKeepHistory(false, true);
        FreshFace();
        ClearTape();
    }
    void TearDown() override {
        ClosePanel();
        MachineKeepHistory(false, false);
    }
};

TEST_P(FacePanels, MatchesTheReferencePicture) {
    const PanelCase& c = GetParam();
    PressKeys(c.keys);
    TogglePanel(c.panel);
    for (int k = 0; k < c.turns; ++k) TogglePanel(c.panel);
    EXPECT_EQ(WindowPanelWidth(), PANEL_WIDTH);
    MachineSnapshot before;
    {
        MachineAccess access;
        before = TakeSnapshot();
    }
    const std::string path = TempPath("velloran_panel_" + std::string(c.name));
    ASSERT_TRUE(WriteScreenshot(path, false, c.scale));
    Image* shot = ImageFromPng(path);
    std::remove(path.c_str());
    ASSERT_NE(shot, nullptr);
    {
        MachineAccess access;
        EXPECT_EQ(TakeSnapshot(), before) << "drawing the panel changed the machine";
    }
    EXPECT_EQ(ImageWidth(shot), (SURFACE_HEIGHT + PANEL_WIDTH) * c.scale);
    EXPECT_EQ(ImageHeight(shot), SURFACE_WIDTH * c.scale);
    const std::string reference = std::string(VELLORAN_TEST_DATA) + "/panel_" + c.name + ".png";
    const char* update = std::getenv("VELLORAN_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(shot, reference));
        std::printf("wrote %s\n", reference.c_str());
        ImageFree(shot);
        return;
    }
    Image* expected = ImageFromPng(reference);
    ASSERT_NE(expected, nullptr) << "no reference " << reference
                                 << "; VELLORAN_UPDATE_REFERENCES=1 writes it";
    const long differing = Differing(shot, expected);
    if (differing != 0) {
        const std::string actual = TempPath(std::string("panel_") + c.name + "_actual");
        WritePng(shot, actual);
        ADD_FAILURE() << differing << " pixels differ (-1: another size); this build's picture is "
                      << actual;
    }
    ImageFree(expected);
    ImageFree(shot);
}

INSTANTIATE_TEST_SUITE_P(Panels, FacePanels, ::testing::ValuesIn(PANEL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+T, Ctrl+A and Ctrl+D as the window hands them over: each opens its panel, the same key
// closes it (Ctrl+D first turns the diagram to the cash flows), another key changes the panel.
TEST(FacePanelKeys, OpenTurnAndClose) {
    FreshFace();
    EXPECT_EQ(ShownPanel(), NoPanel);
    ASSERT_TRUE(DesktopCommand(CommandTape));
    EXPECT_EQ(ShownPanel(), TapePanel);
    ASSERT_TRUE(DesktopCommand(CommandSchedule));
    EXPECT_EQ(ShownPanel(), SchedulePanel);
    ASSERT_TRUE(DesktopCommand(CommandDiagram));
    EXPECT_EQ(ShownDiagramKind(), TvmDiagram);
    ASSERT_TRUE(DesktopCommand(CommandDiagram));
    EXPECT_EQ(ShownPanel(), DiagramPanel);
    EXPECT_EQ(ShownDiagramKind(), CashFlowDiagram);
    ASSERT_TRUE(DesktopCommand(CommandDiagram));
    EXPECT_EQ(ShownPanel(), NoPanel);
    EXPECT_EQ(WindowPanelWidth(), 0);
}

// Ctrl+Shift+C copies the tape as text, Ctrl+Shift+X clears it.
TEST(FacePanelKeys, TheTapeCopiedAndCleared) {
    MachineKeepHistory(false, true);
    FreshFace();
    ClearTape();
    PressKeys("2 ENTER 3 +");
    ASSERT_TRUE(DesktopCommand(CommandCopyTape));
    std::u16string copied;
    ASSERT_TRUE(ClipboardGetText(copied));
    EXPECT_EQ(copied, u"2 ENTER\n3 + \u2192 5.00\n");
    ASSERT_TRUE(DesktopCommand(CommandClearTape));
    EXPECT_TRUE(TapeLines().empty());
    MachineKeepHistory(false, false);
}

// Ctrl+Z and Ctrl+Y in the window: a refusal is said in a note over the display.
TEST(FacePanelKeys, UndoAndRedoFromTheWindow) {
    MachineKeepHistory(true, true);
    FreshFace();
    MachineForgetSteps();
    PressKeys("6 ENTER 7 *");
    ASSERT_TRUE(DesktopCommand(CommandUndo));
    EXPECT_EQ(ScriptDisplayText(), "7");
    ASSERT_TRUE(DesktopCommand(CommandUndo));
    ASSERT_TRUE(DesktopCommand(CommandRedo));
    ASSERT_TRUE(DesktopCommand(CommandRedo));
    EXPECT_EQ(ScriptDisplayText(), "42.00");
    {
        MachineAccess access;
        EXPECT_FALSE(ClearWindowNote());
    }
    ASSERT_TRUE(DesktopCommand(CommandRedo));  // nothing to redo: a note says so
    {
        MachineAccess access;
        EXPECT_TRUE(ClearWindowNote());
    }
    MachineKeepHistory(false, false);
}

}  // namespace
