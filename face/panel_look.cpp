// The panels' colours: the face's own, through the same brightness curve as its pictures.
#include "face/panel_look.h"

#include <cstdio>

#include "face/face.h"

namespace {

// Fixed channel values go through one shared exponent, so the colours move together when the
// brightness changes; ColorHex writes a result as text.
Color Bright(uint32_t r, uint32_t g, uint32_t b, double p) {
    return Rgb(BrightChannel(r, p), BrightChannel(g, p), BrightChannel(b, p));
}

}  // namespace

PanelColors PanelColorsAt(double brightness) {
    // The exponent is the reciprocal, so brightness 2 gives 0.5. Zero or less falls back to 1,
    // which avoids a division by zero.
    const double p = brightness > 0 ? 1 / brightness : 1;
    PanelColors colors;
    colors.body = Bright(50, 50, 54, p);
    colors.heading = Bright(244, 244, 244, p);
    colors.plate = Bright(255, 255, 228, p);
    colors.text = Bright(24, 24, 26, p);
    colors.rule = Bright(90, 90, 96, p);
    colors.received = Bright(22, 72, 176, p);
    colors.paid = Bright(180, 84, 0, p);
    return colors;
}

const char* ColorHex(Color color, char (&text)[8]) {
    // Red is the low byte: 0xB04816 gives "#1648b0", which with its terminator fills the eight
    // bytes.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
}
