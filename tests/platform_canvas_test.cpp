// The canvas: BMP pictures read into palette images, the straight, turned and keyed copies,
// fills, and PNG files written and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Colours are 0x00BBGGRR with red in the low byte, as the shifts in MakeBmp show. Written the web
// way round, this value would be blue.
constexpr PixelColor RED = 0x000000FF;  // pure red, the key colour
constexpr PixelColor WHITE = 0x00FFFFFF;

// Stores the low byte first, as BMP fields need, and writes in place: out must already reach at +
// 1.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = value & 0xFF;
    out[at + 1] = (value >> 8) & 0xFF;
}
// Low byte first, like PutU16. A negative number cast to uint32_t keeps its two's complement bits,
// which is how a test below stores a height of -2.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = (value >> (8 * i)) & 0xFF;
}

// An 8-bit BMP file: rows given top first, written bottom-up and padded to four bytes.
std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<uint8_t>& rowsTopFirst,
                             const std::vector<PixelColor>& palette) {
    // Rounds the row up to a multiple of four: a width of 3 gives 6 / 4 * 4 = 4, one padding byte
    // per row, while a width of 4 stays 4.
    size_t stride = (width + 3) / 4 * 4;
    // File header, info header and a table of 256 four-byte entries: 1078 bytes. The table keeps
    // its full size even when fewer colours are passed, so the pixels start at the same place for
    // any palette.
    size_t pixelOffset = 14 + 40 + 4 * 256;
    // The zero fill supplies what is not written below: row padding, unused palette entries,
    // compression at 30 (0 is none) and the colour count at 46 (0 means the full 256). A 3 x 2
    // picture takes 1078 + 2 * 4 = 1086 bytes.
    std::vector<uint8_t> out(pixelOffset + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The offsets used from here on are those of the BMP headers: file size at 2, start of pixels
    // at 10, info header size at 14, width at 18, height at 22, planes at 26, bits per pixel at
    // 28. The damage tests below patch the same offsets.
    PutU32(out, 2, static_cast<uint32_t>(out.size()));
    PutU32(out, 10, static_cast<uint32_t>(pixelOffset));
    PutU32(out, 14, 40);
    PutU32(out, 18, width);
    PutU32(out, 22, height);
    PutU16(out, 26, 1);
    PutU16(out, 28, 8);
    for (size_t i = 0; i < palette.size(); ++i) {  // blue, green, red, 0
        out[54 + 4 * i] = (palette[i] >> 16) & 0xFF;
        out[54 + 4 * i + 1] = (palette[i] >> 8) & 0xFF;
        out[54 + 4 * i + 2] = palette[i] & 0xFF;
    }
    // Row 0 goes into the last stored row. With two rows of stride 4, the top row starts at 1078 +
    // 4 and the bottom one at 1078.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            out[pixelOffset + stride * (height - 1 - row) + x] = rowsTopFirst[row * width + x];
    return out;
}

// A 3 x 2 picture: its width needs row padding, and its palette order is visible.
const std::vector<PixelColor> PALETTE = {0x00000000, 0x00112233, 0x00445566, RED, WHITE};
// clang-format off
const std::vector<uint8_t> PIXELS = {1, 2, 3,
                                     4, 0, 1};
// clang-format on

// A direct image whose every pixel tells where it is: 0x00YYXX (red x, green y).
Image* Numbered(int width, int height) {
    // The caller frees the image. x must stay below 256 to keep out of the green byte; a row above
    // 255 carries into blue, so y = 293 gives 0x00012500 plus x, still a different colour for each
    // position.
    Image* image = ImageCreateDirect(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            FillRect(image, x, y, x + 1, y + 1, static_cast<PixelColor>(x | (y << 8)));
    return image;
}

TEST(PlatformCanvas, BmpReadsPaletteAndBottomUpRows) {
    std::vector<uint8_t> file = MakeBmp(3, 2, PIXELS, PALETTE);
    Image* image = ImageFromBmp(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageWidth(image), 3);
    EXPECT_EQ(ImageHeight(image), 2);
    ASSERT_TRUE(ImageHasPalette(image));
    // The expected index counts from the top-left, so this holds only if the reader undoes the
    // bottom-up order and skips the padding byte after three pixels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ImagePixel(image, x, y), PALETTE[PIXELS[y * 3 + x]]) << x << "," << y;
    EXPECT_EQ(ImagePalette(image)[1], 0x00112233u);
    EXPECT_EQ(ImagePixel(image, 3, 0), 0u);  // outside

    // Changing the palette changes every pixel of that index (the face's brightness).
    ImagePalette(image)[1] = 0x00ABCDEF;
    EXPECT_EQ(ImagePixel(image, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(ImagePixel(image, 2, 1), 0x00ABCDEFu);
    // The copy must have a palette of its own: index 1 is zeroed in the original afterwards, and
    // the copy still shows the earlier colour.
    Image* copy = ImageCopy(image);
    ImagePalette(image)[1] = 0;
    EXPECT_EQ(ImagePixel(copy, 0, 0), 0x00ABCDEFu);
    ImageFree(copy);
    ImageFree(image);
}

TEST(PlatformCanvas, BmpRejectsDamagedFiles) {
    using File = std::vector<uint8_t>;
    // Each case is one change to a valid file. The lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Damage {
        const char* what;
        void (*damage)(File& file);
    };
    // clang-format off
    const Damage DAMAGES[] = {
        // what                   damage
        {"no BM mark",            [](File& f) { f[0] = 'X'; }},
        {"24 bits per pixel",     [](File& f) { PutU16(f, 28, 24); }},
        {"run-length compressed", [](File& f) { PutU32(f, 30, 1); }},
        {"zero width",            [](File& f) { PutU32(f, 18, 0); }},
        {"height overflowing",    [](File& f) { PutU32(f, 22, 0x7FFFFFFF); }},
        {"palette of 257",        [](File& f) { PutU32(f, 46, 257); }},
        {"info header of 12",     [](File& f) { PutU32(f, 14, 12); }},
        {"pixels past the end",   [](File& f) { PutU32(f, 10, 0x00FFFFF0); }},
        {"pixels in the headers", [](File& f) { PutU32(f, 10, 20); }},
        {"rows cut short",        [](File& f) { f.resize(f.size() - 1); }},
        {"headers cut short",     [](File& f) { f.resize(40); }},
        {"empty",                 [](File& f) { f.clear(); }},
    };
    // clang-format on
    for (const Damage& damage : DAMAGES) {
        // Built anew for each case, so that a refusal comes from that one change and not from an
        // earlier one.
        File file = MakeBmp(3, 2, PIXELS, PALETTE);
        damage.damage(file);
        // The byte dropped by "rows cut short" is the padding of the last stored row. The pixels
        // are complete, yet 1085 bytes instead of 1086 must still be refused.
        EXPECT_EQ(ImageFromBmp(file.data(), file.size()), nullptr) << damage.what;
    }
    // The size claims 100 bytes, so the pointer itself has to be checked before a header is read.
    EXPECT_EQ(ImageFromBmp(nullptr, 100), nullptr);
}

TEST(PlatformCanvas, BmpTopDownAndShortPalette) {
    std::vector<uint8_t> file = MakeBmp(3, 2, PIXELS, PALETTE);
    PutU32(file, 22, static_cast<uint32_t>(-2));  // negative height: rows stored top first
    Image* image = ImageFromBmp(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImagePixel(image, 0, 0), PALETTE[4]);  // the stored first row is now the top
    ImageFree(image);

    file = MakeBmp(3, 2, PIXELS, PALETTE);
    PutU32(file, 46, 5);  // five palette entries, the pixels still after 256 of them
    image = ImageFromBmp(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    // The pixel start must come from the header field at 10. Counting on from five entries would
    // give 54 + 20 = 74, which is still inside the zeroed part of the table.
    EXPECT_EQ(ImagePixel(image, 1, 0), PALETTE[2]);
    // Entries beyond the stated five read as black, so an index above 4 still has a defined
    // colour.
    EXPECT_EQ(ImagePalette(image)[200], 0u);
    ImageFree(image);
}

TEST(PlatformCanvas, CopyRectClipsToBothImages) {
    Image* source = Numbered(10, 8);
    Image* target = ImageCreateDirect(6, 5);
    // Clipping the left column must move the source start too: target (0, 2) shows source (4, 1),
    // not (3, 1). Of the four rows, 2 to 4 fit and the fourth falls below the target.
    CopyRect(target, -1, 2, 4, 4, source, 3, 1);  // one column left of the target, rows past it
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            bool copied = x < 3 && y >= 2;
            PixelColor expected =
                copied ? static_cast<PixelColor>((3 + x + 1) | ((1 + y - 2) << 8)) : WHITE;
            EXPECT_EQ(ImagePixel(target, x, y), expected) << x << "," << y;
        }
    }
    // From (8, 7) a 10 x 8 source has two columns and one row left. The remaining target pixels
    // keep their colour instead of being filled.
    CopyRect(target, 0, 0, 6, 5, source, 8, 7);  // mostly outside the source
    EXPECT_EQ(ImagePixel(target, 0, 0), static_cast<PixelColor>(8 | (7 << 8)));
    EXPECT_EQ(ImagePixel(target, 1, 0), static_cast<PixelColor>(9 | (7 << 8)));
    EXPECT_EQ(ImagePixel(target, 2, 0), WHITE);
    EXPECT_EQ(ImagePixel(target, 0, 1), WHITE);
    ImageFree(source);
    ImageFree(target);
}

TEST(PlatformCanvas, CopyRectWithinOneImageOverlapping) {
    Image* image = Numbered(8, 1);
    // Pixels 0 to 4 move to 2 to 6. A plain left-to-right loop would read pixel 2 after
    // overwriting it with 0, leaving 0 instead of 2 at pixel 4.
    CopyRect(image, 2, 0, 5, 1, image, 0, 0);
    for (int x = 2; x < 7; ++x) EXPECT_EQ(ImagePixel(image, x, 0), PixelColor(x - 2));
    EXPECT_EQ(ImagePixel(image, 7, 0), 7u);
    ImageFree(image);
}

TEST(PlatformCanvas, CopyRectTurnedLandsUpsideDown) {
    Image* source = Numbered(10, 8);
    Image* target = ImageCreateDirect(12, 12);
    // Width, height and the offsets all differ, so swapped axes or mixed-up origins show up as
    // wrong pixels.
    const int dx = 4, dy = 3, w = 5, h = 4, sx = 2, sy = 1;
    CopyRectTurned(target, dx, dy, w, h, source, sx, sy);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Both axes run backwards: target (4, 3) gives i = 4, j = 3 and shows source (6, 4),
            // while target (8, 6) gives 0, 0 and shows source (2, 1).
            int i = dx + w - 1 - x, j = dy + h - 1 - y;  // source offset shown here
            bool inside = x >= dx && x < dx + w && y >= dy && y < dy + h;
            PixelColor expected = inside ? ImagePixel(source, sx + i, sy + j) : WHITE;
            EXPECT_EQ(ImagePixel(target, x, y), expected) << x << "," << y;
        }
    }
    // The whole surface turned: the top-left corner shows the bottom-right one.
    Image* face = Numbered(SURFACE_WIDTH, SURFACE_HEIGHT);
    // On a surface of 240 x 294, target (x, y) shows (239 - x, 293 - y), so (10, 270) shows (229,
    // 23).
    Image* surface = ImageCreateDirect(SURFACE_WIDTH, SURFACE_HEIGHT);
    CopyRectTurned(surface, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT, face, 0, 0);
    EXPECT_EQ(ImagePixel(surface, 0, 0), ImagePixel(face, 239, 293));
    EXPECT_EQ(ImagePixel(surface, 239, 0), ImagePixel(face, 0, 293));
    EXPECT_EQ(ImagePixel(surface, 10, 270), ImagePixel(face, 229, 23));
    // Turned in place, twice, gives the picture back.
    CopyRectTurned(surface, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT, surface, 0, 0);
    // Samples a grid instead of all pixels. ASSERT ends the test at the first difference, which
    // avoids thousands of messages from one wrong copy.
    for (int y = 0; y < SURFACE_HEIGHT; y += 7)
        for (int x = 0; x < SURFACE_WIDTH; x += 5)
            ASSERT_EQ(ImagePixel(surface, x, y), ImagePixel(face, x, y)) << x << "," << y;
    ImageFree(face);
    ImageFree(surface);
    ImageFree(source);
    ImageFree(target);
}

