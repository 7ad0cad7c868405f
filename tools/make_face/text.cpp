// FreeType rasterising of the labels: hinted greyscale glyphs laid over the canvas, plus the
// superscripts, subscripts, bars and hats of the label markup.
#include "tools/make_face/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// File name of each FontId, in the order of the enum.
const char* const FONT_FILES[FONT_COUNT] = {
    "DejaVuSans-Bold.ttf",           // FONT_SANS_BOLD
    "DejaVuSansCondensed-Bold.ttf",  // FONT_CONDENSED_BOLD
    "DejaVuSansCondensed.ttf",       // FONT_CONDENSED
};

// Opened by LoadFonts and closed by FreeFonts. The faces below belong to it, so they cannot
// outlive it.
FT_Library library = nullptr;
// Multiplies the sizes of bars and hats and the floor of the small size only; a style's pixelSize
// is used as given.
int textScale = 1;
FT_Face faces[FONT_COUNT] = {};

enum Mark { MARK_NONE, MARK_SUPERSCRIPT, MARK_SUBSCRIPT, MARK_BAR, MARK_HAT };

// One character to draw, with the markup already taken out of the text and turned into its mark.
struct Item {
    char32_t code;
    Mark mark;
};

// Decodes the UTF-8 text and hangs each marker on the one character after it: "y^x" gives a plain
// y and a superscript x. A marker at the very end has nothing to mark and is dropped.
std::vector<Item> ParseMarkup(const std::string& text) {
    std::vector<Item> items;
    Mark pending = MARK_NONE;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code;
        int length;
        if (c < 0x80) {
            code = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            length = 3;
        } else {
            code = c & 0x07;
            length = 4;
        }
        // Each continuation byte adds six bits: C3 97 gives 0x03, then 0x03 << 6 | 0x17 = 0xD7,
        // the multiplication sign. The second condition stops a sequence cut short at the end of
        // the text.
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // With a marker pending, the next character is taken literally, so "^^" gives a
        // superscript caret.
        if (pending == MARK_NONE && length == 1) {
            if (code == '^') pending = MARK_SUPERSCRIPT;
            if (code == '_') pending = MARK_SUBSCRIPT;
            if (code == '`') pending = MARK_BAR;
            if (code == '~') pending = MARK_HAT;
            if (pending != MARK_NONE) continue;
        }
        items.push_back({code, pending});
        pending = MARK_NONE;
    }
    return items;
}

// Loads and renders one glyph; the face's glyph slot holds it until the next call.
FT_GlyphSlot RenderGlyph(FontId font, int pixelSize, char32_t code) {
    FT_Face face = faces[font];
    // One face serves labels of several sizes, so the size is set before every load.
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
    return face->glyph;
}

void BlitGlyph(Canvas& canvas, FT_GlyphSlot glyph, int penX, int baseline, Rgb color) {
    const FT_Bitmap& bitmap = glyph->bitmap;
    int left = penX + glyph->bitmap_left;
    // FreeType gives bitmap_top as the distance upwards from the baseline, while canvas rows count
    // downwards.
    int top = baseline - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
            // Rows are pitch bytes apart, which need not equal the width.
            unsigned char value = bitmap.buffer[row * bitmap.pitch + column];
            if (value != 0)
                BlendPixel(canvas, left + static_cast<int>(column), top + static_cast<int>(row),
                           color, value / 255.0);
        }
    }
}

