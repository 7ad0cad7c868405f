// Inside the platform layer: the layout of an image, shared by the canvas, the text renderer,
// the PNG files and the SDL presenter. The face sees images only through platform.h.
#pragma once

#include <array>
#include <vector>

#include "platform/platform.h"

struct Image {
    int width = 0;
    int height = 0;
    bool hasPalette = false;
    std::array<PixelColor, 256> palette{};  // palette images only
    std::vector<uint8_t> indices;           // palette images: width x height, top row first
    std::vector<PixelColor> pixels;         // direct images: width x height, top row first
};

// The colour of a pixel inside the image (no bounds check).
inline PixelColor PixelAt(const Image& image, int x, int y) {
    size_t at = static_cast<size_t>(y) * image.width + x;
    return image.hasPalette ? image.palette[image.indices[at]] : image.pixels[at];
}

// Stores a colour inside the image; a palette image takes its nearest palette entry.
void PutPixel(Image& image, int x, int y, PixelColor color);

// The colour part by part, 0x00BBGGRR.
inline int RedOf(PixelColor c) { return c & 0xFF; }
inline int GreenOf(PixelColor c) { return (c >> 8) & 0xFF; }
inline int BlueOf(PixelColor c) { return (c >> 16) & 0xFF; }
inline PixelColor MakeColor(int r, int g, int b) {
    return static_cast<PixelColor>(r) | (static_cast<PixelColor>(g) << 8) |
           (static_cast<PixelColor>(b) << 16);
}