TEST(PlatformCanvas, CopyRectTurnedClipsTheSourceRectangle) {
    Image* source = Numbered(4, 4);
    Image* target = ImageCreateDirect(6, 6);
    // The rectangle reaches two columns past the source's right edge: those columns would land
    // at the left of the turned copy, so they stay as they were.
    CopyRectTurned(target, 0, 0, 4, 2, source, 2, 0);
    EXPECT_EQ(ImagePixel(target, 0, 0), WHITE);
    EXPECT_EQ(ImagePixel(target, 1, 1), WHITE);
    // Positions follow the unclipped 4 x 2 rectangle: target x = 2 is offset 4 - 1 - 2 = 1, source
    // column 3, and y = 0 is offset 1, source row 1.
    EXPECT_EQ(ImagePixel(target, 2, 0), static_cast<PixelColor>(3 | (1 << 8)));
    EXPECT_EQ(ImagePixel(target, 3, 1), static_cast<PixelColor>(2 | (0 << 8)));
    ImageFree(source);
    ImageFree(target);
}

TEST(PlatformCanvas, KeyedCopiesSkipPureRed) {
    // A pressed key: pure red corners around a grey key.
    // clang-format off
    std::vector<uint8_t> key = {3, 1, 1, 3,
                                1, 2, 2, 1,
                                3, 1, 1, 1};
    // clang-format on
    std::vector<uint8_t> file = MakeBmp(4, 3, key, PALETTE);
    // Three corners are red and the bottom-right one is grey, so a copy with the wrong orientation
    // cannot pass.
    Image* image = ImageFromBmp(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    Image* target = ImageCreateDirect(6, 5);
    CopyRectKeyed(target, 1, 1, 4, 3, image, 0, 0, RED);
    EXPECT_EQ(ImagePixel(target, 1, 1), WHITE);  // red corner: target unchanged
    EXPECT_EQ(ImagePixel(target, 4, 1), WHITE);
    EXPECT_EQ(ImagePixel(target, 2, 1), PALETTE[1]);
    EXPECT_EQ(ImagePixel(target, 2, 2), PALETTE[2]);
    EXPECT_EQ(ImagePixel(target, 4, 3), PALETTE[1]);

    Image* turned = ImageCreateDirect(6, 5);
    // Black instead of the initial white, so that a skipped pixel is seen to keep whatever the
    // target held.
    FillRect(turned, 0, 0, 6, 5, 0x00000000);
    CopyRectTurnedKeyed(turned, 1, 1, 4, 3, image, 0, 0, RED);
    // Source (0, 0) lands at x = 1 + 4 - 1 = 4, y = 1 + 3 - 1 = 3. The key colour is tested on the
    // source pixel, so the holes turn along with the picture.
    EXPECT_EQ(ImagePixel(turned, 4, 3), 0u);  // the top-left red corner, turned
    EXPECT_EQ(ImagePixel(turned, 1, 3), 0u);
    EXPECT_EQ(ImagePixel(turned, 4, 1), 0u);
    EXPECT_EQ(ImagePixel(turned, 1, 1), PALETTE[1]);  // the bottom-right grey, turned
    EXPECT_EQ(ImagePixel(turned, 3, 2), PALETTE[2]);

    // Without a red pixel a keyed copy is the straight copy.
    Image* plain = Numbered(4, 3);
    Image* a = ImageCreateDirect(4, 3);
    Image* b = ImageCreateDirect(4, 3);
    CopyRect(a, 0, 0, 4, 3, plain, 0, 0);
    CopyRectKeyed(b, 0, 0, 4, 3, plain, 0, 0, RED);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ImagePixel(a, x, y), ImagePixel(b, x, y));
    for (Image* each : {image, target, turned, plain, a, b}) ImageFree(each);
}

