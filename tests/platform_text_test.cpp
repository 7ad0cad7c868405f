// Text on the canvas: the font sizes of the display, the box that turned text fills, its
// direction, the exact turn of the upright rendering, and the calculator's own characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

constexpr PixelColor UNTOUCHED = 0x00123456;  // what the image held before the text
constexpr PixelColor INK = 0x00000000;
constexpr PixelColor PAPER = 0x00E4FFFF;  // the display's RGB(255, 255, 228)

struct Canvas {
    Image* image;
    Canvas() : image(ImageCreateDirect(SURFACE_WIDTH, SURFACE_HEIGHT)) {
        FillRect(image, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT, UNTOUCHED);
    }
    ~Canvas() { ImageFree(image); }
    PixelColor At(int x, int y) const { return ImagePixel(image, x, y); }
};

struct FontFixture {
    Font* font;
    FontFixture(int height, bool cell, int escapement)
        : font(FontCreate(height, cell, escapement)) {}
    ~FontFixture() { FontFree(font); }
};

int Advance(Font* font, const std::u16string& text) {
    return TextAdvance(font, text.data(), text.size());
}

void Draw(const Canvas& canvas, Font* font, int x, int y, const std::u16string& text,
          PixelColor ink = INK, PixelColor paper = PAPER) {
    DrawText(canvas.image, font, x, y, text.data(), text.size(), ink, paper);
}

TEST(PlatformText, FontHeightsAreCellOrCharacterHeights) {
    FontFixture display(19, true, 900);
    FontFixture small(9, false, 900);
    ASSERT_NE(display.font, nullptr) << "no sans-serif font found by fontconfig";
    ASSERT_NE(small.font, nullptr);
    EXPECT_EQ(FontCellHeight(display.font), 19);
    // A character height of 9 leaves room for the ascent and descent beyond the em.
    EXPECT_GE(FontCellHeight(small.font), 10);
    EXPECT_LE(FontCellHeight(small.font), 12);
    // Twelve characters of a number fit the mantissa's place on the display (y 270 down to 145).
    EXPECT_LE(Advance(display.font, u"-1.234567890"), 125);
    EXPECT_GT(Advance(display.font, u"8"), 5);
}

TEST(PlatformText, UnsupportedFontsAreNullAndDrawNothing) {
    EXPECT_EQ(FontCreate(19, true, 450), nullptr);
    EXPECT_EQ(FontCreate(0, true, 900), nullptr);
    EXPECT_EQ(FontCreate(-9, false, 900), nullptr);
    Canvas canvas;
    Draw(canvas, nullptr, 10, 270, u"12");
    EXPECT_EQ(canvas.At(12, 265), UNTOUCHED);
    EXPECT_EQ(TextAdvance(nullptr, u"12", 2), 0);
    EXPECT_EQ(FontCellHeight(nullptr), 0);
}

// Turned text fills exactly its background box: the advance along its direction by the cell
// across it, from the reference point, and leaves every other pixel alone.
TEST(PlatformText, TurnedTextFillsItsBox) {
    struct Case {
        int escapement;
        int x, y;  // the reference point: the display's mantissa, unturned and turned
        int left, top, right, bottom;  // the box, right and bottom excluded, from the advance a
                                       // and the cell c: left = x + left * c, top = y + top * a
    };
    // clang-format off
    const Case CASES[] = {
        // escapement  x    y     left top right bottom
        {900,          10,  270,  0,   -1,  1,   0},   // x .. x + c, y - a .. y
        {2700,         230, 24,   -1,  0,   0,   1},   // x - c .. x, y .. y + a
    };
    // clang-format on
    const std::u16string text = u"-1.25";
    for (const Case& test : CASES) {
        FontFixture display(19, true, test.escapement);
        ASSERT_NE(display.font, nullptr);
        int a = Advance(display.font, text), c = FontCellHeight(display.font);
        int left = test.x + test.left * c, right = test.x + test.right * c;
        int top = test.y + test.top * a, bottom = test.y + test.bottom * a;
        Canvas canvas;
        Draw(canvas, display.font, test.x, test.y, text);
        int inked = 0, papered = 0;
        for (int y = 0; y < SURFACE_HEIGHT; ++y) {
            for (int x = 0; x < SURFACE_WIDTH; ++x) {
                bool inBox = x >= left && x < right && y >= top && y < bottom;
                PixelColor pixel = canvas.At(x, y);
                if (!inBox) {
                    ASSERT_EQ(pixel, UNTOUCHED) << test.escapement << ": " << x << "," << y;
                    continue;
                }
                ASSERT_NE(pixel, UNTOUCHED) << test.escapement << ": " << x << "," << y;
                inked += pixel == INK;
                papered += pixel == PAPER;
            }
        }
        EXPECT_GT(inked, 10) << test.escapement;
        EXPECT_GT(papered, a * c / 3) << test.escapement;
    }
}

