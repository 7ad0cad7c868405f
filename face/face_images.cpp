// The two face pictures with the user's brightness applied to their palettes, the rectangle
// copies that put them and the pressed keys on the window (turned by 180 degrees on request),
// and the service commands that change the look: the turn and the brightness steps.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "face/window.h"
#include "resources/resources.h"

Image* calcFace = nullptr;
Image* infoFace = nullptr;

namespace {

constexpr double ONE_255 = 1.0 / 255.0;
static_assert(ONE_255 == 0.00392156862745098);
constexpr double DISPLAY_BLUE_FRACTION = 0.8941176470588236;  // 228 / 255

// trunc(255 x f + 0.5), kept within a byte: a damaged brightness must not leave the range.
uint32_t Channel(double f) {
    double v = 255.0 * f + 0.5;
    if (!(v >= 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint32_t>(v);
}

// ---------------------------------------------------------------- stand-in pictures
// Plain pictures used only when a bitmap is not built into the program: the face keeps its
// geometry (display window, key places) so that everything can still be drawn and tapped.

struct Swatch {
    uint8_t r, g, b;
};

// The palette of the stand-in pictures.
enum : uint8_t { Body, Window, LightKey, DarkKey, FKey, GKey, Pressed, Red, Mark, SWATCH_COUNT };
// clang-format off
const Swatch STAND_IN_COLORS[SWATCH_COUNT] = {
    // red green blue   swatch
    {52,  54,  60},   // Body
    {255, 255, 228},  // Window, the display window
    {206, 208, 212},  // LightKey, digits and arithmetic
    {86,  88,  96},   // DarkKey
    {232, 132, 40},   // FKey
    {70,  120, 210},  // GKey
    {150, 152, 158},  // Pressed
    {255, 0,   0},    // Red, the transparent corners
    {25,  7,   163},  // Mark, the marks of the information panel
};
// clang-format on

// An 8-bit BMP file of w x h pixels, rows stored bottom-up and padded to four bytes.
std::vector<uint8_t> BmpFile(int w, int h, const std::vector<uint8_t>& pixels) {
    const int stride = (w + 3) & ~3;
    const uint32_t offset = 14 + 40 + 256 * 4;
    const uint32_t fileSize = offset + static_cast<uint32_t>(stride * h);
    std::vector<uint8_t> bmp(fileSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) bmp[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, fileSize);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    bmp[26] = 1;  // planes
    bmp[28] = 8;  // bits per pixel
    put32(34, static_cast<uint32_t>(stride * h));
    put32(46, 256);
    for (int k = 0; k < SWATCH_COUNT; ++k) {
        bmp[54 + 4 * k] = STAND_IN_COLORS[k].b;
        bmp[54 + 4 * k + 1] = STAND_IN_COLORS[k].g;
        bmp[54 + 4 * k + 2] = STAND_IN_COLORS[k].r;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(&bmp[offset + static_cast<size_t>((h - 1 - y) * stride)], &pixels[y * w],
                    static_cast<size_t>(w));
    return bmp;
}

void FillPixels(std::vector<uint8_t>& pixels, int w, int left, int top, int right, int bottom,
                uint8_t swatch) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) pixels[y * w + x] = swatch;
}

uint8_t KeySwatch(int index) {
    if (index == 35) return FKey;
    if (index == 31) return GKey;
    return index < 16 ? LightKey : DarkKey;
}

std::vector<uint8_t> StandInBitmap(int bitmapId) {
    if (bitmapId == FACE_BITMAP) {
        std::vector<uint8_t> pixels(SURFACE_WIDTH * SURFACE_HEIGHT, Body);
        FillPixels(pixels, SURFACE_WIDTH, 5, 10, 52, 282, Window);
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 4; ++column) {
                if (row == 4 && column == 3) continue;
                int w = row == 4 && column == 2 ? 73 : 25;
                int x = 66 + 48 * column, y = 3 + 29 * row;
                FillPixels(pixels, SURFACE_WIDTH, x, y, x + w, y + 26, KeySwatch(4 * row + column));
            }
        }
        return BmpFile(SURFACE_WIDTH, SURFACE_HEIGHT, pixels);
    }
    if (bitmapId == INFO_BITMAP) {
        std::vector<uint8_t> pixels(SURFACE_WIDTH * SURFACE_HEIGHT, Window);
        FillPixels(pixels, SURFACE_WIDTH, 7, 12, 24, 28, Mark);  // close mark
        FillPixels(pixels, SURFACE_WIDTH, 10, 15, 21, 25, Window);
        FillPixels(pixels, SURFACE_WIDTH, 25, 12, 40, 28, Mark);  // hints mark
        FillPixels(pixels, SURFACE_WIDTH, 30, 17, 35, 23, Window);
        return BmpFile(SURFACE_WIDTH, SURFACE_HEIGHT, pixels);
    }
    if (bitmapId >= 100 && bitmapId <= 138) {
        const int w = bitmapId == 125 ? 73 : 25, h = 26;
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h), Pressed);
        for (int k = 0; k < 2; ++k) {
            pixels[k] = pixels[w - 1 - k] = Red;
            pixels[(h - 1) * w + k] = pixels[(h - 1) * w + w - 1 - k] = Red;
            pixels[k * w] = pixels[k * w + w - 1] = Red;
            pixels[(h - 1 - k) * w] = pixels[(h - 1 - k) * w + w - 1] = Red;
        }
        return BmpFile(w, h, pixels);
    }
    return {};
}

