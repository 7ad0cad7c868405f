// The browser's larger scales: the face's plate with the display, the panel and the display's
// glyphs drawn at 2, 3 or 4 times their size, as one file per scale that the page fetches when
// the size and pixel ratio of its display ask for it (web/web_art.cpp reads it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest scale the page fetches.
constexpr int WEB_ART_SCALES = 4;

struct WebPicture {
    int id;                    // the picture's resource id at this scale (ScaledResourceId)
    std::vector<uint8_t> bmp;  // an 8-bit BMP file, as the program reads at scale 1
};

// Writes the pictures and the glyph atlas of `scale` to path: "VLRL", the decoded size (32 bits)
// and the run-length coding (platform/run_length.h) of this, every number 32 bits little-endian:
//   "VLAS", the scale, the picture count, then per picture its id, its size and its bytes;
//   the font count, then per font its pixel height, cell height (0 or 1), cell, ascent and
//   glyph count, per glyph its character, advance, left, top, width and height, and then the
//   size of the font's coverage and the coverage of its glyphs one after the other.
// False when the fonts cannot be opened or the file not written.
bool WriteWebScale(const std::string& fontsDir, const std::string& path, int scale,
                   const std::vector<WebPicture>& pictures);
