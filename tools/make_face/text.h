// Key labels rasterised with FreeType from the DejaVu fonts, with the few marks a calculator's
// labels need beyond plain text. Markup in a label: "^c" sets c as a superscript (y^x),
// "_c" as a subscript (CF_j), "`c" puts a bar over c (x-bar) and "~c" a hat over c (x-hat).
#pragma once

#include <string>

#include "tools/make_face/canvas.h"

enum FontId {
    FONT_SANS_BOLD,       // digits and operator signs
    FONT_CONDENSED_BOLD,  // word labels, f and g labels
    FONT_CONDENSED,       // small print
    FONT_COUNT
};

// Opens the fonts from the folder of the DejaVu fonts; false (with a message) when one is
// missing. FreeFonts releases them.
bool LoadFonts(const std::string& folder);
// The drawing scale of the marks (bars, hats, the smallest size of a superscript); the sizes of
// the styles are the caller's.
void SetTextScale(int scale);
void FreeFonts();

struct TextStyle {
    FontId font;
    int pixelSize;  // em size in pixels
    Rgb color;
    int tracking;  // extra pixels between characters
};

// Ink extent of a label drawn with its pen at 0 on the baseline 0: x in [left, right) and
// y in [top, bottom), y growing downwards (top is negative above the baseline).
struct InkSpan {
    int left, right, top, bottom;
};
InkSpan LabelInk(const std::string& markup, const TextStyle& style);

// Height in pixels of a capital letter's ink at this style (the "H").
int CapHeight(const TextStyle& style);

// Draws a label with its pen starting at x on the given baseline.
void DrawLabel(Canvas& canvas, const std::string& markup, const TextStyle& style, int x,
               int baseline);
// Draws a label with its ink centred on centreX.
void DrawLabelCentred(Canvas& canvas, const std::string& markup, const TextStyle& style,
                      double centreX, int baseline);
// Draws a label with its ink centred on centreX and, vertically, in the band of rows from
// bandTop to bandBottom - 1, kept inside the band when the rounding would push it out.
void DrawLabelInBand(Canvas& canvas, const std::string& markup, const TextStyle& style,
                     double centreX, int bandTop, int bandBottom);
