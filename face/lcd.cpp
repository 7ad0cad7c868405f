// The liquid-crystal display: the display line and the annunciator strip in both orientations,
// their fonts and colours.
// All text reads along the long side of the screen: upwards unturned, downwards turned.
#include <iterator>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/window.h"
#include "presentation/annunciators.h"
#include "run/runner.h"

namespace {

// Indexed by rotated180.
// clang-format off
const DisplayGeometry DISPLAY_GEOMETRY[2] = {
    // mantissa exponent  display area (left, top, right, bottom)
    {10,  270, 10,  145, {8, 14, 48, 277}},     // unturned
    {230, 24,  230, 149, {192, 17, 232, 280}},  // turned
};
// clang-format on

// Indexed by rotated180.
// clang-format off
const AnnunciatorLayout ANNUNCIATOR_GEOMETRY[2] = {
    // x  slots 1-3 y      PEND BEGIN D.MY C    PRGM/ALG strip
    {34,  {235, 230, 220}, 270, 180, 140, 110, 65,  {32, 14, 48, 277}},    // unturned
    {206, {59, 64, 74},    24,  114, 154, 184, 229, {192, 17, 208, 280}},  // turned
};
// clang-format on

// How the display is drawn at present: the geometry of the orientation, the display window's
// colour at the brightness of the face picture, and the fonts at the surface's scale.
struct DisplayDrawing {
    DisplayGeometry geometry = DISPLAY_GEOMETRY[0];
    AnnunciatorLayout annunciators = ANNUNCIATOR_GEOMETRY[0];
    Color backColor = DISPLAY_WINDOW_COLOR;
    FontPtr displayFont;  // the display line: cell height 19
    FontPtr smallFont;    // annunciators, stack window, information screens: character height 9
};
DisplayDrawing drawing;

constexpr int DISPLAY_FONT_HEIGHT = 19;  // cell height
constexpr int SMALL_FONT_HEIGHT = 9;     // character height
constexpr int ESCAPEMENT_UNTURNED = 900;
constexpr int ESCAPEMENT_TURNED = 2700;

void DrawAnnunciator(int y, const char16_t* text, size_t size) {
    DrawCalcText(drawing.smallFont.get(), drawing.annunciators.x, y, text, size,
                 calc.annunciatorColor, drawing.backColor);
}

template <size_t N>
void DrawAnnunciator(int y, const char16_t (&text)[N]) {
    DrawAnnunciator(y, text, N);
}

}  // namespace

void SetDisplayGeometry() {
    ShowX();
    drawing.geometry = DISPLAY_GEOMETRY[calc.rotated180 ? 1 : 0];
}

const DisplayGeometry& CurrentDisplayGeometry() { return drawing.geometry; }
const AnnunciatorLayout& CurrentAnnunciatorLayout() { return drawing.annunciators; }
Font* SmallFont() { return drawing.smallFont.get(); }

Color DisplayBackColor() { return drawing.backColor; }
void SetDisplayBackColor(Color color) { drawing.backColor = color; }

void SetAnnunciatorGeometry() {
    drawing.annunciators = ANNUNCIATOR_GEOMETRY[calc.rotated180 ? 1 : 0];
}

void CreateDisplayFonts() {
    const int escapement = calc.rotated180 ? ESCAPEMENT_TURNED : ESCAPEMENT_UNTURNED;
    const int k = SurfaceScale();
    drawing.displayFont.reset(FontCreate(DISPLAY_FONT_HEIGHT * k, true, escapement));
    drawing.smallFont.reset(FontCreate(SMALL_FONT_HEIGHT * k, false, escapement));
}

void FillDisplayRect(const DisplayRect& rect) { FillFaceRect(rect, drawing.backColor); }

void FillFaceRect(const DisplayRect& rect, Color color) {
    const int k = SurfaceScale();
    if (Image* surface = WindowSurface())
        FillRect(surface, k * rect.left, k * rect.top, k * rect.right, k * rect.bottom, color);
}

void DrawCalcText(Font* font, int x, int y, const char16_t* text, size_t size, Color textColor,
                  Color backColor) {
    Image* surface = WindowSurface();
    if (!surface || !font) return;
    const size_t length = TextLength(text, size);
    const int k = SurfaceScale();
    if (length > 0) DrawText(surface, font, k * x, k * y, text, length, textColor, backColor);
}

// The display window is cleared before every drawing of the line, so that nothing of an earlier
// text stays where a shorter one is drawn.
void PaintDisplay() {
    const DisplayGeometry& g = drawing.geometry;
    FillDisplayRect(g.area);
    if (const char16_t* blink = BlinkText()) {
        DrawCalcText(drawing.displayFont.get(), g.mantissaX, g.mantissaY, blink, TEXT_SIZE,
                     calc.displayTextColor, drawing.backColor);
        return;
    }
    const DisplayLine& d = calc.display;
    const Color text = calc.entryState == ErrorShown ? ERROR_COLOR : calc.displayTextColor;
    DrawCalcText(drawing.displayFont.get(), g.mantissaX, g.mantissaY, d.mantissaText, MANTISSA_SIZE,
                 text, drawing.backColor);
    DrawCalcText(drawing.displayFont.get(), g.exponentX, g.exponentY, d.exponentText, EXPONENT_SIZE,
                 text, drawing.backColor);
}

void PaintAnnunciators() {
    // During a program run the strip stays as the last clearing of the display left it: blank.
    if (calc.runActive) return;
    const AnnunciatorLayout& a = drawing.annunciators;
    FillDisplayRect(a.strip);
    if (calc.prefix >= 0 && calc.prefix < PREFIX_COUNT) {
        for (int slot = 0; slot < 3; ++slot)
            DrawAnnunciator(a.slotY[slot], PREFIX_ANNUNCIATORS[calc.prefix][slot]);
    }
    if (calc.algMode) {
        if (!calc.programMode) DrawAnnunciator(a.prgmAlgY, u"ALG");
        if (calc.algKeyedOp != AlgNone || calc.algPendingOp != AlgNone)
            DrawAnnunciator(a.pendY, u"PEND");
    }
    if (!calc.endMode) DrawAnnunciator(a.beginY, u"BEGIN");
    if (!calc.mdyDates) DrawAnnunciator(a.dmyY, u"D.MY");
    if (!calc.simpleOddPeriod) DrawAnnunciator(a.cY, u"C");
    if (calc.programMode) DrawAnnunciator(a.prgmAlgY, u"PRGM");
}
