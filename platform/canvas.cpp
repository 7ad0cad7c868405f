// The canvas: palette and direct colour images, the BMP pictures of the face, the window
// surface and the rectangle copies and fills the face is drawn with. Every colour is 0x00BBGGRR;
// copies and fills are clipped to the source and the target.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/image.h"

namespace {

// Reads pictures into images and moves pixels between them. An image holds either palette indices
// or direct colours, and PixelAt and PutPixel hide the difference from the copy loops. The public
// copies check for null and hand over to CopyStraight or CopyTurned; the turned copy also ends in
// CopyStraight, so clipping to the target and the colour key are handled in one place. The window
// surface is one direct image, made on first use and replaced when the scale changes, so a pointer
// from WindowSurface must be fetched again after that.
constexpr int MAX_IMAGE_SIDE = 16384;  // larger pictures are taken as damaged files
constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;
constexpr uint32_t BMP_INFO_HEADER_SIZE = 40;
constexpr PixelColor WHITE = 0x00FFFFFF;

uint32_t ReadU16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
    // The casts come first because a byte promotes to int, where a value of 128 or more shifted by
    // 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t ReadS32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }

bool Inside(const Image& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// The part of a w x h copy that lies inside both images, as offsets i0..i1-1 and j0..j1-1 from
// the corners (sx, sy) and (dx, dy).
struct Span {
    int i0, i1, j0, j1;
    bool Empty() const { return i0 >= i1 || j0 >= j1; }
};

Span ClipCopy(const Image& target, int dx, int dy, int w, int h, const Image& source, int sx,
              int sy) {
    Span span;
    // With sx -2, dx -5, w 10, a source 6 wide and a target 4 wide, i0 is 5 and i1 is min(10, 8,
    // 9) = 8: source columns 3 to 5 land on target columns 0 to 2. A negative size gives an empty
    // span.
    span.i0 = std::max({0, -sx, -dx});
    span.j0 = std::max({0, -sy, -dy});
    span.i1 = std::min({w, source.width - sx, target.width - dx});
    span.j1 = std::min({h, source.height - sy, target.height - dy});
    return span;
}

// The straight copy of every part of the rectangle inside both images; with a key, source
// pixels of that colour leave the target as it is. A copy within one image reads from a copy
// of the rectangle, so that overlapping rectangles come out as a copy of the original.
void CopyStraight(Image& target, int dx, int dy, int w, int h, const Image& source, int sx, int sy,
                  const PixelColor* key) {
    Span span = ClipCopy(target, dx, dy, w, h, source, sx, sy);
    if (span.Empty()) return;
    if (&target == &source) {
        ImagePtr temporary(ImageCreateDirect(span.i1 - span.i0, span.j1 - span.j0));
        CopyStraight(*temporary, 0, 0, temporary->width, temporary->height, source, sx + span.i0,
                     sy + span.j0, nullptr);
        CopyStraight(target, dx + span.i0, dy + span.j0, temporary->width, temporary->height,
                     *temporary, 0, 0, key);
        return;
    }
    bool sameIndices =
        target.hasPalette && source.hasPalette && !key && target.palette == source.palette;
    if (!target.hasPalette) {
        // A direct target takes the colours as they are: a row at a time, copied whole when
        // the source is direct too and no colour is skipped.
        const int count = span.i1 - span.i0;
        for (int j = span.j0; j < span.j1; ++j) {
            PixelColor* to =
                &target.pixels[static_cast<size_t>(dy + j) * target.width + dx + span.i0];
            const size_t from = static_cast<size_t>(sy + j) * source.width + sx + span.i0;
            if (!source.hasPalette && !key) {
                std::memcpy(to, &source.pixels[from], count * sizeof(PixelColor));
            } else if (!source.hasPalette) {
                for (int i = 0; i < count; ++i)
                    if (source.pixels[from + i] != *key) to[i] = source.pixels[from + i];
            } else {
                for (int i = 0; i < count; ++i) {
                    const PixelColor color = source.palette[source.indices[from + i]];
                    if (!key || color != *key) to[i] = color;
                }
            }
        }
        return;
    }
    for (int j = span.j0; j < span.j1; ++j) {
        for (int i = span.i0; i < span.i1; ++i) {
            int x = dx + i, y = dy + j;
            if (sameIndices) {
                target.indices[static_cast<size_t>(y) * target.width + x] =
                    source.indices[static_cast<size_t>(sy + j) * source.width + sx + i];
                continue;
            }
            PixelColor color = PixelAt(source, sx + i, sy + j);
            if (key && color == *key) continue;
            PutPixel(target, x, y, color);
        }
    }
}

// The turned copy goes through a temporary image holding the part of the source rectangle that
// exists, turned by 180 degrees; that image is then copied straight to its place.
void CopyTurned(Image& target, int dx, int dy, int w, int h, const Image& source, int sx, int sy,
                const PixelColor* key) {
    if (w <= 0 || h <= 0) return;
    // Temporary pixel (i, j) is source pixel (sx + w - 1 - i, sy + h - 1 - j).
    int i0 = std::max(0, sx + w - source.width), i1 = std::min(w, sx + w);
    // The source is read backwards, so its bottom edge limits the start and its top edge the end.
    // With sy -3, h 10 and a source 5 high, j runs from 2 to 6 and reads rows 4 down to 0.
    int j0 = std::max(0, sy + h - source.height), j1 = std::min(h, sy + h);
    if (i0 >= i1 || j0 >= j1) return;
    ImagePtr temporary(ImageCreateDirect(i1 - i0, j1 - j0));
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
            temporary->pixels[static_cast<size_t>(j - j0) * temporary->width + (i - i0)] =
                PixelAt(source, sx + w - 1 - i, sy + h - 1 - j);
    // Adding i0 and j0 keeps the piece at its place in the full rectangle when part of the source
    // was cut away. Clipping to the target is left to this call.
    CopyStraight(target, dx + i0, dy + j0, temporary->width, temporary->height, *temporary, 0, 0,
                 key);
}

}  // namespace

void PutPixel(Image& image, int x, int y, PixelColor color) {
    size_t at = static_cast<size_t>(y) * image.width + x;
    if (!image.hasPalette) {
        image.pixels[at] = color;
        return;
    }
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    // The smallest squared distance wins, the lowest index on a tie, and an exact match ends the
    // search. Between black and white, 0x00808080 takes white: 3 * 127 * 127 = 48387 against
    // 49152.
    for (int index = 0; index < 256 && bestDistance > 0; ++index) {
        PixelColor entry = image.palette[index];
        long r = RedOf(entry) - RedOf(color), g = GreenOf(entry) - GreenOf(color),
             b = BlueOf(entry) - BlueOf(color);
        long distance = r * r + g * g + b * b;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    image.indices[at] = static_cast<uint8_t>(best);
}

Image* ImageFromBmp(const uint8_t* bytes, size_t size) {
    if (!bytes || size < BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE) return nullptr;
    if (bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    const uint8_t* info = bytes + BMP_FILE_HEADER_SIZE;
    // The header fields are widened to 64 bits so that the sums checked against size cannot wrap,
    // and so that the lowest 32-bit height can be negated.
    uint64_t pixelOffset = ReadU32(bytes + 10);
    uint64_t infoSize = ReadU32(info);
    int64_t width = ReadS32(info + 4);
    int64_t height = ReadS32(info + 8);
    uint32_t planes = ReadU16(info + 12);
    uint32_t bitsPerPixel = ReadU16(info + 14);
    uint32_t compression = ReadU32(info + 16);
    uint64_t paletteSize = ReadU32(info + 32);
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (infoSize < BMP_INFO_HEADER_SIZE || planes != 1 || bitsPerPixel != 8 || compression != 0)
        return nullptr;
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
        return nullptr;
    // A count of 0 stands for the full palette of an 8-bit picture.
    if (paletteSize == 0) paletteSize = 256;
    if (paletteSize > 256) return nullptr;
    uint64_t paletteStart = BMP_FILE_HEADER_SIZE + infoSize;
    // Rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
    uint64_t stride = (static_cast<uint64_t>(width) + 3) / 4 * 4;
    // This must pass before anything is allocated or read past the headers; the loops below rely
    // on it and check no bounds themselves.
    if (paletteStart + 4 * paletteSize > size || pixelOffset < paletteStart ||
        pixelOffset + stride * static_cast<uint64_t>(height) > size)
        return nullptr;

    Image* image = new Image;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->hasPalette = true;
    // Entries the file does not give stay 0, so every index byte in the pixels still finds a
    // colour.
    for (uint64_t index = 0; index < paletteSize; ++index) {
        const uint8_t* quad = bytes + paletteStart + 4 * index;  // blue, green, red, unused
        image->palette[index] = MakeColor(quad[2], quad[1], quad[0]);
    }
    image->indices.resize(static_cast<size_t>(width * height));
    for (int64_t row = 0; row < height; ++row) {
        // Without a negative height the file stores the bottom row first: of 3 rows, image row 0
        // comes from stored row 2.
        const uint8_t* line = bytes + pixelOffset + stride * (topDown ? row : height - 1 - row);
        std::copy(line, line + width, image->indices.begin() + row * width);
    }
    return image;
}

Image* ImageCreateDirect(int width, int height) {
    // The limit also keeps the pixel count small enough for the allocation below; callers must
    // expect null for an empty or oversized image.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
        return nullptr;
    Image* image = new Image;
    image->width = width;
    image->height = height;
    image->pixels.assign(static_cast<size_t>(width) * height, WHITE);
    return image;
}

// The image holds its palette and pixels by value, so the copy shares nothing with the source.
Image* ImageCopy(const Image* source) { return source ? new Image(*source) : nullptr; }

Image* ImageAsShown(const Image* source, bool portrait, int scale) {
    if (!source || scale < 1) return nullptr;
    Image* shown = new Image;
    shown->width = (portrait ? source->width : source->height) * scale;
    shown->height = (portrait ? source->height : source->width) * scale;
    shown->pixels.resize(static_cast<size_t>(shown->width) * shown->height);
    for (int y = 0; y < shown->height; ++y) {
        for (int x = 0; x < shown->width; ++x) {
            // Turned clockwise, surface pixel (sx, sy) lands at (height - 1 - sy, sx).
            int sx = portrait ? x / scale : y / scale;
            // For a source 3 wide and 2 high at scale 2, the turned result is 4 by 6; its pixel
            // (3, 5) reads sx = 5 / 2 = 2 and sy = 2 - 1 - 3 / 2 = 0, the source's top right
            // corner.
            int sy = portrait ? y / scale : source->height - 1 - x / scale;
            shown->pixels[static_cast<size_t>(y) * shown->width + x] = PixelAt(*source, sx, sy);
        }
    }
    return shown;
}
void ImageFree(Image* image) { delete image; }
int ImageWidth(const Image* image) { return image ? image->width : 0; }
int ImageHeight(const Image* image) { return image ? image->height : 0; }
bool ImageHasPalette(const Image* image) { return image && image->hasPalette; }

// The pointer leads into the image itself: a change to an entry recolours the pixels that use it,
// and the pointer ends with the image.
PixelColor* ImagePalette(Image* image) {
    return image && image->hasPalette ? image->palette.data() : nullptr;
}

PixelColor ImagePixel(const Image* image, int x, int y) {
    // Outside the image the answer is 0, which cannot be told from a black pixel.
    if (!image || !Inside(*image, x, y)) return 0;
    return PixelAt(*image, x, y);
}

namespace {

struct Canvas {
    int scale = 1;
    ImagePtr surface;
};
Canvas canvas;

}  // namespace

// Made when first drawn on, so that a run that paints nothing never fills it.
Image* WindowSurface() {
    if (!canvas.surface)
        canvas.surface.reset(
            ImageCreateDirect(SURFACE_WIDTH * canvas.scale, SURFACE_HEIGHT * canvas.scale));
    return canvas.surface.get();
}

int SurfaceScale() { return canvas.scale; }

bool SetSurfaceScale(int scale) {
    if (scale < 1 || scale > MAX_SURFACE_SCALE) return false;
    if (scale == canvas.scale) return true;
    canvas.surface.reset();  // made anew, white, when next drawn on
    canvas.scale = scale;
    return true;
}

void CopyRect(Image* target, int dx, int dy, int w, int h, const Image* source, int sx, int sy) {
    if (target && source) CopyStraight(*target, dx, dy, w, h, *source, sx, sy, nullptr);
}

void CopyRectTurned(Image* target, int dx, int dy, int w, int h, const Image* source, int sx,
                    int sy) {
    if (target && source) CopyTurned(*target, dx, dy, w, h, *source, sx, sy, nullptr);
}

void CopyRectKeyed(Image* target, int dx, int dy, int w, int h, const Image* source, int sx, int sy,
                   PixelColor key) {
    if (target && source) CopyStraight(*target, dx, dy, w, h, *source, sx, sy, &key);
}

void CopyRectTurnedKeyed(Image* target, int dx, int dy, int w, int h, const Image* source, int sx,
                         int sy, PixelColor key) {
    if (target && source) CopyTurned(*target, dx, dy, w, h, *source, sx, sy, &key);
}

void FillRect(Image* target, int left, int top, int right, int bottom, PixelColor color) {
    if (!target) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target->width);
    bottom = std::min(bottom, target->height);
    if (!target->hasPalette) {
        for (int y = top; y < bottom; ++y) {
            PixelColor* row = &target->pixels[static_cast<size_t>(y) * target->width];
            if (left < right) std::fill(row + left, row + right, color);
        }
        return;
    }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) PutPixel(*target, x, y, color);
}