// Lays out (and, with a canvas, draws) a label; gives its ink span.
InkSpan Layout(Canvas* canvas, const std::string& markup, const TextStyle& style, int x,
               int baseline) {
    std::vector<Item> items = ParseMarkup(markup);
    // Measured before the loop because it renders an "H" into the same glyph slot that the loop's
    // glyphs use.
    int capHeight = CapHeight(style);
    // Four fifths of the style's size, but at least 6 pixels per unit of scale: at scale 1, size
    // 10 gives 8, and size 6 gives 6 instead of 5.
    int smallSize = std::max(6 * textScale, static_cast<int>(std::lround(style.pixelSize * 0.8)));
    int pen = x;
    // Starts inside out, so the first glyph with ink sets all four edges.
    InkSpan ink{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    for (size_t n = 0; n < items.size(); ++n) {
        const Item& item = items[n];
        bool small = item.mark == MARK_SUPERSCRIPT || item.mark == MARK_SUBSCRIPT;
        int size = small ? smallSize : style.pixelSize;
        int base = baseline;
        // With a cap height of 10, a superscript rises 5 pixels and a subscript sinks 2 (1.5
        // rounded).
        if (item.mark == MARK_SUPERSCRIPT) base -= static_cast<int>(std::lround(capHeight * 0.5));
        if (item.mark == MARK_SUBSCRIPT) base += static_cast<int>(std::lround(capHeight * 0.15));
        FT_GlyphSlot glyph = RenderGlyph(style.font, size, item.code);
        // A glyph that cannot be rendered takes no room: neither its advance nor the tracking is
        // added.
        if (glyph == nullptr) continue;
        int inkLeft = pen + glyph->bitmap_left;
        int inkRight = inkLeft + static_cast<int>(glyph->bitmap.width);
        int inkTop = base - glyph->bitmap_top;
        // A space has an empty bitmap; it moves the pen but must not widen the ink.
        if (glyph->bitmap.width > 0) {
            // The rows a mark reaches above the glyph, in step with the drawing below: the bar
            // starts 2 units up, the hat's peak lies 3 units up.
            int markTop = (item.mark == MARK_BAR ? 2 : item.mark == MARK_HAT ? 3 : 0) * textScale;
            ink.left = std::min(ink.left, inkLeft);
            ink.right = std::max(ink.right, inkRight);
            ink.top = std::min(ink.top, inkTop - markTop - baseline);
            ink.bottom =
                std::max(ink.bottom, inkTop + static_cast<int>(glyph->bitmap.rows) - baseline);
        }
        if (canvas != nullptr) {
            BlitGlyph(*canvas, glyph, pen, base, style.color);
            if (item.mark == MARK_BAR) {
                // At scale 2 the bar fills the rows inkTop - 4 and inkTop - 3, leaving two rows
                // clear above the glyph.
                for (int row = 0; row < textScale; ++row)
                    for (int px = inkLeft; px < inkRight; ++px)
                        BlendPixel(*canvas, px, inkTop - 2 * textScale + row, style.color, 1.0);
            }
            if (item.mark == MARK_HAT) {
                const double k = textScale;
                double centre = (inkLeft + inkRight) * 0.5;
                double low = inkTop - 1.0 * k;
                DrawLine(*canvas, centre - 2.0 * k, low, centre, low - 2.0 * k, 1.0 * k,
                         style.color);
                DrawLine(*canvas, centre, low - 2.0 * k, centre + 2.0 * k, low, 1.0 * k,
                         style.color);
            }
        }
        // The advance is in 64ths of a pixel; adding 32 rounds it to the nearest: 480 (7.5 pixels)
        // gives 8.
        pen += static_cast<int>((glyph->advance.x + 32) >> 6);
        if (n + 1 < items.size()) pen += style.tracking;
    }
    // A label without ink gets an empty span at x, so the centring works with ordinary numbers
    // instead of the starting extremes.
    if (ink.left > ink.right) ink = {x, x, 0, 0};
    return ink;
}

}  // namespace

void SetTextScale(int scale) { textScale = scale; }

// Must succeed before any label is measured or drawn. After a failure, whatever was already opened
// stays open until FreeFonts.
bool LoadFonts(const std::string& folder) {
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "make_face: FreeType does not start\n");
        return false;
    }
    for (int f = 0; f < FONT_COUNT; ++f) {
        std::string path = folder + "/" + FONT_FILES[f];
        if (FT_New_Face(library, path.c_str(), 0, &faces[f]) != 0) {
            std::fprintf(stderr, "make_face: cannot open the font %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

// Faces go before the library that owns them. The pointers are cleared, so a second call does
// nothing.
void FreeFonts() {
    for (FT_Face& face : faces) {
        if (face != nullptr) FT_Done_Face(face);
        face = nullptr;
    }
    if (library != nullptr) FT_Done_FreeType(library);
    library = nullptr;
}

// Counts the rows of the rendered "H", so hinting is included; falls back to the em size if it
// does not render.
int CapHeight(const TextStyle& style) {
    FT_GlyphSlot glyph = RenderGlyph(style.font, style.pixelSize, U'H');
    return glyph != nullptr ? static_cast<int>(glyph->bitmap.rows) : style.pixelSize;
}

// Runs the same layout as the drawing, only without a canvas, so measured and drawn positions
// agree.
InkSpan LabelInk(const std::string& markup, const TextStyle& style) {
    return Layout(nullptr, markup, style, 0, 0);
}

void DrawLabel(Canvas& canvas, const std::string& markup, const TextStyle& style, int x,
               int baseline) {
    Layout(&canvas, markup, style, x, baseline);
}

void DrawLabelCentred(Canvas& canvas, const std::string& markup, const TextStyle& style,
                      double centreX, int baseline) {
    InkSpan ink = LabelInk(markup, style);
    // The ink was measured with the pen at 0, so its midpoint is the shift to undo: ink 1 to 8
    // centred on 20 gives 15.5, rounded to 16.
    int x = static_cast<int>(std::lround(centreX - (ink.left + ink.right) * 0.5));
    Layout(&canvas, markup, style, x, baseline);
}

void DrawLabelInBand(Canvas& canvas, const std::string& markup, const TextStyle& style,
                     double centreX, int bandTop, int bandBottom) {
    InkSpan ink = LabelInk(markup, style);
    int x = static_cast<int>(std::lround(centreX - (ink.left + ink.right) * 0.5));
    int baseline =
        static_cast<int>(std::lround((bandTop + bandBottom) * 0.5 - (ink.top + ink.bottom) * 0.5));
    baseline = std::min(baseline, bandBottom - ink.bottom);
    // Applied last, so a label taller than the band keeps its top inside and runs over at the
    // bottom.
    baseline = std::max(baseline, bandTop - ink.top);
    Layout(&canvas, markup, style, x, baseline);
}
