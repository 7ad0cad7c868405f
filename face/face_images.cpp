// The two face pictures with the user's brightness applied to their palettes, the rectangle
// copies that put them and the pressed keys on the window (turned by 180 degrees on request),
// and the face following the turn and the brightness the service commands set on the state.
#include <cmath>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/window.h"
#include "resources/resources.h"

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

// The surface and the image both exist: nothing is drawn before the window is open.
bool CanCopy(const Image* image) { return image && WindowSurface(); }

// A face picture and the brightness it is made with, at the surface's scale; made when first
// asked for.
struct FacePicture {
    int bitmapId;
    double brightness;
    bool made;
    ImagePtr image;
};
// The calculator face and the information panel.
struct FacePictures {
    FacePicture calc{FACE_BITMAP, 1.0, false, nullptr};
    FacePicture info{INFO_BITMAP, 1.0, false, nullptr};
};
FacePictures pictures;

// The bitmap at the surface's scale with the brightness exponent 1 / brightness applied to its
// palette.
ImagePtr BuildFaceImage(int bitmapId, double brightness) {
    const double p = 1 / brightness;
    ImagePtr image = LoadScaledBitmap(bitmapId);
    if (!image || !ImageHasPalette(image.get())) return image;
    PixelColor* palette = ImagePalette(image.get());
    for (int k = 0; k < 256; ++k) {
        PixelColor c = palette[k];
        palette[k] = Rgb(BrightChannel(c & 0xFF, p), BrightChannel((c >> 8) & 0xFF, p),
                         BrightChannel((c >> 16) & 0xFF, p));
    }
    return image;
}

const Image* Made(FacePicture& picture) {
    if (!picture.made) {
        picture.image = BuildFaceImage(picture.bitmapId, picture.brightness);
        picture.made = true;
    }
    return picture.image.get();
}

// The picture is to be made again; the face's own at the brightness in force, which also gives
// the display window its colour.
void Unmake(FacePicture& picture) {
    picture.made = false;
    picture.image.reset();
}

void UnmakeCalcFace() {
    Unmake(pictures.calc);
    pictures.calc.brightness = calc.brightness;
    const double p = 1 / calc.brightness;
    const uint32_t redGreen = Channel(std::pow(1.0, p));
    SetDisplayBackColor(Rgb(redGreen, redGreen, Channel(std::pow(DISPLAY_BLUE_FRACTION, p))));
}

}  // namespace

uint32_t BrightChannel(uint32_t c, double p) { return Channel(std::pow(c * ONE_255, p)); }

// A bitmap that is not built in leaves its picture undrawn.
ImagePtr LoadBitmap(int bitmapId) {
    size_t size = 0;
    const uint8_t* bytes = ResourceBytes(bitmapId, size);
    if (!bytes || size == 0) return nullptr;
    return ImagePtr(IsPng(bytes, size) ? ImageFromPalettePng(bytes, size)
                                       : ImageFromBmp(bytes, size));
}

ImagePtr LoadScaledBitmap(int bitmapId) {
    return LoadBitmap(ScaledResourceId(bitmapId, SurfaceScale()));
}

int ArtScaleFor(int windowScale) {
    for (int scale = ART_SCALES; scale > 1; --scale)
        if (windowScale % scale == 0) return scale;
    return 1;
}

const Image* CalcFace() { return Made(pictures.calc); }
const Image* InfoFace() { return Made(pictures.info); }

void StartFaceImages() {
    UnmakeCalcFace();
    Unmake(pictures.info);
    pictures.info.brightness = calc.brightness;
}

void DrawAtScale(int surfaceScale) {
    if (surfaceScale == SurfaceScale()) return;
    if (!SetSurfaceScale(surfaceScale)) return;
    CreateDisplayFonts();
    // The panel keeps the brightness of the start-up.
    Unmake(pictures.info);
    UnmakeCalcFace();
    MarkScreenChanged();
}

void RebuildCalcFace() {
    UnmakeCalcFace();
    WindowInvalidate();
}

// Face pixels to surface pixels: every length times the surface's scale.
void CopyFaceRegion(const Image* image, int dx, int dy, int sx, int sy, int w, int h) {
    if (!CanCopy(image)) return;
    const int k = SurfaceScale();
    dx *= k, dy *= k, sx *= k, sy *= k, w *= k, h *= k;
    if (!calc.rotated180) {
        CopyRect(WindowSurface(), dx, dy, w, h, image, sx, sy);
    } else {
        CopyRectTurned(WindowSurface(), k * SURFACE_WIDTH - dx - w, k * SURFACE_HEIGHT - dy - h, w,
                       h, image, sx, sy);
    }
}

void DrawTransparent(const Image* image, int dx, int dy, int sx, int sy, int w, int h) {
    if (!CanCopy(image)) return;
    const int k = SurfaceScale();
    dx *= k, dy *= k, sx *= k, sy *= k, w *= k, h *= k;
    if (!calc.rotated180) {
        CopyRectKeyed(WindowSurface(), dx, dy, w, h, image, sx, sy, TRANSPARENT_RED);
        return;
    }
    CopyRectTurnedKeyed(WindowSurface(), k * SURFACE_WIDTH - dx - w, k * SURFACE_HEIGHT - dy - h, w,
                        h, image, sx, sy, TRANSPARENT_RED);
}

void FollowRotation() {
    SetDisplayGeometry();
    SetInfoGeometry();
    SetAnnunciatorGeometry();
    CreateDisplayFonts();
    WindowInvalidate();
}