TEST(PlatformCanvas, FillRectCoversLeftToRightMinusOne) {
    Image* image = ImageCreateDirect(10, 10);
    // Right and bottom are exclusive: this paints columns 2 to 4 of row 3, three pixels.
    FillRect(image, 2, 3, 5, 4, 0x00010203);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(ImagePixel(image, x, y), (x >= 2 && x < 5 && y == 3) ? 0x00010203u : WHITE)
                << x << "," << y;
    FillRect(image, -5, -5, 100, 1, 0);  // clipped
    EXPECT_EQ(ImagePixel(image, 9, 0), 0u);
    EXPECT_EQ(ImagePixel(image, 9, 1), WHITE);
    // Swapping the edges instead would paint columns 4 and 5, which is why (5, 6) is checked.
    FillRect(image, 6, 6, 4, 8, 0);  // right before left: nothing
    EXPECT_EQ(ImagePixel(image, 5, 6), WHITE);
    ImageFree(image);
}

TEST(PlatformCanvas, PaletteTargetTakesTheNearestEntry) {
    std::vector<uint8_t> file = MakeBmp(3, 2, PIXELS, PALETTE);
    Image* image = ImageFromBmp(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    // A palette image stores indices, so a colour missing from its table cannot be kept exactly:
    // the pixel reads back as 0x00FFFFFF, not 0x00F0F0F0.
    FillRect(image, 0, 0, 1, 1, 0x00F0F0F0);  // nearest is white
    EXPECT_EQ(ImagePixel(image, 0, 0), WHITE);
    ImageFree(image);
}

TEST(PlatformCanvas, SurfaceIsTheWindowSize) {
    Image* surface = WindowSurface();
    ASSERT_NE(surface, nullptr);
    // Repeated calls give the same image, so it is not freed here, unlike the images the other
    // tests create.
    EXPECT_EQ(surface, WindowSurface());
    EXPECT_EQ(ImageWidth(surface), SURFACE_WIDTH);
    EXPECT_EQ(ImageHeight(surface), SURFACE_HEIGHT);
    EXPECT_FALSE(ImageHasPalette(surface));
    EXPECT_EQ(ImageCreateDirect(0, 5), nullptr);
}

std::string TemporaryPath(const char* name) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // files.
    return testing::TempDir() + "/" + name + "-" + std::to_string(getpid()) + ".png";
}

