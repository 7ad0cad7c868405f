// Text drawn from upright glyphs: the advance of a text, and its drawing with an opaque
// background box, turned by the font's escapement pixel by pixel, so that turned text is as
// crisp as upright text. The glyphs come from the build's glyph source (glyphs.h).
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/glyphs.h"
#include "platform/image.h"

namespace {

// clang-format off
const TextTurn TEXT_TURNS[] = {
    // escapement  xu  xv  dx    yu  yv  dy      text runs
    {0,             1,  0,  0,    0,  1,  0},    // left to right
    {900,           0,  1,  0,   -1,  0, -1},    // upwards
    {1800,         -1,  0, -1,    0, -1, -1},    // right to left, upside down
    {2700,          0, -1, -1,    1,  0,  0},    // downwards
};
// clang-format on
static_assert(std::size(TEXT_TURNS) == 4);

// One character of UTF-16 text from position at, which moves past it; a lone surrogate is
// the replacement character.
char32_t NextCharacter(const char16_t* text, size_t length, size_t& at) {
    char32_t unit = text[at++];
    if (unit >= 0xD800 && unit <= 0xDBFF && at < length && text[at] >= 0xDC00 && text[at] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[at++] - 0xDC00);
    if (unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;
    return unit;
}

int Blend(int back, int text, int coverage) {
    return back + ((text - back) * coverage + (text >= back ? 127 : -127)) / 255;
}

PixelColor BlendColor(PixelColor back, PixelColor text, int coverage) {
    return MakeColor(Blend(RedOf(back), RedOf(text), coverage),
                     Blend(GreenOf(back), GreenOf(text), coverage),
                     Blend(BlueOf(back), BlueOf(text), coverage));
}

}  // namespace

const TextTurn* TextTurnOf(int escapement) {
    for (const TextTurn& row : TEXT_TURNS)
        if (row.escapement == escapement) return &row;
    return nullptr;
}

int FontCellHeight(Font* font) {
    if (!font) return 0;
    std::lock_guard<std::mutex> guard(FontLock());
    return FontReady(*font) ? CellOf(*font).cell : 0;
}

int TextAdvance(Font* font, const char16_t* text, size_t length) {
    if (!font || !text) return 0;
    std::lock_guard<std::mutex> guard(FontLock());
    if (!FontReady(*font)) return 0;
    int advance = 0;
    for (size_t at = 0; at < length;)
        advance += GlyphOf(*font, NextCharacter(text, length, at)).advance;
    return advance;
}

// The text is laid out upright in a coverage strip that holds the background box (the advance
// by the cell) and every glyph's ink; overlapping ink adds up as if drawn one over the other.
// Each strip pixel is then turned to its place: inside the box it blends the text colour over
// the background colour, outside over the pixel already there.
void DrawText(Image* target, Font* font, int x, int y, const char16_t* text, size_t length,
              PixelColor textColor, PixelColor backColor) {
    if (!target || !font || !text) return;
    std::lock_guard<std::mutex> guard(FontLock());
    if (!FontReady(*font)) return;
    const FontCell cell = CellOf(*font);
    struct Placed {
        const Glyph* glyph;
        int u, v;  // strip position of coverage (0, 0), relative to the reference point
    };
    std::vector<Placed> placed;
    int pen = 0;
    int uMin = 0, vMin = 0, uMax = 0, vMax = cell.cell;
    for (size_t at = 0; at < length;) {
        const Glyph& glyph = GlyphOf(*font, NextCharacter(text, length, at));
        Placed place{&glyph, pen + glyph.left, cell.ascent - glyph.top};
        if (glyph.width > 0 && glyph.height > 0) {
            placed.push_back(place);
            uMin = std::min(uMin, place.u);
            vMin = std::min(vMin, place.v);
            uMax = std::max(uMax, place.u + glyph.width);
            vMax = std::max(vMax, place.v + glyph.height);
        }
        pen += glyph.advance;
    }
    int advance = pen;
    uMax = std::max(uMax, advance);
    int stripWidth = uMax - uMin, stripHeight = vMax - vMin;
    std::vector<uint8_t> strip(static_cast<size_t>(stripWidth) * stripHeight, 0);
    for (const Placed& place : placed) {
        const Glyph& glyph = *place.glyph;
        for (int gv = 0; gv < glyph.height; ++gv) {
            for (int gu = 0; gu < glyph.width; ++gu) {
                int ink = glyph.coverage[static_cast<size_t>(gv) * glyph.width + gu];
                uint8_t& cover = strip[static_cast<size_t>(place.v + gv - vMin) * stripWidth +
                                       (place.u + gu - uMin)];
                cover = static_cast<uint8_t>(cover + ink - (cover * ink + 127) / 255);
            }
        }
    }
    const TextTurn& turn = TurnOf(*font);
    for (int sv = 0; sv < stripHeight; ++sv) {
        for (int su = 0; su < stripWidth; ++su) {
            int u = su + uMin, v = sv + vMin;
            int coverage = strip[static_cast<size_t>(sv) * stripWidth + su];
            bool inBox = u >= 0 && u < advance && v >= 0 && v < cell.cell;
            if (!inBox && coverage == 0) continue;
            int px = x + turn.xu * u + turn.xv * v + turn.dx;
            int py = y + turn.yu * u + turn.yv * v + turn.dy;
            if (px < 0 || py < 0 || px >= target->width || py >= target->height) continue;
            PixelColor base = inBox ? backColor : PixelAt(*target, px, py);
            PutPixel(*target, px, py, BlendColor(base, textColor, coverage));
        }
    }
}
