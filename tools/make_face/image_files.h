// From the generator's canvas to files: a deterministic reduction to a 256-colour palette,
// the 8-bit BMP layout the calculator reads (file header, info header, 256 palette entries,
// bottom-up rows padded to four bytes), and PNG files for previews and the desktop icon.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/make_face/canvas.h"

struct Rgb8 {
    uint8_t r, g, b;
};
inline bool operator==(Rgb8 a, Rgb8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

Rgb8 ToRgb8(Rgb c);

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;     // row by row from the top
    std::array<Rgb8, 256> palette{};  // unused entries are black
    int paletteUsed = 0;
};

// Reduces the canvas to at most 256 colours. The forced colours get palette entries of their
// own, so pixels of exactly those colours keep them (the display's colour, the transparent red).
// The same canvas always gives the same palette and indices.
IndexedImage Quantise(const Canvas& canvas, const std::vector<Rgb8>& forced);

// The same image turned by 90 degrees anticlockwise: pixel (x, y) of the result is pixel
// (width - 1 - y, x) of the source. The face is drawn as it is seen (display at the top) and
// stored this way, as the window surface holds it.
IndexedImage TurnAnticlockwise(const IndexedImage& image);

std::vector<uint8_t> EncodeBmp(const IndexedImage& image);
// The same picture as an 8-bit palette PNG: the 256 palette entries as they are, the indices
// row by row from the top (as stored, not turned back). Far smaller than the BMP for the
// larger scales.
std::vector<uint8_t> EncodePalettePng(const IndexedImage& image);

// RGB PNG of a canvas, or RGBA when alpha is given (one value 0..255 per pixel).
bool WritePngFile(const std::string& path, const Canvas& canvas,
                  const std::vector<uint8_t>* alpha = nullptr);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