// The surface and the image both exist: nothing is drawn before the window is open.
bool CanCopy(const Image* image) { return image && WindowSurface(); }

}  // namespace

uint32_t BrightChannel(uint32_t c, double p) { return Channel(std::pow(c * ONE_255, p)); }

Image* LoadBitmap(int bitmapId) {
    size_t size = 0;
    const uint8_t* bytes = ResourceBytes(bitmapId, size);
    if (bytes && size > 0) return ImageFromBmp(bytes, size);
    std::vector<uint8_t> standIn = StandInBitmap(bitmapId);
    return standIn.empty() ? nullptr : ImageFromBmp(standIn.data(), standIn.size());
}

Image* BuildFaceImage(int bitmapId) {
    const double p = 1 / calc.brightness;
    const uint32_t redGreen = Channel(std::pow(1.0, p));
    calc.displayBackColor = Rgb(redGreen, redGreen, Channel(std::pow(DISPLAY_BLUE_FRACTION, p)));

    Image* image = LoadBitmap(bitmapId);
    if (!image || !ImageHasPalette(image)) return image;
    PixelColor* palette = ImagePalette(image);
    for (int k = 0; k < 256; ++k) {
        PixelColor c = palette[k];
        palette[k] = Rgb(BrightChannel(c & 0xFF, p), BrightChannel((c >> 8) & 0xFF, p),
                         BrightChannel((c >> 16) & 0xFF, p));
    }
    return image;
}

void RebuildCalcFace() {
    Image* rebuilt = BuildFaceImage(FACE_BITMAP);
    if (calcFace) ImageFree(calcFace);
    calcFace = rebuilt;
    WindowInvalidate();
}

void FreeFaceImages() {
    if (calcFace) ImageFree(calcFace);
    if (infoFace) ImageFree(infoFace);
    calcFace = infoFace = nullptr;
}

void CopyFaceRegion(const Image* image, int dx, int dy, int sx, int sy, int w, int h) {
    if (!CanCopy(image)) return;
    if (!calc.rotated180) {
        CopyRect(WindowSurface(), dx, dy, w, h, image, sx, sy);
    } else {
        CopyRectTurned(WindowSurface(), SURFACE_WIDTH - dx - w, SURFACE_HEIGHT - dy - h, w, h,
                       image, sx, sy);
    }
}

void DrawTransparent(const Image* image, int dx, int dy, int sx, int sy, int w, int h) {
    if (!CanCopy(image)) return;
    if (!calc.rotated180) {
        CopyRectKeyed(WindowSurface(), dx, dy, w, h, image, sx, sy, TRANSPARENT_RED);
        return;
    }
    CopyRectTurnedKeyed(WindowSurface(), SURFACE_WIDTH - dx - w, SURFACE_HEIGHT - dy - h, w, h,
                        image, sx, sy, TRANSPARENT_RED);
}

void ToggleRotation() {
    calc.rotated180 = !calc.rotated180;
    SetDisplayGeometry();
    SetInfoGeometry();
    SetAnnunciatorGeometry();
    CreateDisplayFonts();
    WindowInvalidate();
}

void RotateCommand() {
    if (calc.X == 12) {
        ToggleRotation();
        calc.lastKeyWasF = 0;
        ShowX();
        FinishOperation(1);
        return;
    }
    // With another number RCL g f is a plain f.
    ShowX();
    FinishOperation(1);
    calc.prefix = PrefixF;
}

void StepBrightness(int step) {
    if (calc.X == 12) {
        if (step > 0) {
            calc.brightness = calc.brightness >= 3.0 ? 1.0 : calc.brightness + 0.2;
        } else {
            calc.brightness = calc.brightness <= 0.6 ? 1.0 : calc.brightness - 0.2;
        }
        RebuildCalcFace();
    }
    // As after ENTER: a number keyed next replaces the 12.
    ShowX();
    FinishOperation(2);
}
