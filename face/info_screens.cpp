// The information screens: the stack window on the display (T, Z and Y beside X), the register
// windows on the information panel (the financial registers and R0 to R.9), the page of hints,
// and the taps on the panel's close and hints marks.
#include <iterator>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "face/window.h"
#include "presentation/info_texts.h"

InfoLayout infoLayout = {};

namespace {

// Indexed by rotated180. The turned layout is the unturned one mirrored to (240 - x, 294 - y).
// clang-format off
const InfoLayout INFO_GEOMETRY[2] = {
    {   // unturned
        12, 215,                                          // "FINANCIAL REGISTERS"
        90, 200,                                          // "DATA STORAGE"
        25, 105, +12,                                     // first line x of both windows, line step
        {270, 140}, {250, 118}, {240, 110},               // label, colon, value y of both columns
        {9, 22, 35}, 90, 100,                             // stack window: x of T, Z, Y, y, names' y
        {15, 35, 55, 75, 95, 115, 135, 200, 212}, 270,    // hints: x of each line, then y
        {8, 30, 230, 273},                                // hints area
    },
    {   // turned
        228, 79,                                          // "FINANCIAL REGISTERS"
        150, 94,                                          // "DATA STORAGE"
        215, 135, -12,                                    // first line x of both windows, line step
        {24, 154}, {44, 176}, {54, 184},                  // label, colon, value y of both columns
        {231, 218, 205}, 204, 194,                        // stack window: x of T, Z, Y, y, names' y
        {225, 205, 185, 165, 145, 125, 105, 40, 28}, 24,  // hints: x of each line, then y
        {10, 21, 232, 264},                               // hints area
    },
};
// clang-format on

static_assert(HINT_COUNT == sizeof(InfoLayout::hintX) / sizeof(InfoLayout::hintX[0]));

constexpr Color HINTS_BACK_COLOR = DISPLAY_WINDOW_COLOR;  // not adjusted by the brightness

void DrawSmall(int x, int y, const std::u16string& text, Color color, Color back) {
    DrawCalcText(SmallFont(), x, y, text.c_str(), text.size(), color, back);
}

// One line of a register window: the label, the colon and the value text in one column.
void DrawRegister(int x, int column, const std::u16string& label, CalcNumber value) {
    const InfoLayout& l = infoLayout;
    const Color back = DisplayBackColor();
    DrawSmall(x, l.labelY[column], label, LABEL_COLOR, back);
    DrawSmall(x, l.colonY[column], u":", LABEL_COLOR, back);
    DrawSmall(x, l.valueY[column], ValueText(value), LABEL_COLOR, back);
}

}  // namespace

void SetInfoGeometry() { infoLayout = INFO_GEOMETRY[calc.rotated180 ? 1 : 0]; }

void PaintStackWindow() {
    if (!calc.stackWindowOn || calc.screen != FaceScreen || calc.algMode || calc.programMode)
        return;
    const InfoLayout& l = infoLayout;
    const CalcNumber values[3] = {calc.T, calc.Z, calc.Y};
    const char16_t* const names[3] = {u"T", u"Z", u"Y"};
    for (int k = 0; k < 3; ++k) {
        DrawSmall(l.stackX[k], l.stackLabelY, names[k], calc.infoTextColor, DisplayBackColor());
        DrawSmall(l.stackX[k], l.stackY, ValueText(values[k]), calc.infoTextColor,
                  DisplayBackColor());
    }
}

void PaintRegisterWindows() {
    if (calc.screen != RegistersScreen) return;
    const InfoLayout& l = infoLayout;
    const Color back = DisplayBackColor();

    DrawSmall(l.financialTitleX, l.financialTitleY, u"FINANCIAL REGISTERS", HEADING_COLOR, back);
    const int x0 = l.financialLineX;
    DrawRegister(x0, 0, u"N", calc.n);
    DrawRegister(x0, 1, u"FV", calc.FV);
    DrawRegister(x0 + l.lineStep, 0, u"I", calc.i);
    DrawRegister(x0 + l.lineStep, 1, u"PMT", calc.PMT);
    DrawRegister(x0 + 2 * l.lineStep, 0, u"PV", calc.PV);
    DrawSmall(x0 + 2 * l.lineStep, l.labelY[1],
              calc.endMode ? u"PMT MODE : END" : u"PMT MODE : BEGIN", LABEL_COLOR, back);

    // R0 to R9 and R.0 to R.9; the cash-flow registers 20 to 30 are not shown.
    DrawSmall(l.storageTitleX, l.storageTitleY, u"DATA STORAGE", HEADING_COLOR, back);
    for (int k = 0; k < 10; ++k) {
        const int x = l.storageLineX + k * l.lineStep;
        const char16_t digit = static_cast<char16_t>(u'0' + k);
        DrawRegister(x, 0, std::u16string(u"R") + digit, calc.registers[k]);
        DrawRegister(x, 1, std::u16string(u"R.") + digit, calc.registers[10 + k]);
    }
}

void PaintHints() {
    const InfoLayout& l = infoLayout;
    FillDisplayRect(l.hintsArea);
    for (size_t k = 0; k < HINT_COUNT; ++k)
        DrawSmall(l.hintX[k], l.hintY, HINT_TEXTS[k], HEADING_COLOR, HINTS_BACK_COLOR);
}

void ToggleRegisterScreen() {
    if (calc.screen == RegistersScreen) {
        ShowFaceScreen();
    } else {
        calc.screen = RegistersScreen;
    }
}

void InfoScreenTap(int x, int y) {
    calc.keyDown = 0;
    if (calc.rotated180) {
        x = SURFACE_WIDTH - x;
        y = SURFACE_HEIGHT - y;
    }
    if (y < 12 || y > 27) return;
    if (x >= 7 && x <= 23) {
        ShowFaceScreen();
    } else if (x >= 24 && x <= 39 && calc.screen != HintsScreen) {
        calc.screen = HintsScreen;
    }
}

void ShowFaceScreen() {
    calc.keyDown = 0;
    calc.screen = FaceScreen;
}
