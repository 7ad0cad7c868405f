// The glyph atlas of the browser build: the display's fonts rendered at build time.
#pragma once

#include <string>
#include <vector>

#include "platform/glyphs.h"

// One font of the atlas: every character the face can show (ascending, the missing glyph 0
// first) with its glyph, as FontCreate(pixelHeight, cellHeight, ...) asks for it.
struct AtlasFontGlyphs {
    int pixelHeight;
    bool cellHeight;
    FontCell cell;
    std::vector<char32_t> characters;
    std::vector<Glyph> glyphs;
};

// Renders the fonts of the display line and of the small print, at `scale` times their size at
// scale 1, from the DejaVu Sans Condensed file in fontsDir as the desktop renders them. False
// when the font cannot be opened.
bool RenderAtlasFonts(const std::string& fontsDir, int scale, std::vector<AtlasFontGlyphs>& fonts);

// Writes the atlas at scale 1 as a C++ source (platform/font_atlas.h). False when the font
// cannot be opened or the file not written.
bool WriteFontAtlas(const std::string& fontsDir, const std::string& path);