TEST(PlatformCanvas, PngRoundTrip) {
    std::vector<uint8_t> file = MakeBmp(3, 2, PIXELS, PALETTE);
    Image* palette = ImageFromBmp(file.data(), file.size());
    Image* direct = Numbered(17, 5);
    // One image with a palette and one without go through the same path. Colours are compared, not
    // palette indices, so the check does not depend on how the file stores them.
    for (Image* image : {palette, direct}) {
        std::string path = TemporaryPath("canvas");
        ASSERT_TRUE(WritePng(image, path));
        Image* back = ImageFromPng(path);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(ImageWidth(back), ImageWidth(image));
        ASSERT_EQ(ImageHeight(back), ImageHeight(image));
        for (int y = 0; y < ImageHeight(image); ++y)
            for (int x = 0; x < ImageWidth(image); ++x)
                EXPECT_EQ(ImagePixel(back, x, y), ImagePixel(image, x, y)) << x << "," << y;
        ImageFree(back);
        std::remove(path.c_str());
    }
    EXPECT_FALSE(WritePng(direct, "/nonexistent-directory/x.png"));
    EXPECT_EQ(ImageFromPng("/nonexistent-directory/x.png"), nullptr);
    // An existing file with the wrong content, as opposed to the missing one above: opening
    // succeeds here and the refusal has to come from decoding.
    std::string notPng = TemporaryPath("not");
    FILE* out = std::fopen(notPng.c_str(), "wb");
    std::fputs("not a picture", out);
    std::fclose(out);
    EXPECT_EQ(ImageFromPng(notPng), nullptr);
    std::remove(notPng.c_str());
    ImageFree(palette);
    ImageFree(direct);
}

}  // namespace