// The extent of the pixels that are not paper, in an image: the ink of the text.
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
InkBox FindInk(const Canvas& canvas) {
    InkBox box;
    for (int y = 0; y < SURFACE_HEIGHT; ++y) {
        for (int x = 0; x < SURFACE_WIDTH; ++x) {
            PixelColor pixel = canvas.At(x, y);
            if (pixel == PAPER || pixel == UNTOUCHED) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

// With 900 the text reads from bottom to top with the tops of its letters towards smaller x;
// with 2700 from top to bottom with the tops towards larger x. An apostrophe (ink high in the
// cell) followed by blanks shows both: where the first character is and where its top is.
TEST(PlatformText, TurnedTextRunsUpwardsAndDownwards) {
    const std::u16string text = u"'    ";
    {
        FontFixture font(19, true, 900);
        ASSERT_NE(font.font, nullptr);
        Canvas canvas;
        Draw(canvas, font.font, 10, 270, text);
        InkBox ink = FindInk(canvas);
        int first = Advance(font.font, u"'");
        EXPECT_GE(ink.top, 270 - first);  // the first character is next to the reference point
        EXPECT_LE(ink.bottom, 270);
        EXPECT_GE(ink.left, 10);  // the top of the cell is at the reference x
        EXPECT_LE(ink.right, 10 + 19 / 2);
    }
    {
        FontFixture font(19, true, 2700);
        ASSERT_NE(font.font, nullptr);
        Canvas canvas;
        Draw(canvas, font.font, 230, 24, text);
        InkBox ink = FindInk(canvas);
        int first = Advance(font.font, u"'");
        EXPECT_GE(ink.top, 24);
        EXPECT_LE(ink.bottom, 24 + first);
        EXPECT_LE(ink.right, 230);
        EXPECT_GE(ink.left, 230 - 19 / 2);
    }
}

// Every escapement shows the upright rendering turned pixel for pixel: upright pixel (u, v)
// from the reference point lands where the turn puts it, so turned text is as sharp as upright.
TEST(PlatformText, TurnedTextIsTheUprightTextTurned) {
    struct Turn {
        int escapement;
        int x, y;
        int xu, xv, dx, yu, yv, dy;  // (u, v) lands at (x + xu u + xv v + dx, y + yu u + yv v + dy)
    };
    // clang-format off
    const Turn TURNS[] = {
        // escapement  x    y      xu  xv  dx   yu  yv  dy
        {900,          30,  250,    0,  1,  0,  -1,  0, -1},
        {2700,         200, 30,     0, -1, -1,   1,  0,  0},
        {1800,         200, 200,   -1,  0, -1,   0, -1, -1},
    };
    // clang-format on
    const std::u16string text = u"Σ√x² ≤ −7÷3×Δ←";
    FontFixture upright(9, false, 0);
    ASSERT_NE(upright.font, nullptr);
    Canvas straight;
    const int ux = 20, uy = 100;
    Draw(straight, upright.font, ux, uy, text, 0x00000080, PAPER);
    ASSERT_EQ(straight.At(ux, uy), PAPER);
    for (const Turn& turn : TURNS) {
        FontFixture font(9, false, turn.escapement);
        ASSERT_NE(font.font, nullptr);
        Canvas turned;
        Draw(turned, font.font, turn.x, turn.y, text, 0x00000080, PAPER);
        int compared = 0;
        for (int y = 0; y < SURFACE_HEIGHT; ++y) {
            for (int x = 0; x < SURFACE_WIDTH; ++x) {
                PixelColor pixel = straight.At(x, y);
                if (pixel == UNTOUCHED) continue;
                int u = x - ux, v = y - uy;
                int tx = turn.x + turn.xu * u + turn.xv * v + turn.dx;
                int ty = turn.y + turn.yu * u + turn.yv * v + turn.dy;
                ASSERT_EQ(turned.At(tx, ty), pixel) << turn.escapement << ": " << u << "," << v;
                ++compared;
            }
        }
        EXPECT_GT(compared, Advance(font.font, text) * FontCellHeight(font.font) - 1);
    }
}

TEST(PlatformText, CalculatorCharactersHaveGlyphs) {
    FontFixture font(9, false, 900);
    ASSERT_NE(font.font, nullptr);
    Canvas missing;
    Draw(missing, font.font, 50, 150, u"\uE000");  // a private-use character: the missing glyph
    for (char16_t character : std::u16string(u"ΣΔ≤√²×÷−←")) {
        Canvas canvas;
        Draw(canvas, font.font, 50, 150, std::u16string(1, character));
        bool differs = false;
        for (int y = 100; y < 160 && !differs; ++y)
            for (int x = 40; x < 70 && !differs; ++x) differs = canvas.At(x, y) != missing.At(x, y);
        EXPECT_TRUE(differs) << "no glyph for U+" << std::hex << static_cast<int>(character);
    }
}

// Edge pixels lie between the two colours, channel by channel.
TEST(PlatformText, EdgesBlendTheTextAndBackgroundColours) {
    FontFixture font(19, true, 900);
    ASSERT_NE(font.font, nullptr);
    const PixelColor ink = 0x00C80000, paper = 0x000000C8;  // blue text on red
    Canvas canvas;
    Draw(canvas, font.font, 10, 270, u"0.5", ink, paper);
    int between = 0;
    for (int y = 270 - Advance(font.font, u"0.5"); y < 270; ++y) {
        for (int x = 10; x < 10 + 19; ++x) {
            PixelColor pixel = canvas.At(x, y);
            int red = pixel & 0xFF, green = (pixel >> 8) & 0xFF, blue = (pixel >> 16) & 0xFF;
            EXPECT_EQ(green, 0);
            EXPECT_NEAR(red + blue, 200, 1) << x << "," << y;  // each channel rounded apart
            between += red > 1 && blue > 1;
        }
    }
    EXPECT_GT(between, 0);
}

TEST(PlatformText, LoneSurrogatesAreDrawnAsReplacement) {
    FontFixture font(9, false, 900);
    ASSERT_NE(font.font, nullptr);
    const char16_t lone[] = {u'1', 0xD800, u'2', 0xDC00};
    const char16_t replaced[] = {u'1', 0xFFFD, u'2', 0xFFFD};
    EXPECT_EQ(TextAdvance(font.font, lone, 4), TextAdvance(font.font, replaced, 4));
    const char16_t pair[] = {0xD835, 0xDFCF};  // one character beyond the basic plane
    EXPECT_EQ(TextAdvance(font.font, pair, 2), TextAdvance(font.font, pair, 2));
    Canvas canvas;
    DrawText(canvas.image, font.font, 10, 270, lone, 4, INK, PAPER);
    EXPECT_NE(canvas.At(12, 268), UNTOUCHED);
}

}  // namespace
