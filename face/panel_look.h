// The look that the panels beside the face share with it: the colours of the face's body, its
// display window and its prints, at the brightness the face is shown with, and the font.
#pragma once

#include "engine/calc_state.h"

struct PanelColors {
    Color body;      // the panel's ground, the face's body
    Color heading;   // texts on the body
    Color plate;     // the ground of a table or chart, the display window's colour
    Color text;      // texts on the plate
    Color rule;      // lines on the plate
    Color received;  // money received, the g prints' blue
    Color paid;      // money paid, the f prints' orange, darkened to read on the plate
};

// The colours at the brightness exponent of the face (calc.brightness: 1 as drawn).
PanelColors PanelColorsAt(double brightness);

// An SVG or CSS colour: "#rrggbb".
const char* ColorHex(Color color, char (&text)[8]);

// The face's font for the panels' texts, as a CSS font family.
constexpr const char* PANEL_FONT_FAMILY = "'DejaVu Sans Condensed', 'DejaVu Sans', sans-serif";
